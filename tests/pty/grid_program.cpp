// Draws the known screen through the terminal backend, then writes every key
// text it receives, one line of hex bytes each, to the file named by its
// argument.  "x" puts an X on the screen; "q" says goodbye and ends.

#include <cstdio>
#include <deque>
#include <string>

#include "platform/process/ending_signals.h"
#include "platform/terminal/terminal.h"
#include "tests/pty/test_grid.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pty_grid_program KEY_LOG\n");
    return 64;
  }
  std::FILE* log = std::fopen(argv[1], "w");
  if (log == nullptr) {
    std::perror(argv[1]);
    return 73;
  }
  std::string problem;
  TerminalPtr t = terminal_open(problem);
  if (t == nullptr) {
    std::fprintf(stderr, "pty_grid_program: %s\n", problem.c_str());
    return 69;
  }
  Grid grid = test_grid::make();
  std::deque<std::string> keys;
  for (;;) {
    if (int signal = terminal_read_keys(*t, grid, test_grid::cursor_row, 1, keys)) {
      terminal_close(*t);
      end_by_signal(signal);  // asked to end: nothing to keep here
    }
    while (!keys.empty()) {
      std::string key = keys.front();
      keys.pop_front();
      for (std::size_t i = 0; i < key.size(); ++i)
        std::fprintf(log, "%s%02x", i ? " " : "", static_cast<unsigned char>(key[i]));
      std::fprintf(log, "\n");
      std::fflush(log);
      if (key == "x")
        test_grid::put(grid, test_grid::cursor_row, test_grid::changed_column, "X", 14, 0);
      if (key == "q") {
        test_grid::put(grid, test_grid::cursor_row, 1, test_grid::farewell, 7, 0);
        terminal_show(*t, grid, test_grid::cursor_row + 1, 1);
        terminal_close(*t);
        return 0;
      }
    }
  }
}
