#include "picker/synchronet_subs.h"

#include <map>
#include <optional>

#include "picker/origin_check.h"
#include "platform/dos/dos_name.h"
#include "platform/dos/file_writing.h"
#include "platform/dos/name_lookup.h"
#include "platform/text/pc_case.h"

// ---------------------------------------------------------------------------
// The file's lines

namespace {

constexpr std::string_view origin_key = "fidonet_origin";

/// One line of the file: its text and its line end, apart.
struct IniLine {
  std::string_view text;
  std::string_view end;  ///< "\n", "\r\n" or "" (the last line, unended)
};

std::vector<IniLine> lines_of(std::string_view bytes) {
  std::vector<IniLine> lines;
  while (!bytes.empty()) {
    std::size_t lf = bytes.find('\n');
    IniLine line;
    if (lf == std::string_view::npos) {
      line.text = bytes;
      bytes = {};
    } else {
      std::size_t text_end = lf > 0 && bytes[lf - 1] == '\r' ? lf - 1 : lf;
      line.text = bytes.substr(0, text_end);
      line.end = bytes.substr(text_end, lf + 1 - text_end);
      bytes.remove_prefix(lf + 1);
    }
    lines.push_back(line);
  }
  return lines;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

/// The section a line opens, if it is a header.
std::optional<std::string_view> section_of(std::string_view text) {
  text = trimmed(text);
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::nullopt;
  return trimmed(text.substr(1, text.size() - 2));
}

/// Where a key line's parts lie: indentation, the name, what stands
/// between the name and the value ('=' and the blanks around it).
struct KeyLine {
  std::string_view indent, name, equals;
  std::size_t value_at = 0;  ///< where the value begins in the text
};

std::optional<KeyLine> key_of(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  if (start == text.size() || text[start] == ';' || text[start] == '#' || text[start] == '[') {
    return std::nullopt;
  }
  std::size_t eq = text.find('=', start);
  if (eq == std::string_view::npos) return std::nullopt;
  std::size_t name_end = eq;
  while (name_end > start && blank(text[name_end - 1])) --name_end;
  std::size_t value_at = eq + 1;
  while (value_at < text.size() && blank(text[value_at])) ++value_at;
  KeyLine key;
  key.indent = text.substr(0, start);
  key.name = text.substr(start, name_end - start);
  key.equals = text.substr(name_end, value_at - name_end);
  key.value_at = value_at;
  return key;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && dos::ascii_upper(a) == dos::ascii_upper(b);
}

}  // namespace

MsgsIniEdit set_sub_origins(std::string_view ini, const std::vector<SubOrigin>& subs) {
  const std::vector<IniLine> lines = lines_of(ini);
  MsgsIniEdit edit;
  // The first line end of the file, for a last line that needs one.
  std::string_view file_end = "\n";
  for (const IniLine& line : lines)
    if (!line.end.empty()) {
      file_end = line.end;
      break;
    }
  // The indentation and spacing of the file's first key, for a section
  // that has none of its own.
  KeyLine first_key;
  for (const IniLine& line : lines)
    if (auto key = key_of(line.text); key && section_of(line.text) == std::nullopt) {
      first_key = *key;
      break;
    }

  // Each sub's section: its header and the last key in it.
  std::map<std::string, std::size_t> sub_of_section;  // upper-cased section name
  for (std::size_t s = 0; s < subs.size(); ++s)
    sub_of_section["SUB:" + dos::ascii_upper(subs[s].tag)] = s;
  struct Place {
    std::optional<std::size_t> header, last_key;
    bool has_key = false;
  };
  std::vector<Place> places(subs.size());
  std::map<std::string, std::size_t> header_line;  // for a section given twice
  std::optional<std::size_t> current;              // the sub of the section read
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (auto section = section_of(lines[i].text)) {
      std::string upper = dos::ascii_upper(*section);
      auto found = sub_of_section.find(upper);
      current = found == sub_of_section.end() ? std::nullopt : std::optional(found->second);
      if (current && header_line.contains(upper)) {
        edit.fault = std::to_string(i + 1) + ": section [" + std::string(*section) +
                     "] again (first on line " + std::to_string(header_line[upper] + 1) + ")";
        return edit;
      }
      header_line[upper] = i;
      if (current) places[*current].header = i;
    } else if (current && key_of(lines[i].text)) {
      places[*current].last_key = i;
      if (same_ignoring_case(key_of(lines[i].text)->name, origin_key))
        places[*current].has_key = true;
    }
  }
  for (std::size_t s = 0; s < subs.size(); ++s)
    if (!places[s].header) edit.missing.push_back(s);
  if (!edit.missing.empty()) return edit;

