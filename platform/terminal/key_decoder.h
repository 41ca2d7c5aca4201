#pragma once
// Turns the bytes a terminal sends into PC key texts: one byte for an
// ordinary key, NUL and the scan code for an extended key.  Pure and
// incremental, so the terminal backend can feed it whatever read() returned
// and a test can feed it a table.
//
// Understands what xterm, the Linux console, screen and tmux send: CSI and
// SS3 sequences with or without xterm's modifier parameter, the vt220 and
// rxvt numbered keys, the Linux console's F1-F5, Alt as a leading Esc, and
// typed UTF-8 (turned into the code page 437 byte with the same glyph).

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

struct KeyDecoder {
  std::string pending;    ///< bytes of a key that has not ended yet
  bool skipping = false;  ///< inside an overlong unknown sequence, dropping it
  /// The key begun in `pending` was given when the wait for its rest ran
  /// out; if the rest comes after all, the key it completes is swallowed.
  bool given_early = false;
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
/// link may still bring the rest later: the key the bytes then complete is
/// swallowed, so a key parted in time never arrives as other keys (the rest
/// of an arrow key as [ and D).
void key_decoder_flush(KeyDecoder& d, std::deque<std::string>& keys);
