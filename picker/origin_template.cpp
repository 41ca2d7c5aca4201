/*
 * Turns a text template into configuration lines for the echoes of a set. `parse_origin_template`
 * splits the text into a header, a block to repeat and a footer, each line a list of literal and
 * placeholder pieces, and throws all faults of the template at once. `render_origin_template`
 * first has `check_sayable` try the lines and tags of the echoes to be written, and only then
 * builds the output. Both go through `field_text` and `escaped_text`, so what was checked is what
 * gets written. That order matters, because rendering ignores the reasons `escaped_text` gives.
 */
#include "picker/origin_template.h"

#include <algorithm>
#include <optional>

#include "picker/origin_check.h"
#include "picker/picker.h"
#include "platform/dos/dos_name.h"
#include "platform/process/failure.h"
#include "platform/text/cp437.h"

namespace {

/// The faults a refusal tells; the rest are only counted, so that a wrong
/// file (a binary named as the template) gives a message that stays in sight.
constexpr int told_faults = 20;

/// Faults gathered line by line, thrown together as one bad_data failure.
struct Faults {
  std::string name;  ///< what the "and N more" line names
  std::string text = {};
  long count = 0;
  // The count goes on after the text stops growing. With 23 faults the message holds the first 20,
  // and `throw_if_any` adds a line saying `and 3 more`.
  void add(const std::string& fault) {
    if (++count <= told_faults) text += fault + "\n";
  }
  // Call this once all faults are in; without any it simply returns. A count above 0 means that at
  // least one line was stored, so there is a final newline for `pop_back` to remove.
  void throw_if_any() {
    if (count == 0) return;
    if (count > told_faults)
      text += name + ": and " + std::to_string(count - told_faults) + " more\n";
    text.pop_back();
    throw Failure(FailureKind::bad_data, text);
  }
};

// ---------------------------------------------------------------------------
// Taking a template apart

struct Placeholder {
  std::string_view name;
  TemplateField field;
};
constexpr Placeholder placeholders[] = {
    {"area", TemplateField::area},
    {"tag", TemplateField::tag},
    {"tag_lower", TemplateField::tag_lower},
    {"origin", TemplateField::origin},
};

struct EscapeName {
  std::string_view name;
  TemplateEscape escape;
};
constexpr EscapeName escape_names[] = {
    {"shell", TemplateEscape::shell},
    {"json", TemplateEscape::json},
    {"ini", TemplateEscape::ini},
    {"quoted", TemplateEscape::quoted},
    {"fidoconfig", TemplateEscape::fidoconfig},
};

/// A placeholder's text as a message quotes it: no byte of it steers a
/// terminal.
std::string quoted_placeholder(std::string_view inner) { return "{" + control_glyphs(inner) + "}"; }

/// The placeholder {inner}, or why it is none.
std::optional<TemplatePiece> placeholder_of(std::string_view inner, std::string& why) {
  // Only the first bar separates name and escape, so `{tag|ini|json}` asks for an escape called
  // `ini|json` and is refused. Without a bar `substr` takes the whole text as the name.
  const std::size_t bar = inner.find('|');
  const std::string_view name = inner.substr(0, bar);
  // An exact `{each}` or `{end}` line never gets here, because the parser takes it first. What
  // does arrive shares its line with something else, even a single blank, or carries an escape.
  if (name == "each" || name == "end") {
    why = quoted_placeholder(inner) + " stands alone on its line";
    return std::nullopt;
  }
  TemplatePiece piece;
  auto known = std::find_if(std::begin(placeholders), std::end(placeholders),
                            [&](const Placeholder& p) { return p.name == name; });
  if (known == std::end(placeholders)) {
    why = "unknown placeholder " + quoted_placeholder(inner) +
          " (there are {area}, {tag}, {tag_lower} and {origin}; {{ and }} stand for braces)";
    return std::nullopt;
  }
  piece.field = known->field;
  // Without an escape the piece keeps the one a new `TemplatePiece` starts with. An empty escape,
  // as in `{area|}`, does not count as absent: it is looked up and refused.
  if (bar == std::string_view::npos) return piece;
  const std::string_view escape = inner.substr(bar + 1);
  auto e = std::find_if(std::begin(escape_names), std::end(escape_names),
                        [&](const EscapeName& n) { return n.name == escape; });
  if (e == std::end(escape_names)) {
    why = "unknown escape |" + control_glyphs(escape) + " in " + quoted_placeholder(inner) +
          " (there are |shell, |json, |ini, |quoted and |fidoconfig)";
    return std::nullopt;
  }
  piece.escape = e->escape;
  return piece;
}

// Joins neighbouring literal text, so `a{{b` becomes the single piece `a{b`. It counts on a new
// `TemplatePiece` having the field `text`; otherwise the literal would end up in a placeholder.
void add_text(std::vector<TemplatePiece>& pieces, std::string_view text) {
  if (pieces.empty() || pieces.back().field != TemplateField::text) pieces.emplace_back();
  pieces.back().text += text;
}

/// The pieces of a line's content (without its line end), or why the line
/// cannot be taken: its first fault.
std::vector<TemplatePiece> pieces_of(std::string_view content, std::string& why) {
  std::vector<TemplatePiece> pieces;
  for (std::size_t i = 0; i < content.size();) {
    const char c = content[i];
    // Doubled braces are taken in pairs from the left. In `{{{area}}}` the first two give a
    // literal `{`, the third opens the placeholder, the first `}` closes it and the last two give
    // a literal `}`.
    const bool doubled = i + 1 < content.size() && content[i + 1] == c;
    if (c == '}') {
      if (!doubled) {
        why = "a } that closes no placeholder at column " + std::to_string(i + 1) +
              " (write }} for a brace)";
        return {};
      }
      add_text(pieces, "}");
      i += 2;
    } else if (c != '{') {
      // Takes the whole run up to the next brace at once. If there is none, `next - i` is still
      // larger than what is left, and `substr` stops at the end of the content.
      const std::size_t next = content.find_first_of("{}", i);
      add_text(pieces, content.substr(i, next - i));
      i = next == std::string_view::npos ? content.size() : next;
    } else if (doubled) {
      add_text(pieces, "{");
      i += 2;
    } else {
      const std::size_t close = content.find('}', i + 1);
      if (close == std::string_view::npos) {
        why = "a { at column " + std::to_string(i + 1) +
              " opens a placeholder that no } closes (write {{ for a brace)";
        return {};
      }
      std::optional<TemplatePiece> piece =
          placeholder_of(content.substr(i + 1, close - i - 1), why);
      if (!piece) return {};
      pieces.push_back(*piece);
      i = close + 1;
    }
  }
  return pieces;
}

bool needs_echo(const TemplatePiece& piece) { return piece.field != TemplateField::text; }
bool needs_tag(const TemplatePiece& piece) {
  return piece.field == TemplateField::tag || piece.field == TemplateField::tag_lower;
}

// The parser only moves forward through these, from header to each to footer. That is how it knows
// that a second `{each}` is a fault even after the first block has ended.
enum class Part { header, each, footer };

}  // namespace

