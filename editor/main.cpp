// veltran, the origin set editor: a full-screen program for the BBS operator
// that creates, edits and saves origin set files.

#include <cstdio>
#include <cstring>
#include <exception>

#include "editor/editor.h"
#include "platform/terminal/plain_text.h"
#include "platform/terminal/terminal.h"
#include "shared/version.h"

namespace {

constexpr int no_terminal_status = 69;     // EX_UNAVAILABLE
constexpr int internal_error_status = 70;  // EX_SOFTWARE

void print_usage() {
  std::printf(
      "Usage: veltran\n"
      "\n"
      "The origin set editor: creates, edits and saves the origin set files that\n"
      "tolva reads.  Start it in the BBS directory; it needs KEST.CTL there (on\n"
      "the first run holding \"New\" on both lines) and a terminal of at least\n"
      "80 x 24.\n"
      "\n"
      "Drive letters in file names map to the directories named by DOS_DRIVE_C\n"
      "and so on.\n"
      "\n"
      "Exit status: 0 after Quit; 64 to 74 (sysexits.h) when a failure ended it;\n"
      "69 when standard input or output is not a terminal, or the terminal that\n"
      "TERM names cannot show the screens.\n"
      "\n"
      "  -h, --help   show this help\n"
      "  --version    show the version\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
                    std::strcmp(argv[1], "/?") == 0)) {
    print_usage();
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("veltran %s\n", KEST_VERSION);
    return 0;
  }
  // Like the DOS program, the editor reads nothing else from its command line.

  std::string problem;
  Terminal* terminal = terminal_open(problem);
  if (terminal == nullptr) {
    std::fprintf(stderr, "veltran: %s\n", problem.c_str());
    return no_terminal_status;
  }
  static Editor e;  // one for the run; large, so not on the stack
  e.console.terminal = terminal;
  int status = internal_error_status;
  try {
    status = run_editor(e);
    // The last screen, the farewell or the error exit's message, stays
    // visible after the program has ended, as on a PC.
    const Screen& s = e.console.screen;
    terminal_show(*terminal, s.cells, s.row, s.column);
  } catch (const std::exception& failure) {
    terminal_close(terminal);
    std::fprintf(stderr, "veltran: %s\n", failure.what());
    return internal_error_status;
  }
  // A terminal too small for the last screen showed the size message
  // instead: the farewell or the error exit's message follows as plain text.
  if (!terminal_close(terminal)) std::fputs(plain_text(e.console.screen.cells).c_str(), stdout);
  return status;
}
