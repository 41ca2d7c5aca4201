// veltran, the origin set editor: a full-screen program for the BBS operator
// that creates, edits and saves origin set files.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "editor/editor.h"
#include "editor/options.h"
#include "editor/batch_commands.h"
#include "platform/files/exit_status.h"
#include "platform/files/options_parser.h"
#include "platform/terminal/plain_text.h"
#include "platform/terminal/terminal.h"
#include "shared/version.h"

int main(int argc, char** argv) {
  EditorOptions options = take_editor_options(argc, argv);
  if (!options.error.empty()) {
    return refuse_options("veltran", options.error, options.unknown_option, editor_usage(),
                          std::cerr);
  }
  if (options.help) return show_information("veltran", editor_usage(), std::cout, std::cerr);
  if (options.version) {
    return show_information("veltran", std::string("veltran ") + KEST_VERSION + "\n", std::cout,
                            std::cerr);
  }
  // The batch modes need no terminal.
  if (options.mode == EditorMode::export_set)
    return export_set(options.set_name, std::cout, std::cerr);
  if (options.mode == EditorMode::import_set)
    return import_set(options.set_name, STDIN_FILENO, std::cerr, options.allow_empty);

  // A file size limit or a closed pipe makes a write fail, which the error
  // exit reports, instead of killing the editor with its terminal raw.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);

  std::string problem;
  Terminal* terminal = terminal_open(problem);
  if (terminal == nullptr) {
    std::fprintf(stderr, "veltran: %s\n", problem.c_str());
    return exit_code::unavailable;
  }
  static Editor e;  // one for the run; large, so not on the stack
  e.console.terminal = terminal;
  int status = exit_code::software;
  try {
    status = run_editor(e);
    // The last screen, the farewell or the error exit's message, stays
    // visible after the program has ended, as on a PC.  Asked to end by a
    // signal (a status of 128 + the signal, as a shell tells it), the
    // terminal shows the last screen already and may no longer be read.
    const Screen& s = e.console.screen;
    const bool asked_to_end = status > 128;
    if (!asked_to_end) terminal_show(*terminal, s.cells, s.row, s.column);
  } catch (const std::exception& failure) {
    terminal_close(terminal);
    std::fprintf(stderr, "veltran: %s\n", failure.what());
    return exit_code::software;
  }
  const bool last_screen_shown = terminal_close(terminal);
  const int end_signal = terminal_end_request();
  // A terminal too small for the last screen showed the size message
  // instead: the farewell or the error exit's message follows as plain text.
  // Asked to end by a signal, the editor has no message to give.
  if (!last_screen_shown && end_signal == 0)
    std::fputs(plain_text(e.console.screen.cells).c_str(), stdout);
  for (const std::string& line : e.last_words) std::fprintf(stderr, "veltran: %s\n", line.c_str());
  if (end_signal != 0) end_by_signal(end_signal);
  return status;
}
