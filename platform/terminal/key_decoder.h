#pragma once
// Turns the bytes a terminal sends into PC key texts: one byte for an
// ordinary key, NUL and the scan code for an extended key.  Pure and
// incremental, so the terminal backend can feed it whatever read() returned
// and a test can feed it a table.
//
// Understands what xterm, the Linux console, screen, tmux and rxvt send: CSI
// and SS3 sequences with or without xterm's modifier parameter (;2 Shift, ;3
// Alt, ;5 Ctrl), the vt220 and rxvt numbered keys, the Linux console's F1-F5,
// Alt as a leading Esc, and typed UTF-8 (turned into the code page 437 byte
// with the same glyph).  A modified key becomes the PC key text of the same
// combination (Ctrl-Left NUL 115, Alt-F1 NUL 104, F11 NUL 133); a sequence
// that no PC key has is swallowed whole, never typed.  A glyph whose byte is
// a key of its own or cannot be stored (♪ 13, ◘ 8, ○ 9, ← 27, ◙ 10, → 26) is
// dropped: it must not act as Enter, Backspace, Tab or Esc.
//
// Esc and the wait.  An Esc and what follows it within the wait for more
// are one key: Esc [ A is Up, Esc and a letter is Alt with that letter.
// When the wait runs out, what has come is given as it stands (a lone Esc
// is the Esc key).  A slow link may bring the rest of the key later; the
// bytes after the wait are then judged by their shape:
//   - if, with the bytes before the wait, they complete the CSI or SS3 form
//     of an arrow, editing or function key (Esc [ D, Esc O Q, Esc [ 1 ; 5 C,
//     Esc [ 1 5 ~, Esc [ [ A), they are dropped with the key they complete,
//     however late: a parted Left never acts as D, nor Up as A;
//   - while they may still become such a form (a `[` or `O` right after a
//     lone Esc, then digits and `;`), they wait, untimed, for the next byte;
//   - as soon as a byte shows they cannot, every byte after the wait is read
//     as the key it is by itself.
// So after a lone Esc a plain key acts as itself, however soon after the
// wait it comes.  The only keys ever dropped are the final letters of those
// forms typed right after `[` or `O` (and digits between) after a lone Esc:
// Esc, a pause, then `[D` or `OP` are taken for a parted Left or F1.  `[`
// or `O` typed after a lone Esc shows when the next key says what it was.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

/// PC scan codes of the extended keys that have names, the codes a PC gives
/// for them without a modifier.
namespace scan_code {
inline constexpr int shift_tab = 15;
inline constexpr int f1 = 59;  ///< F1 to F10 are 59 to 68
inline constexpr int home = 71, up = 72, pg_up = 73, left = 75, right = 77;
inline constexpr int end = 79, down = 80, pg_dn = 81, ins = 82, del = 83;
}  // namespace scan_code

/// The key text of an extended key: NUL, then its PC scan code.
std::string extended_key(int scan_code);

// Mouse reports.  Whatever protocol a terminal reports the mouse in (X10's
// and xterm's ESC [ M b x y, SGR's ESC [ < b ; x ; y M or m, urxvt's
// ESC [ b ; x ; y M, UTF-8 coordinates too), a report is never typed: it
// is swallowed whole, split across reads or in time as a key's sequence
// is.  A press of the left button and a turn of the wheel come out as a
// mouse report text, which no key gives; the console turns it into the key
// the screen offers there.  Releases, drags and other buttons give nothing.

/// What the mouse did, at a cell of the terminal (1-based).
struct MouseReport {
  enum Kind : char { click = 'c', wheel_up = 'u', wheel_down = 'd' } kind;
  int row;     ///< 1-255; a larger one counts as 255
  int column;  ///< 1-255; a larger one counts as 255
};

/// The text a mouse report travels in among the key texts: NUL, 0xFF (no PC
/// scan code), the kind, the column and the row.
std::string mouse_report_text(const MouseReport& report);
/// The report a text stands for, or false when it is a key text.
bool is_mouse_report(std::string_view text, MouseReport* report = nullptr);

/// The terminal's mouse modes, to turn on (button presses in SGR's form)
/// and to turn off again, each of them off whatever had been on.
inline constexpr std::string_view mouse_reporting_on = "\x1b[?1000h\x1b[?1006h";
inline constexpr std::string_view mouse_reporting_off = "\x1b[?1006l\x1b[?1000l";

struct KeyDecoder {
  std::string pending;    ///< bytes of a key that has not ended yet
  bool skipping = false;  ///< inside an overlong unknown sequence, dropping it
  /// How many bytes at the start of `pending` were given when the wait for
  /// their rest ran out (0: none).  The bytes after them are a late rest,
  /// dropped only when they complete a key's sequence.
  std::size_t given_early = 0;
};

/// Decodes `bytes`, appending every completed key text to `keys` in order.
/// Bytes that may begin a longer sequence (an Esc, part of a UTF-8
/// character) wait in the decoder for the next call.
void key_decoder_feed(KeyDecoder& d, std::string_view bytes, std::deque<std::string>& keys);

/// True when the caller should wait a short time for more bytes and then,
/// if none came, call key_decoder_flush.  After a flush it is false: the
/// rest of a key may come at any time, and nothing more depends on when.
bool key_decoder_waiting(const KeyDecoder& d);

/// The wait for the rest of a key ran out: what waits is given as it stands.
/// A lone Esc is the Esc key, Esc [ and Esc O are Alt with that key; an
/// unfinished longer sequence or a cut UTF-8 character gives nothing.  A slow
/// link may still bring the rest later: a rest that completes a key's CSI or
/// SS3 form (or the cut character) is dropped with it; anything else after
/// the wait acts as itself (see the comment at the top).
void key_decoder_flush(KeyDecoder& d, std::deque<std::string>& keys);
