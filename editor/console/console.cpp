/*
 * Passes the screen's cells and cursor position to the terminal.
 */
#include "editor/console/console.h"

#include "platform/terminal/terminal.h"

void show_now(Console& c) {
  if (c.terminal != nullptr)
    terminal_show(*c.terminal, c.screen.cells, c.screen.row, c.screen.column);
}
