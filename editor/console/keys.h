#pragma once
// Key texts, the key names table, key set-up and key wait.  A key text is one
// byte for an ordinary key, or NUL followed by the PC scan code for an
// extended key.  Keys wait in a queue that the terminal backend fills, or a
// test fills with a script.

#include <array>
#include <deque>
#include <string>

#include "editor/console/screen.h"

using KeyText = std::string;

struct KeyNames {
  KeyText enter, backspace, esc, tab, shift_tab, asterisk;
  KeyText up, down, left, right, ins, del, home, end, pg_up, pg_dn;
  std::array<KeyText, 10> f;  ///< F1 to F10
};

struct Terminal;  // platform/terminal/terminal.h

/// Everything the screens use to talk to the user.
struct Console {
  Screen screen;
  std::deque<KeyText> pending;   ///< keys typed ahead, oldest first
  KeyNames key_names;            ///< filled by key_set_up
  KeyText last_key;              ///< the result of the latest key_wait
  Terminal* terminal = nullptr;  ///< shows the screen and fills `pending`; null in tests
};

/// Thrown by read_key when there is no terminal and the key script has run
/// out: how a test's scripted session ends.
struct KeysExhausted {};

/// Start-up: fills key_names (the function-key labels are never shown here).
void key_set_up(Console& c);
/// The next key text, not upper-cased.  Shows the screen on the terminal and
/// blocks until a key arrives.
KeyText read_key(Console& c);
/// Reads a key, upper-cases a-z in every position of its text and stores it
/// in last_key.
void key_wait(Console& c);
