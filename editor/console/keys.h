#pragma once
// Key texts, the key names table, key set-up, key wait and the questions
// that wait for one of a few letters.  A key text is one byte for an
// ordinary key, or NUL followed by the PC scan code for an extended key.
// Keys wait in a queue that the terminal backend fills, or a test fills
// with a script.

#include <array>
#include <string>
#include <string_view>

using KeyText = std::string;

struct KeyNames {
  KeyText enter, backspace, esc, tab, shift_tab, asterisk;
  KeyText up, down, left, right, ins, del, home, end, pg_up, pg_dn;
  std::array<KeyText, 10> f;  ///< F1 to F10
};

/// The key texts of a PC keyboard's named keys, the table key_set_up puts
/// in place.  The field editor compares with it directly: it reads keys
/// itself and works before any set-up.
const KeyNames& pc_key_names();

struct Console;  // editor/console/console.h

/// Thrown by read_key when there is no terminal and the key script has run
/// out: how a test's scripted session ends.
struct KeysExhausted {};

/// Thrown by read_key when a signal asked the program to end (SIGTERM, or
/// SIGHUP, a hang-up of the terminal too): the run unwinds to its ending,
/// which keeps what must be kept before the program ends by the signal.
struct EndRequested {
  int signal;
};

/// Start-up: fills key_names (the function-key labels are never shown here).
void key_set_up(Console& c);
/// The next key text, not upper-cased.  Shows the screen on the terminal and
/// blocks until a key arrives, or throws EndRequested.  A mouse click is no
/// key here: the field editor reads with it, and a click never types.
KeyText read_key(Console& c);
/// Reads a key, upper-cases a-z in every position of its text and stores it
/// in last_key.  A click on a key the screen offers is that key, and the
/// wheel is PgUp or PgDn where the screen offers them (console/mouse.h).
void key_wait(Console& c);
/// A question's answer: waits until the last key is one of `letters` (such
/// as "YNA" for Yes, No and Abort) and returns it.  Every other key is
/// ignored, as on every question of the editor.
char wait_for_answer(Console& c, std::string_view letters);