  // Line by line: the keys that are there get their value, and after the
  // line a missing key goes after, it goes.
  std::vector<std::optional<std::size_t>> added_after(lines.size());
  for (std::size_t s = 0; s < subs.size(); ++s) {
    const std::string section = "[sub:" + subs[s].tag + "] fidonet_origin ";
    if (places[s].has_key) {
      edit.notes.push_back(section + "set");
    } else {
      added_after[places[s].last_key.value_or(*places[s].header)] = s;
      edit.notes.push_back(section + "added");
    }
  }
  current.reset();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const IniLine& line = lines[i];
    if (auto section = section_of(line.text)) {
      auto found = sub_of_section.find(dos::ascii_upper(*section));
      current = found == sub_of_section.end() ? std::nullopt : std::optional(found->second);
    }
    auto key = current ? key_of(line.text) : std::nullopt;
    if (key && !section_of(line.text) && same_ignoring_case(key->name, origin_key)) {
      edit.bytes += line.text.substr(0, key->value_at);
      edit.bytes += subs[*current].origin;
    } else {
      edit.bytes += line.text;
    }
    if (!added_after[i]) {
      edit.bytes += line.end;
      continue;
    }
    // The new key, shaped as the key before it (or the file's first).
    KeyLine shape = key && !section_of(line.text) ? *key : first_key;
    if (shape.equals.empty()) shape.equals = "=";
    edit.bytes += line.end.empty() ? file_end : line.end;
    edit.bytes += shape.indent;
    edit.bytes += origin_key;
    edit.bytes += shape.equals;
    edit.bytes += subs[*added_after[i]].origin;
    edit.bytes += line.end;
  }
  return edit;
}

// ---------------------------------------------------------------------------
// The plan

namespace {

/// More bytes than the msgs.ini of the largest board: a larger file is no
/// msgs.ini (a wrong name, a device behind a link) and is refused at once.
constexpr std::size_t msgs_ini_bound = 64u * 1024 * 1024;

/// Why an origin line cannot go into fidonet_origin= whole; empty when it can.
std::string origin_fault(std::string_view text) {
  if (text.size() > synchronet_origin_limit) {
    return std::to_string(text.size()) + " characters, over the " +
           std::to_string(synchronet_origin_limit) + " that fidonet_origin= holds";
  }
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return "a control character, which msgs.ini cannot hold";
  }
  if (!text.empty() && text.front() == ' ') return "a blank in front, which an INI reader drops";
  return "";
}

}  // namespace

OutputPlan plan_synchronet(const DrawnSets& drawn, std::string_view msgs_ini) {
  require_echo_tags(drawn, "--synchronet");
  std::string refusals;
  auto refuse = [&](const std::string& text) {
    refusals += refusals.empty() ? "" : "\n";
    refusals += text;
  };
  std::vector<SubOrigin> subs;
  std::vector<const DrawnEcho*> echo_of_sub;
  for (const DrawnEcho& echo : drawn.echoes) {
    for (int line = 1; line <= echo.entry().origin_count; ++line) {
      std::string why = origin_fault(field_text(echo.entry().origin_lines[line]));
      if (!why.empty()) refuse(finding_line(echo.set_name, *echo.table, {echo.slot, line, why}));
    }
    for (const DrawnEcho* earlier : echo_of_sub) {
      if (earlier->tag == echo.tag) {
        refuse(finding_line(echo.set_name, *echo.table,
                            {echo.slot, 0,
                             "sub " + echo.tag +
                                 " given a second echo: a sub has "
                                 "one origin"}));
      }
    }
    if (echo.drawn == 0) continue;  // the sub keeps the origin it has
    subs.push_back({echo.tag, std::string(field_text(echo.entry().origin_lines[echo.drawn]))});
    echo_of_sub.push_back(&echo);
  }
  if (!refusals.empty()) throw Failure(FailureKind::bad_data, refusals);

  const std::string ini = read_bounded_file(msgs_ini, msgs_ini_bound, drawn.locks);
  MsgsIniEdit edit = set_sub_origins(ini, subs);
  if (!edit.fault.empty()) {
    throw Failure(FailureKind::bad_data, dos::shown_name(msgs_ini) + ":" + edit.fault);
  }
  for (std::size_t s : edit.missing) {
    int area = static_cast<int>(echo_of_sub[s]->area());
    refuse(dos::shown_name(drawn.tags_name) + ":" + std::to_string(drawn.tags.line[area]) +
           ": no section [sub:" + subs[s].tag + "] in " + dos::shown_name(msgs_ini));
  }
  if (!refusals.empty()) throw Failure(FailureKind::bad_data, refusals);
  dos::check_replace(msgs_ini, edit.bytes, target_lock(drawn.locks));
  OutputPlan plan;
  PlannedFile file;
  file.name = std::string(msgs_ini);
  file.bytes = std::move(edit.bytes);
  file.bound = msgs_ini_bound;
  file.read_as = ini;
  plan.files.push_back(std::move(file));
  for (std::string& note : edit.notes)
    plan.notes.push_back(dos::shown_name(msgs_ini) + ": " + note);
  return plan;
}
