#pragma once
// The terminal backend: shows a Grid on a real terminal through ncursesw and
// turns what the terminal sends into PC key texts.  Only this module touches
// curses; the screens never do.

#include <deque>
#include <string>

#include "platform/terminal/grid.h"

struct Terminal;

/// Starts the terminal (curses, colours, raw keys, signal handling).  Returns
/// null when standard input or output is not a terminal.
Terminal* terminal_open();
/// Shows the grid, sending only the cells that changed, with the cursor at
/// (row, column), 1-based.
void terminal_show(Terminal& t, const Grid& grid, int row, int column);
/// Shows the grid, then blocks until at least one key has arrived and appends
/// every key text received to `pending`, in order.  Redraws on a resize, and
/// shows a size message while the terminal is smaller than 80 x 24.
void terminal_read_keys(Terminal& t, const Grid& grid, int row, int column,
                        std::deque<std::string>& pending);
/// Restores the terminal's modes, leaving the last screen visible, and frees
/// `t`.  Safe to call once on every way out.
void terminal_close(Terminal* t);
