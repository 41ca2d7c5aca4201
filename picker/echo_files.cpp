/*
 * Turns a file-name pattern and the drawn echoes into a checked plan with one file per echo. A
 * single walker reads the pattern, and the fault check, the tag query and the name filling hand it
 * their own callbacks, so they agree on the syntax. Only the fault check keeps the walker's fault
 * text, so a pattern should pass it before the other two are used. The plan is built in three
 * passes: names and bytes, then clashes among targets and inputs, then the disk.
 */
#include "picker/echo_files.h"

#include <algorithm>

#include "platform/dos/dos_name.h"
#include "platform/dos/file_removal.h"
#include "platform/dos/file_writing.h"
#include "platform/dos/name_lookup.h"
#include "platform/text/cp437.h"

// ---------------------------------------------------------------------------
// The pattern

namespace {

enum class Piece { text, area, tag, tag_lower };

/// Walks the pattern: `take` gets each piece (text or a placeholder).
/// Returns why the pattern cannot be used, empty when it can.
template <typename Take>
std::string walk_pattern(std::string_view pattern, Take take) {
  // The loop header has no step because each branch moves i past what it consumed.
  for (std::size_t i = 0; i < pattern.size();) {
    // Doubled braces must be tried before single ones, or "{{" would open a placeholder. At the
    // last character substr yields one character, which matches neither pair and falls to the
    // branches below.
    if (pattern.substr(i, 2) == "{{" || pattern.substr(i, 2) == "}}") {
      take(Piece::text, pattern.substr(i, 1));
      i += 2;
    } else if (pattern[i] == '{') {
      // The first } closes the placeholder, so "{tag}}" leaves a lone brace and is refused, while
      // "{tag}}}" gives the tag and then a brace.
      std::size_t end = pattern.find('}', i);
      if (end == std::string_view::npos) return "--each: a { without its }";
      std::string_view name = pattern.substr(i + 1, end - i - 1);
      if (name == "area") {
        take(Piece::area, name);
      } else if (name == "tag") {
        take(Piece::tag, name);
      } else if (name == "tag_lower") {
        take(Piece::tag_lower, name);
      } else {
        return "--each: unknown placeholder {" + control_glyphs(name) +
               "} (there are {area}, {tag} and {tag_lower})";
      }
      i = end + 1;
    } else if (pattern[i] == '}') {
      return "--each: a } without its { (}} stands for a brace)";
    } else {
      take(Piece::text, pattern.substr(i, 1));
      ++i;
    }
  }
  return "";
}

// Only A to Z change; other bytes, such as the accented letters of CP437, pass through whatever
// the locale.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::string each_pattern_fault(std::string_view pattern) {
  bool names_echo = false;
  std::string fault = walk_pattern(pattern, [&](Piece piece, std::string_view) {
    if (piece != Piece::text) names_echo = true;
  });
  // A syntax fault is told ahead of a missing placeholder, since the walk stops there and may not
  // have reached a later one.
  if (!fault.empty()) return fault;
  if (!names_echo) {
    return "--each: the pattern needs {area}, {tag} or {tag_lower}, or every echo would get the "
           "one file";
  }
  return "";
}

bool each_pattern_uses_tags(std::string_view pattern) {
  bool tags = false;
  walk_pattern(pattern, [&](Piece piece, std::string_view) {
    if (piece == Piece::tag || piece == Piece::tag_lower) tags = true;
  });
  return tags;
}

// The filled-in values are not walked again, so braces inside a tag stay plain text.
std::string each_file_name(std::string_view pattern, std::string_view area, std::string_view tag) {
  std::string name;
  walk_pattern(pattern, [&](Piece piece, std::string_view text) {
    switch (piece) {
      case Piece::text: name += text; break;
      case Piece::area: name += area; break;
      case Piece::tag: name += tag; break;
      case Piece::tag_lower: name += lower(tag); break;
    }
  });
  return name;
}

std::string index_name_of(std::string_view file_name) {
  std::size_t part = file_name.find_last_of("/\\:");
  part = part == std::string_view::npos ? 0 : part + 1;
  std::size_t dot = file_name.rfind('.');
  // A dot before the last separator belongs to a folder. In "o.d/chat" the name starts at 4 and
  // the dot is at 1, so .sdx goes on the end.
  if (dot == std::string_view::npos || dot < part) dot = file_name.size();
  return std::string(file_name.substr(0, dot)) + ".sdx";
}

// ---------------------------------------------------------------------------
// The files

std::string each_file_bytes(const DrawnEcho& echo, const EachFormat& format) {
  std::string bytes;
  auto add = [&](int line) {
    // Lines count from 1, the same numbering that `drawn` uses.
    std::string_view text = field_text(echo.entry().origin_lines[line]);
    if (format.utf8) {
      append_as_utf8(bytes, text);
    } else {
      bytes += text;
    }
    bytes += format.crlf ? "\r\n" : "\n";
  };
  // A drawn line of 0 means the echo has none, and the result is empty even when all lines are
  // asked for.
  if (echo.drawn == 0) return bytes;
  if (format.all_lines) {
    for (int line = 1; line <= echo.entry().origin_count; ++line) add(line);
  } else {
    add(echo.drawn);
  }
  return bytes;
}

