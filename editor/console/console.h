#pragma once
// The console: the screen the editor draws on and the keys it reads, held
// together because every screen needs both.

#include <deque>

#include "editor/console/keys.h"
#include "editor/console/screen.h"

struct Terminal;  // platform/terminal/terminal.h

/// Everything the screens use to talk to the user.
struct Console {
  Screen screen;
  std::deque<KeyText> pending;   ///< keys typed ahead, oldest first
  KeyNames key_names;            ///< filled by key_set_up
  KeyText last_key;              ///< the result of the latest key_wait
  Terminal* terminal = nullptr;  ///< shows the screen and fills `pending`; null in tests
  /// Run before every key is read, typed-ahead keys too, with `program`:
  /// the editor keeps its open set's rescue copy current there.  Null: none.
  void (*before_key)(void* program) = nullptr;
  void* program = nullptr;
};

/// Sends the screen to the terminal now, before a slow step (loading,
/// saving), so that its message is seen while the step runs; otherwise the
/// screen reaches the terminal at the next key wait.  Nothing without a
/// terminal.
void show_now(Console& c);
