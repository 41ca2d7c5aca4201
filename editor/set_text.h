#pragma once
// An origin set as plain UTF-8 text, for version control, a text editor or
// a file of quotes: one line per origin line, its area number, a TAB and
// the line without its trailing blanks, each PC byte as its glyph and a NUL
// (which an extended key types into a line) as U+2400, the sign for it.
//
//   # origin set SETS.CTL
//   # area 12: Fido Net Chat
//   12<TAB>The Byte Barn BBS - where pointers point home
//   12<TAB>
//   7<TAB>   Leading blanks stay
//
// Lines that begin with '#', and empty ones (nothing, or nothing but blanks
// and TABs), are comments.  Lines in a row with the same number are one
// echo, in file order; another number begins the next echo, so the same
// number after another echo is an echo of its own, as a set file may hold
// an area twice.  A number alone on its line begins an echo too: left alone
// it is an echo without origin lines (only a hand-made set has one);
// followed by lines of its number, it keeps them apart from an echo of the
// same area just before it.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/echo_set.h"
#include "shared/origin_set.h"

/// The text of a set.  `area_names` (16 bytes each, blanks when unknown)
/// give each echo a comment with its area name; a blank name gives none.
std::string set_text(std::string_view set_name, const EchoTable& table,
                     const AreaNames& area_names);

/// The most bytes of text an import reads: a full set's text, comments and
/// all, is a few hundred KB at most, so more is no set's text (an endless
/// input such as /dev/zero) and is refused as soon as the bound is passed.
inline constexpr std::size_t set_text_bound = 1024 * 1024;

/// The most bytes a line that is no comment takes before its trailing
/// blanks: more than the longest line of a set (a byte order mark, a
/// signed nine-digit number, a TAB and 60 characters of three bytes each),
/// so that a longer one (one line without end) is refused at once.
inline constexpr std::size_t longest_text_line = 256;

/// The refused lines a reading tells; the rest are only counted.
inline constexpr int told_refusals = 20;

/// Why a line of a set's text cannot be taken: the line (from 1) and what
/// is wrong.
struct SetTextRefusal {
  long line;
  std::string what;
};

/// What a reading of a set's text found wrong.
struct SetTextReading {
  std::vector<SetTextRefusal> refusals;  ///< the first told_refusals, in input order
  long more_refusals = 0;                ///< refused lines after those
  bool taken() const { return refusals.empty(); }
};

/// Takes a set's text in pieces as they arrive, however it is cut.  Each
/// line that cannot be taken is refused with its cause, and the reading
/// goes on to the end, so that one run tells every bad line.  A line that
/// is no comment and goes on past longest_text_line, or text past
/// set_text_bound, ends the reading at once: nothing after it is waited for.
/// Refused: a number with something else than a TAB after it, a number that
/// is not a whole number the editor can hold, an origin line of more than 60
/// characters, a TAB, a CR or another control character inside a line, a
/// character code page 437 lacks (U+2400 aside, which is stored as NUL) or
/// one that would be stored as LF, CR or Ctrl-Z, which no set can hold, more than 35 lines to an
/// echo, more than 25 echoes, text that is not UTF-8.  Lines may end with LF or CR LF. A line's
/// trailing blanks are dropped: the set fills every line with blanks to 60 anyway.  Lines that
/// begin with '#', and lines of nothing but blanks and TABs, are comments.
class SetTextReader {
 public:
  SetTextReader();
  ~SetTextReader();
  SetTextReader(const SetTextReader&) = delete;
  SetTextReader& operator=(const SetTextReader&) = delete;

  /// Takes the next bytes.  False once the reading has ended early: give it
  /// no more.
  bool take(std::string_view bytes);
  /// Ends the text.  When it is taken, `table` holds it, each echo's lines
  /// as given (the set's writer fills each to 60 blanks) and no text in a
  /// line past an echo's count or in a slot past the last echo, which no
  /// set file holds; on a refusal `table` is left as it was.
  SetTextReading finish(EchoTable& table);

  struct State;  ///< the reading so far, defined where it is read

 private:
  std::unique_ptr<State> s_;
};

/// Reads a set's text from `text` whole, as SetTextReader does.
SetTextReading read_set_text(std::string_view text, EchoTable& table);

/// Reads a set's text from the descriptor `fd` (standard input) to its end,
/// or until the reading ends early.  A read that fails throws read_error,
/// "standard input: cause", with `table` as it was.  Reads straight from the
/// descriptor, so that a closed one (EBADF), a folder (EISDIR) or an I/O
/// error is told by its cause and never taken for the end of an empty text.
SetTextReading read_set_text(int fd, EchoTable& table);
