#pragma once
// Code page 437, the PC's character set, and the UTF-8 a modern terminal
// speaks.  Every byte of a PC screen has a glyph, control bytes included, so
// the screen shows video memory as a PC would and typed characters become the
// bytes a PC would store.

#include <optional>
#include <string>
#include <string_view>

/// The glyph of a PC byte.  Byte 0 shows as a blank (U+0020), the control
/// bytes 1-31 and 127 as the PC's symbols (0x01 is U+263A, 0x7F is U+2302).
char32_t cp437_to_unicode(unsigned char byte);

/// The PC byte that shows `code`, or -1 when code page 437 has no such glyph.
/// Never returns 0: a blank is 0x20.
int unicode_to_cp437(char32_t code);

/// One step of UTF-8 decoding.
struct Utf8Step {
  int length;     ///< bytes used; 0 when `bytes` ends inside a character
  char32_t code;  ///< the character, U+FFFD for a malformed sequence
};

/// Decodes the character at the start of `bytes` (not empty).  A malformed
/// sequence yields U+FFFD and the length of the bytes to drop (at least 1),
/// so a caller always makes progress.
Utf8Step utf8_decode(std::string_view bytes);

/// The UTF-8 bytes of `code` (U+FFFD for a value that is no character).
std::string utf8_encode(char32_t code);

/// Every PC byte of `bytes` as its glyph in UTF-8, so that no byte reaches a
/// reader as a control character.
std::string cp437_to_utf8(std::string_view bytes);
/// The same, added to the end of `out`.
void append_as_utf8(std::string& out, std::string_view bytes);
/// Where the run of printable ASCII (bytes 32 to 126) in `bytes` that starts
/// at `from` ends: the first position from `from` on that holds another
/// byte, or the size.  Eight bytes at a time, for the loops that take most
/// of a text as it is.
std::size_t printable_ascii_end(std::string_view bytes, std::size_t from = 0);

/// Text from outside (an argument, in UTF-8) as a message may quote it: its
/// control characters (C0, DEL and the C1 controls U+0080-U+009F) become the
/// PC glyphs of their numbers, and a byte that is no UTF-8 the glyph of that
/// PC byte, so that it sends a terminal no escape sequence; every other
/// character stays.
std::string control_glyphs(std::string_view text);

/// UTF-8 text as the PC bytes that show it; ASCII stands for itself, control
/// characters included.  Nothing when the text is not UTF-8 or holds a
/// character that code page 437 lacks.
std::optional<std::string> utf8_to_cp437(std::string_view text);

/// True when `bytes` are well-formed UTF-8 throughout.
bool is_utf8(std::string_view bytes);

// ---------------------------------------------------------------------------
// Showing PC bytes on a terminal or in plain output

/// True when the locale the environment names (LC_ALL, else LC_CTYPE, else
/// LANG) is installed and speaks UTF-8, so that the output can show every
/// PC glyph.  The one rule for the terminal and the picker alike; it reads
/// the environment, not the locale the program has set.
bool locale_is_utf8();

/// The ASCII character that stands for the PC byte where only ASCII can be
/// shown: printable ASCII is itself, a Latin letter is its letter without
/// its marks (é as e, Ç as C, ñ as n, ß as s, æ as a: one cell stays one
/// character), the blanks 0 and FFh are a blank, and every other glyph is
/// "?".  The one fold for the editor's terminal and the picker's output.
char ascii_fold(unsigned char byte);

/// The glyph shown for the PC byte: its CP437 glyph, or, when not `utf8`,
/// its ascii_fold.  Never a control character, so no byte of the data can
/// act on a terminal.  (The editor's terminal shows box drawing and shades
/// through its own line-drawing set before it asks for this.)
char32_t shown_glyph(unsigned char byte, bool utf8);

/// PC bytes as the output shows them: each byte's shown_glyph, in UTF-8
/// (which is ASCII alone when not `utf8`).
std::string shown_text(std::string_view bytes, bool utf8);

/// A line of text in UTF-8 (a message with a host name in it) as standard
/// error shows it: unchanged when `utf8`, else each character as the ASCII
/// that stands for its PC glyph (ascii_fold), and "?" for a character the
/// PC lacks or a control character but tab and line end.  The screen's
/// rule, so that a failure line on a terminal without UTF-8 is ASCII too.
std::string shown_line(std::string_view text, bool utf8);
