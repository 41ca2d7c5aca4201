// veltran, the origin set editor: a full-screen program for the BBS operator
// that creates, edits and saves origin set files.

#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "editor/editor.h"
#include "editor/options.h"
#include "editor/set_text.h"
#include "platform/files/ending_signals.h"
#include "platform/terminal/plain_text.h"
#include "platform/terminal/terminal.h"
#include "shared/version.h"

namespace {

constexpr int no_terminal_status = 69;     // EX_UNAVAILABLE
constexpr int internal_error_status = 70;  // EX_SOFTWARE
constexpr int usage_status = 64;           // EX_USAGE

void print_usage(std::FILE* to) {
  std::fprintf(to,
               "Usage: veltran\n"
               "       veltran --export SETNAME\n"
               "       veltran --import SETNAME\n"
               "\n"
               "The origin set editor: creates, edits and saves the origin set files that\n"
               "tolva reads.  Start it in the BBS directory; it needs KEST.CTL there (on\n"
               "the first run holding \"New\" on both lines) and a terminal of at least\n"
               "80 x 24.\n"
               "\n"
               "Drive letters in file names map to the directories named by DOS_DRIVE_C\n"
               "and so on.\n"
               "\n"
               "A set still open when a failure, SIGTERM or a hang-up ends the editor is\n"
               "kept as NAME.rescue (never over a file) in the current folder, else in\n"
               "$HOME, else in $TMPDIR or /tmp.  Standard error names the copy and the\n"
               "failure's cause.\n"
               "\n"
               "Exit status: 0 after Quit; 64 to 74 (sysexits.h) when a failure ended it;\n"
               "69 when standard input or output is not a terminal, or the terminal that\n"
               "TERM names cannot show the screens.\n"
               "\n"
               "  --export SETNAME  write the set to standard output as UTF-8 text: per\n"
               "                    origin line its area number, a TAB and the line\n"
               "  --import SETNAME  read such text from standard input and save it as the\n"
               "                    set; a refusal is \"-:LINE: what is wrong\", status 65\n"
               "  -h, --help        show this help\n"
               "  --version         show the version\n");
}

}  // namespace

int main(int argc, char** argv) {
  EditorOptions options = take_editor_options(argc, argv);
  if (!options.error.empty()) {
    std::fprintf(stderr, "veltran: %s\n", options.error.c_str());
    if (options.unknown_option) {
      std::fprintf(stderr, "\n");
      print_usage(stderr);
    } else {
      std::fprintf(stderr, "Try veltran --help.\n");
    }
    return usage_status;
  }
  if (options.help) {
    print_usage(stdout);
    return 0;
  }
  if (options.version) {
    std::printf("veltran %s\n", KEST_VERSION);
    return 0;
  }
  // Every mode: a signal inherited ignored stays so, SIGPIPE and SIGXFSZ
  // make a write fail, which is reported, and the others end the editor
  // with no temporary file left behind.
  take_ending_signals();
  // The batch modes need no terminal.
  if (options.mode == EditorMode::export_set)
    return export_set(options.set_name, std::cout, std::cerr);
  if (options.mode == EditorMode::import_set)
    return import_set(options.set_name, std::cin, std::cerr);

  std::string problem;
  TerminalPtr terminal = terminal_open(problem);
  if (terminal == nullptr) {
    std::fprintf(stderr, "veltran: %s\n", problem.c_str());
    return no_terminal_status;
  }
  static Editor e;  // one for the run; large, so not on the stack
  e.console.terminal = terminal.get();
  int status = internal_error_status;
  try {
    status = run_editor(e);
    // The last screen, the farewell or the error exit's message, stays
    // visible after the program has ended, as on a PC.  Asked to end by a
    // signal, the terminal shows the last screen already and may no longer
    // be read; the open set is kept first.
    const Screen& s = e.console.screen;
    if (ending_signal() == 0) {
      terminal_show(*terminal, s.cells, s.row, s.column);
    } else {
      keep_before_ending();
    }
  } catch (const std::exception& failure) {
    terminal_close(*terminal);
    std::fprintf(stderr, "veltran: %s\n", failure.what());
    return internal_error_status;
  }
  const bool last_screen_shown = terminal_close(*terminal);
  const int end_signal = ending_signal();
  // A terminal too small for the last screen showed the size message
  // instead: the farewell or the error exit's message follows as plain text.
  // Asked to end by a signal, the editor has no message to give.
  if (!last_screen_shown && end_signal == 0)
    std::fputs(plain_text(e.console.screen.cells).c_str(), stdout);
  for (const std::string& line : e.last_words) std::fprintf(stderr, "veltran: %s\n", line.c_str());
  if (end_signal != 0) end_by_signal(end_signal);
  return status;
}
