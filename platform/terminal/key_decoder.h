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

struct KeyDecoder {
  std::string pending;    ///< bytes of a key that has not ended yet
  bool skipping = false;  ///< inside an overlong unknown sequence, dropping it
};

/// Decodes `bytes`, appending every completed key text to `keys` in order.
/// Bytes that may begin a longer sequence (an Esc, part of a UTF-8
/// character) wait in the decoder for the next call.
void key_decoder_feed(KeyDecoder& d, std::string_view bytes, std::deque<std::string>& keys);

/// True when bytes wait that could still grow into a longer key; the caller
/// should wait a short time for more and then call key_decoder_flush.
bool key_decoder_waiting(const KeyDecoder& d);

/// Nothing more came: what waits is taken as it stands.  A lone Esc is the
/// Esc key, Esc with one more byte is Alt with that key, anything longer is
/// an unfinished sequence and is dropped, as is a cut UTF-8 character.
void key_decoder_flush(KeyDecoder& d, std::deque<std::string>& keys);