OriginTemplate parse_origin_template(std::string_view text, std::string_view shown_name) {
  OriginTemplate t;
  t.name = std::string(shown_name);
  Faults faults{t.name};
  // Notes the fault and lets parsing go on, so that one run tells the user about every bad line.
  // Nothing is thrown until the whole text has been read.
  auto fault = [&](long line, const std::string& why) {
    faults.add(t.name + ":" + std::to_string(line) + ": " + why);
  };
  Part part = Part::header;
  long each_line = 0;
  long number = 0;
  for (std::string_view rest = text; !rest.empty();) {
    ++number;
    const std::size_t lf = rest.find('\n');
    // The line keeps its LF here, and a last line without one runs to the end of the text. As
    // `length` is at least 1, the loop always ends.
    const std::size_t length = lf == std::string_view::npos ? rest.size() : lf + 1;
    const std::string_view line = rest.substr(0, length);
    rest.remove_prefix(length);
    std::string_view content = line;
    if (content.ends_with('\n')) content.remove_suffix(1);
    if (content.ends_with('\r')) content.remove_suffix(1);
    // The line end is kept as it was, LF, CR LF or nothing, and added again as literal text below.
    // The output therefore has the template's own line ends, and a last line without one stays
    // without.
    const std::string_view line_end = line.substr(content.size());

    // The comparison is exact once the line end is off. The two marker lines are consumed here and
    // never reach the output.
    if (content == "{each}") {
      if (part == Part::header) {
        part = Part::each;
        each_line = number;
      } else {
        fault(number, "a second {each} (on line " + std::to_string(each_line) +
                          " already): a template repeats one block of lines");
      }
      continue;
    }
    if (content == "{end}") {
      if (part == Part::each) {
        part = Part::footer;
      } else {
        fault(number, "{end} without an {each} before it");
      }
      continue;
    }
    std::string why;
    TemplateLine taken{number, pieces_of(content, why)};
    if (!why.empty()) {
      fault(number, why);
      continue;
    }
    // This also gives a blank line its only piece; without it, blank lines of the template would
    // vanish from the output.
    add_text(taken.pieces, line_end);
    if (part != Part::each) {
      // Header and footer must be pure text, because `append_lines` copies only the text of their
      // pieces and has no echo to fill a placeholder from.
      auto placeholder = std::find_if(taken.pieces.begin(), taken.pieces.end(), needs_echo);
      if (placeholder != taken.pieces.end()) {
        fault(number, "a placeholder outside {each} ... {end}, where there is no echo");
        continue;
      }
    } else if (t.tags_line == 0 &&
               std::any_of(taken.pieces.begin(), taken.pieces.end(), needs_tag)) {
      // Keeps the first line that names a tag. 0 stands for a template that uses none, which works
      // because line numbers start at 1.
      t.tags_line = number;
    }
    (part == Part::header ? t.header
     : part == Part::each ? t.each
                          : t.footer)
        .push_back(std::move(taken));
  }
  if (part == Part::header) {
    fault(std::max(number, 1L),
          "no line {each}: the template names no lines to write for the echoes");
  } else if (part == Part::each) {
    fault(each_line, "{each} without an {end} after it");
  }
  faults.throw_if_any();
  return t;
}

