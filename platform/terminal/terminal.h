#pragma once
// The terminal backend: shows a Grid on a real terminal through ncursesw and
// turns what the terminal sends into PC key texts.  Only this module touches
// curses; the screens never do.  Its parts: the window size, the terminal
// type, the modes, the drawing and the key wait; how a signal ends the
// program is the ending signals' (platform/process/ending_signals.h).

#include <deque>
#include <memory>
#include <string>

#include "platform/terminal/grid.h"

struct Terminal;
/// Frees a Terminal, closing it first if terminal_close has not.
struct TerminalDeleter {
  void operator()(Terminal* t) const;
};
using TerminalPtr = std::unique_ptr<Terminal, TerminalDeleter>;

/// Starts the terminal (curses, colours, raw keys, signal handling).  Returns
/// null, with `problem` saying why, when standard input or output is not a
/// terminal or the terminal cannot show the screens (TERM unset, unknown, or
/// a type that cannot place the cursor); then nothing has been written to
/// it and no key read.  One terminal at a time.
TerminalPtr terminal_open(std::string& problem);
/// Turns mouse reporting on (button presses, SGR's form) where the
/// terminal's terminfo entry says it reports the mouse (kmous); from then
/// on every way out turns it off again, a signal's too.  The reports come
/// among the key texts as mouse report texts (key_decoder.h).
void terminal_use_mouse(Terminal& t);
/// Shows the grid, sending only the cells that changed, with the cursor at
/// (row, column), 1-based.
void terminal_show(Terminal& t, const Grid& grid, int row, int column);
/// Shows the grid, then blocks until at least one key has arrived and appends
/// every key text received to `pending`, in order.  Redraws on a resize, and
/// shows a size message while the terminal is smaller than 80 x 24; keys
/// typed meanwhile are dropped, as they were typed without the screen.
/// Returns 0, or the signal that asked the program to end: SIGTERM or
/// SIGHUP (a hang-up of the terminal counts as SIGHUP), as ending_signal()
/// tells it too.  The program then keeps what it must, draws nothing more,
/// calls terminal_close and ends with end_by_signal; should it not come
/// back to a key wait or end within a couple of seconds of the signal, the
/// terminal is given back and the program ended by the signal without it.
int terminal_read_keys(Terminal& t, const Grid& grid, int row, int column,
                       std::deque<std::string>& pending);
/// Restores the terminal's modes, leaving the last screen visible.  Safe to
/// call once on every way out; later calls do nothing.  Returns false when
/// the last screen could not be shown (the size message stood in its
/// place), so that the caller can write its text as plain lines
/// (plain_text.h).  After a request to end nothing here waits for the
/// terminal, which may have stopped reading, and the program has a couple
/// of seconds left for its last lines.
bool terminal_close(Terminal& t);
