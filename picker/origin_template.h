#pragma once
// Origin templates: a text file that says how another program wants the
// drawn origin lines, such as the Group blocks of a GoldED+ configuration,
// the areas lines of a gateway or a shell script of tosser calls.
//
//   # made by tolva: do not edit        <- header: written once
//   {each}
//   Group {tag}                         <- repeated for every echo
//    Origin {origin|quoted}
//   EndGroup
//   {end}
//   # the end                           <- footer: written once
//
// A line that holds `{each}` alone begins the lines repeated for every echo,
// one that holds `{end}` alone ends them; `{{` and `}}` stand for braces.
// Between them, {area}, {tag}, {tag_lower} and {origin} stand for the echo's
// area number, its tag from the tags file, the tag in lower case and the
// origin line drawn for it (its trailing blanks dropped).  Each may name an
// escape after a bar, for the kind of text it lands in: {origin|shell},
// |json, |ini, |quoted, |fidoconfig.  Every other byte of the template is
// written as it stands, its line ends too.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "picker/output_plan.h"

/// The bytes an output takes its origin lines in: the PC's (code page 437,
/// as FTN packets carry them) or their glyphs in UTF-8.
enum class OriginCharset { cp437, utf8 };

/// What a placeholder stands for.
enum class TemplateField { text, area, tag, tag_lower, origin };

/// How a placeholder's text is written where it lands.
enum class TemplateEscape {
  none,        ///< as it stands
  shell,       ///< one POSIX shell word in single quotes: nothing in it is expanded
  json,        ///< a JSON string, quotes included; always valid JSON, in either charset
  ini,         ///< an INI value: refused where a reader would trim or split it
  quoted,      ///< in double quotes, as GoldED+ and crashmail's keywords read them
  fidoconfig,  ///< a fidoconfig value: refused where fidoconfig would read more into it
};

/// A run of the template: text, or one placeholder.
struct TemplatePiece {
  TemplateField field = TemplateField::text;
  TemplateEscape escape = TemplateEscape::none;
  std::string text;  ///< the bytes of a text piece, braces already taken as `{{` `}}`
};

/// One line of the template, its line end included in its last text piece.
struct TemplateLine {
  long number = 0;  ///< from 1, in the template file
  std::vector<TemplatePiece> pieces;
};

struct OriginTemplate {
  std::string name;  ///< the template's name as messages show it
  std::vector<TemplateLine> header, each, footer;
  /// The first line whose placeholders need the echoes' tags, 0 for none.
  long tags_line = 0;
};

/// Takes a template's text apart.  Throws Failure (bad_data, which ends
/// with 65) whose text holds every fault, one per line, as
/// "NAME:LINE: cause": an unknown placeholder or escape, a brace that is
/// neither a placeholder nor doubled, a placeholder outside {each} ...
/// {end}, a missing, repeated or unmatched {each} or {end}.  `shown_name`
/// is the template's name as messages show it.
OriginTemplate parse_origin_template(std::string_view text, std::string_view shown_name);

/// The bytes of the template for `echoes`, in their order, an echo without
/// origin lines left out (as echoorig.ctl leaves it out).  Every origin
/// line of every echo (not only the drawn one) must be sayable by each
/// escape the template applies to {origin}, so that a run does not fail on
/// the day a bad line happens to be drawn; the same holds for the tags.
/// Throws Failure (bad_data) whose text holds, one per line, each line that
/// cannot be said, in --check's form "SETS.CTL:12:3: cause (NAME:LINE)".
std::string render_origin_template(const OriginTemplate& origin_template,
                                   std::span<const DrawnEcho> echoes, OriginCharset charset);

/// An origin line (as stored, 60 characters) as an output writes it: its
/// trailing blanks dropped, in the charset's bytes.
std::string origin_text(std::string_view origin_line, OriginCharset charset);

/// `text` (in the charset's bytes) as `escape` writes it, or why it cannot
/// be said there: `why` is set and the result is empty.
std::string escaped_text(std::string_view text, TemplateEscape escape, OriginCharset charset,
                         std::string& why);
