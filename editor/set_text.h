#pragma once
// An origin set as plain UTF-8 text, for version control, a text editor or
// a file of quotes: one line per origin line, its area number, a TAB and
// the line without its trailing blanks, each PC byte as its glyph.
//
//   # origin set SETS.CTL
//   # area 12: Fido Net Chat
//   12<TAB>The Byte Barn BBS - where pointers point home
//   12<TAB>
//   7<TAB>   Leading blanks stay
//
// Lines that begin with '#', and empty ones, are comments.  Lines in a row
// with the same number are one echo, in file order; another number begins
// the next echo, so the same number after another echo is an echo of its
// own, as a set file may hold an area twice.  A number alone on its line
// begins an echo too: left alone it is an echo without origin lines (only a
// hand-made set has one); followed by lines of its number, it keeps them
// apart from an echo of the same area just before it.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "editor/echo_set.h"
#include "shared/origin_set.h"

/// The text of a set.  `area_names` (16 bytes each, blanks when unknown)
/// give each echo a comment with its area name; a blank name gives none.
std::string set_text(std::string_view set_name, const EchoTable& table,
                     const AreaNames& area_names);

/// Why a set's text cannot be taken: the line (from 1) and what is wrong.
struct SetTextRefusal {
  long line;
  std::string what;
};

/// Reads a set's text into `table` (left as it was on a refusal).  Refused:
/// a number with something else than a TAB after it, a number that is not a
/// whole number the editor can hold, an origin line of more than 60
/// characters, a character code page 437 lacks or one that would be stored
/// as NUL, LF, CR or Ctrl-Z, which no set can hold, more than 35 lines to
/// an echo, more than 25 echoes, text that is not UTF-8.  Lines may end
/// with LF or CR LF.  A line's trailing blanks are dropped: the set fills
/// every line with blanks to 60 anyway.
std::optional<SetTextRefusal> read_set_text(std::istream& in, EchoTable& table);
