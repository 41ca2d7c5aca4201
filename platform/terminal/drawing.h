#pragma once
// Showing the grid: only the cells that changed go to curses, which sends
// the least output that turns the terminal's screen into the new one.

#include <string>

#include "platform/terminal/terminal_state.h"

/// Shows the grid with the cursor at (row, column), 1-based, or the size
/// message while the terminal is smaller than 80 x 24.
void present(Terminal& t, const Grid& grid, int row, int column);

/// Gives LINES and COLUMNS their values from before the start back, once
/// curses has come back from the endwin at start (terminal_open).
void size_environment_back(Terminal& t);

/// Prepares the text that gives the terminal back (ending signals' slot):
/// the shell's prompt comes on the first line below both the last screen's
/// text and the cursor, as after a PC program.
void prepare_leave_text(const Terminal& t, const Grid& grid, int row, int column);