// ---------------------------------------------------------------------------
// Escapes

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

/// The column (from 1) of byte `at` of the text, counted in characters.
std::size_t column(std::string_view text, std::size_t at, OriginCharset charset) {
  // In CP437 each byte is one character. In UTF-8 the continuation bytes, those of the form
  // 10xxxxxx, are not counted: with a two-byte letter in front, a `#` at byte 2 is in column 2,
  // not 3.
  if (charset == OriginCharset::cp437) return at + 1;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < at; ++i)
    characters += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
  return characters + 1;
}

std::string at_column(std::string_view text, std::size_t at, OriginCharset charset) {
  return " at column " + std::to_string(column(text, at, charset));
}

/// Why text with a line break in it cannot be written on one line; empty
/// when it has none.  Origin lines end at a CR, but may hold an LF.
std::string line_break_fault(std::string_view text, OriginCharset charset) {
  const std::size_t at = text.find_first_of("\r\n");
  if (at == std::string_view::npos) return "";
  return "a line break (0x0A)" + at_column(text, at, charset) + ", which would split the line";
}

/// Why a reader that trims the blanks around a value would not read back
/// `text`; empty when it would.
std::string trimmed_blank_fault(std::string_view text, std::string_view reader) {
  if (!text.empty() && is_blank(text.front()))
    return "a blank at its start, which " + std::string(reader) + " drops";
  if (!text.empty() && is_blank(text.back()))
    return "a TAB at its end, which " + std::string(reader) + " drops";
  return "";
}