namespace {

/// A character a tag may not bring into a file name: a separator (which
/// would make a folder of part of it), a drive's colon, a wildcard, or one
/// a file name of the PC's cannot hold.
bool unfit_for_file_name(char c) {
  return std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
}

// Gathers the refusals of all areas into one message, a line for each, so that one run tells them
// all.
void refuse_tags_unfit_for_file_names(const DrawnSets& drawn) {
  std::string refusals;
  for (int area = 1; area <= highest_tagged_area; ++area) {
    const std::string& tag = drawn.tags.tag[area];
    if (tag.empty() || std::none_of(tag.begin(), tag.end(), unfit_for_file_name)) continue;
    bool used = std::any_of(drawn.echoes.begin(), drawn.echoes.end(),
                            [&](const DrawnEcho& echo) { return echo.tag == tag; });
    // A bad tag that no drawn echo carries does no harm and is passed over.
    if (!used) continue;
    refusals += refusals.empty() ? "" : "\n";
    refusals += dos::shown_name(drawn.tags_name) + ":" + std::to_string(drawn.tags.line[area]) +
                ": tag " + tag + " cannot be part of a file name (/ \\ : * ? \" < > |)";
  }
  if (!refusals.empty()) throw Failure(FailureKind::bad_data, refusals);
}

}  // namespace

OutputPlan plan_each_files(const DrawnSets& drawn, std::string_view pattern,
                           const EachFormat& format) {
  const bool by_tag = each_pattern_uses_tags(pattern);
  // A pattern of {area} alone skips both checks, so it works without tags. Missing tags are
  // refused first, before their characters are looked at.
  if (by_tag) {
    require_echo_tags(drawn, "--each");
    refuse_tags_unfit_for_file_names(drawn);
  }
  OutputPlan plan;
  plan.per_echo = true;
  // Runs parallel to plan.files. Echoes without lines are skipped, so an index into drawn.echoes
  // would not match.
  std::vector<const DrawnEcho*> of_file;  // the echo of each planned file
  for (const DrawnEcho& echo : drawn.echoes) {
    const std::string area = area_number_text(echo.area());
    if (echo.drawn == 0) {
      plan.notes.push_back("area " + area + " has no origin lines: no file written for it");
      continue;
    }
    PlannedFile file;
    file.name = each_file_name(pattern, area, echo.tag);
    file.bytes = each_file_bytes(echo, format);
    file.index = index_name_of(file.name);
    file.utf8 = format.utf8;
    // The move empties `file`, so the index name has to be derived from file.name before this.
    plan.files.push_back(std::move(file));
    of_file.push_back(&echo);
  }
  // Whose data a target would destroy, before any check of the disk.
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    const PlannedFile& file = plan.files[i];
    // Looking only at earlier files compares each pair once and puts the earlier echo's area first
    // in the message.
    for (std::size_t j = 0; j < i; ++j) {
      if (dos::same_file(plan.files[j].name, file.name)) {
        throw Failure(FailureKind::bad_data, dos::shown_name(file.name) +
                                                 ": the file of two echoes (areas " +
                                                 area_number_text(of_file[j]->area()) + " and " +
                                                 area_number_text(of_file[i]->area()) + ")");
      }
    }
    // The index is compared too, because removing it would destroy an input just as writing the
    // file would.
    auto refuse_input = [&](std::string_view input) {
      if (dos::same_file(input, file.name) || dos::same_file(input, file.index)) {
        throw Failure(FailureKind::unusable_name, dos::shown_name(file.name) +
                                                      ": --each would write over " +
                                                      dos::shown_name(input) + ", which it reads");
      }
    };
    for (const LoadedSet& set : drawn.sets) refuse_input(set.name);
    if (!drawn.tags_name.empty()) refuse_input(drawn.tags_name);
    // "o/CHAT.SDX" gives the index "o/CHAT.sdx", which same_file takes for the same file, so the
    // new file would be removed right after its write.
    if (dos::same_file(file.name, file.index)) {
      throw Failure(FailureKind::unusable_name,
                    dos::shown_name(file.name) +
                        ": a .sdx file is GoldED+'s index, removed "
                        "after each file is written: name it otherwise");
    }
  }
  // Every target as its write would meet it.
  for (PlannedFile& file : plan.files) {
    // This loop checks all targets before the plan is returned, so a failure at the last one still
    // leaves the first unwritten.
    dos::check_replace(file.name, file.bytes, target_lock(drawn.locks));
    file.index_there = dos::check_remove(file.index);
  }
  return plan;
}
