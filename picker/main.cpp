// tolva: the origin picker.  Loads the origin set named on the command line
// and writes echoorig.ctl with one randomly chosen origin line per echo.

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

#include "picker/picker.h"

namespace {

/// Ctrl-C or a hang-up in the middle of a run on a terminal: give the
/// terminal its colours back (one async-safe write), then die of the signal.
void restore_and_die(int signal_number) {
  static const char reset[] = "\x1b[0m";
  ssize_t ignored = ::write(STDOUT_FILENO, reset, sizeof reset - 1);
  (void)ignored;
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

bool on_a_terminal() {
  const char* term = std::getenv("TERM");
  return ::isatty(STDOUT_FILENO) && term && *term && std::strcmp(term, "dumb") != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) {
    std::string only = argv[1];
    if (only == "--help" || only == "-h" || only == "/?") {
      std::cout << picker_usage();
      return 0;
    }
    if (only == "--version") {
      std::cout << "TOLVA " << picker_version << '\n';
      return 0;
    }
  }

  // What followed the program name on a DOS command line.
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }

  PickerScreen screen{std::cout, on_a_terminal()};
  if (screen.ansi) {
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(s, restore_and_die);
  }
  return picker_run(command_line, clock_seed(seconds_since_midnight()), screen);
}