// The text `it's` becomes `'it'\''s'`, and an empty text becomes `''`, which is still one word. A
// line break is kept inside the quotes and not refused, unlike in the escapes that must stay on
// one line.
std::string shell_word(std::string_view text, std::string& why) {
  if (text.find('\0') != std::string_view::npos) {
    why = "a NUL byte, which no shell word can hold";
    return "";
  }
  // Inside single quotes nothing is expanded; a quote of the text closes
  // them, gives itself escaped and opens them again.
  std::string word = "'";
  for (char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

void append_unicode_escape(std::string& out, char32_t code) {
  static constexpr char digits[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(code >> shift) & 15];
}

// Has no `why`, since JSON has an escape for everything that could break the string: this form
// never refuses a text.
std::string json_string(std::string_view text, OriginCharset charset) {
  std::string out = "\"";
  for (char c : text) {
    // Where `char` is signed, a byte such as 0x82 is negative and would miss the test for 0x80 and
    // above; the unsigned copy prevents that.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80) {
      // JSON is Unicode: the PC's bytes go as the characters they show, so
      // that the text reads the same whatever charset the file is in.
      if (charset == OriginCharset::cp437) {
        append_unicode_escape(out, cp437_to_unicode(b));
      } else {
        out += c;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (b < 0x20 || b == 0x7F) {
          append_unicode_escape(out, b);
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string ini_value(std::string_view text, OriginCharset charset, std::string& why) {
  // The first fault found is the one reported. The value goes out bare, so a blank at its edge
  // cannot be protected and has to be refused.
  why = line_break_fault(text, charset);
  if (why.empty()) why = trimmed_blank_fault(text, "an INI reader");
  return why.empty() ? std::string(text) : "";
}

std::string double_quoted(std::string_view text, OriginCharset charset, std::string& why) {
  why = line_break_fault(text, charset);
  if (const std::size_t at = text.find('"'); why.empty() && at != std::string_view::npos) {
    why = "a double quote" + at_column(text, at, charset) +
          ", which would end the quoted text there (there is no escape for it)";
  }
  return why.empty() ? "\"" + std::string(text) + "\"" : "";
}

/// fidoconfig reads a keyword's value to the end of the line, but takes a
/// '#' after a blank as the start of a comment, a '\' at the end as the line
/// going on, [NAME] as an environment variable and `...` as a command to
/// run.  None of these has an escape, so text that holds one is refused.
std::string fidoconfig_value(std::string_view text, OriginCharset charset, std::string& why) {
  why = line_break_fault(text, charset);
  // Each test runs only while no fault has been found, so the user gets one reason per text.
  if (why.empty() && text.empty())
    why = "an empty origin, which leaves the keyword without a value";
  if (why.empty()) why = trimmed_blank_fault(text, "fidoconfig");
  for (std::size_t i = 0; why.empty() && i < text.size(); ++i) {
    const char c = text[i];
    // `BBS #1` is refused for the `#` at column 5, whereas `C#` passes because no blank stands
    // before it. A `#` as the very first character counts as well, since the blank after the
    // keyword precedes it.
    if (c == '#' && (i == 0 || is_blank(text[i - 1]))) {
      why = "a '#' after a blank" + at_column(text, i, charset) +
            ", where fidoconfig begins a comment";
    } else if (c == '`') {
      // An opening bracket is refused only if a `]` follows somewhere after it; a lone `[` passes.
      why = "a backtick" + at_column(text, i, charset) + ", where fidoconfig runs a command";
    } else if (c == '[' && text.find(']', i) != std::string_view::npos) {
      why = "a [NAME]" + at_column(text, i, charset) +
            ", which fidoconfig replaces with an environment variable";
    }
  }
  if (why.empty() && text.ends_with('\\')) {
    why = "a '\\' at its end, which fidoconfig reads as the line going on in the next";
  }
  return why.empty() ? std::string(text) : "";
}

}  // namespace

std::string escaped_text(std::string_view text, TemplateEscape escape, OriginCharset charset,
                         std::string& why) {
  // Clearing the reason here lets a caller use one string for many calls. The result cannot show a
  // refusal, as an empty text may be valid and also gives an empty result: look at `why`.
  why.clear();
  switch (escape) {
    case TemplateEscape::none:
      why = line_break_fault(text, charset);
      return why.empty() ? std::string(text) : "";
    case TemplateEscape::shell: return shell_word(text, why);
    case TemplateEscape::json: return json_string(text, charset);
    case TemplateEscape::ini: return ini_value(text, charset, why);
    case TemplateEscape::quoted: return double_quoted(text, charset, why);
    case TemplateEscape::fidoconfig: return fidoconfig_value(text, charset, why);
  }
  return "";
}

std::string origin_text(std::string_view origin_line, OriginCharset charset) {
  // The padding goes before the conversion, so it neither reaches the configuration file nor looks
  // like trailing blanks to the escapes. As the escapes see the converted text, they must be given
  // the same charset to count columns correctly.
  const std::string_view text = dos::without_trailing_blanks(origin_line);
  return charset == OriginCharset::utf8 ? cp437_to_utf8(text) : std::string(text);
}

// ---------------------------------------------------------------------------
// Writing the template

namespace {

// Changes ASCII letters only, whatever the locale. Bytes from 0x80 up pass untouched, where
// `std::tolower` on a negative `char` would be undefined.
std::string lower_case(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

/// The unescaped text of a placeholder for an echo, with its origin line
/// `line`.
std::string field_text(TemplateField field, const DrawnEcho& echo, int line,
                       OriginCharset charset) {
  // `line` is a 1-based index into the origin lines and is read only for `origin`; the tag check
  // passes 0. The empty result for `text` is never written, because the renderer copies literal
  // pieces itself.
  const EchoEntry& entry = echo.entry();
  switch (field) {
    case TemplateField::text: break;
    case TemplateField::area: return area_number_text(entry.area_number);
    case TemplateField::tag: return std::string(echo.tag);
    case TemplateField::tag_lower: return lower_case(echo.tag);
    case TemplateField::origin: return origin_text(entry.origin_lines[line], charset);
  }
  return "";
}

std::string where(const OriginTemplate& t, long line) {
  return t.name + ":" + std::to_string(line);
}

/// Refuses every echo whose lines or tag a placeholder of the template
/// cannot say, each line once per escape.
void check_sayable(const OriginTemplate& t, std::span<const DrawnEcho> echoes,
                   OriginCharset charset) {
  struct Use {
    TemplateField field;
    TemplateEscape escape;
    long line;  ///< its first line in the template
  };
  std::vector<Use> uses;
  for (const TemplateLine& line : t.each) {
    for (const TemplatePiece& piece : line.pieces) {
      const bool tag = needs_tag(piece);
      if (piece.field != TemplateField::origin && !tag) continue;
      auto same = [&](const Use& u) {
        return u.escape == piece.escape && (u.field == TemplateField::origin) == !tag;
      };
      if (std::none_of(uses.begin(), uses.end(), same))
        uses.push_back({piece.field, piece.escape, line.number});
    }
  }
  Faults faults{t.name};
  for (const DrawnEcho& echo : echoes) {
    const EchoEntry& entry = echo.entry();
    // Echoes without a drawn line are not written, so their faults do not matter. The renderer
    // skips by the same test; if the two differed, an unchecked echo could be written.
    if (echo.drawn == 0) continue;
    for (const Use& use : uses) {
      std::string why;
      if (use.field != TemplateField::origin) {
        // An echo without a tag is refused whatever the escape, even though an empty text could be
        // quoted. This is an error only for templates that use a tag.
        if (echo.tag.empty()) {
          why = "no tag for this echo's area, which the template names";
        } else {
          escaped_text(field_text(use.field, echo, 0, charset), use.escape, charset, why);
          if (!why.empty()) why = "its tag " + control_glyphs(echo.tag) + " holds " + why;
        }
        if (!why.empty()) {
          faults.add(finding_line(echo.set_name, *echo.table, {echo.slot, 0, why}) + " (" +
                     where(t, use.line) + ")");
        }
        continue;
      }
      // Goes through every line of the echo and not just the drawn one. Whether a set is accepted
      // therefore does not depend on the draw, and a bad line shows up the first time.
      for (int line = 1; line <= entry.origin_count; ++line) {
        escaped_text(field_text(use.field, echo, line, charset), use.escape, charset, why);
        if (why.empty()) continue;
        faults.add(finding_line(echo.set_name, *echo.table, {echo.slot, line, why}) + " (" +
                   where(t, use.line) + ")");
      }
    }
  }
  faults.throw_if_any();
}

void append_lines(std::string& out, const std::vector<TemplateLine>& lines) {
  for (const TemplateLine& line : lines)
    for (const TemplatePiece& piece : line.pieces) out += piece.text;
}

}  // namespace

std::string render_origin_template(const OriginTemplate& t, std::span<const DrawnEcho> echoes,
                                   OriginCharset charset) {
  // Must come first: it throws if anything cannot be said, so no caller ever receives a partly
  // filled result.
  check_sayable(t, echoes, charset);
  std::string out;
  append_lines(out, t.header);
  for (const DrawnEcho& echo : echoes) {
    // `drawn` is the 1-based number of the line picked for this echo, with 0 for none. If no echo
    // has one, the output is the header followed directly by the footer.
    if (echo.drawn == 0) continue;
    for (const TemplateLine& line : t.each) {
      for (const TemplatePiece& piece : line.pieces) {
        if (piece.field == TemplateField::text) {
          out += piece.text;
          continue;
        }
        // Not looked at after the call: the check above has already refused each tag and origin
        // line that would set it. A new field that can fail must be added to `check_sayable` too,
        // or its refusal would silently become empty text.
        std::string why;
        out += escaped_text(field_text(piece.field, echo, echo.drawn, charset), piece.escape,
                            charset, why);
      }
    }
  }
  append_lines(out, t.footer);
  return out;
}
