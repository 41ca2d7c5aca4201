// veltran, the origin set editor: a full-screen program for the BBS operator
// that creates, edits and saves origin set files.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <iostream>
#include <string>

#include "editor/batch_commands.h"
#include "editor/editor.h"
#include "editor/options.h"
#include "platform/process/ending_signals.h"
#include "platform/process/exit_status.h"
#include "platform/process/options_parser.h"
#include "platform/process/standard_output.h"
#include "platform/terminal/plain_text.h"
#include "platform/terminal/terminal.h"
#include "shared/version.h"

int main(int argc, char** argv) {
  fold_standard_error();
  watch_standard_output();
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
  // Every mode: a signal inherited ignored stays so, SIGPIPE and SIGXFSZ
  // make a write fail, which is reported, and the others end the editor
  // with no temporary file left behind.
  take_ending_signals();
  // The batch modes need no terminal.
  if (options.mode == EditorMode::export_set)
    return export_set(options.set_name, STDOUT_FILENO, std::cerr);
  if (options.mode == EditorMode::import_set)
    return import_set(options.set_name, STDIN_FILENO, std::cerr, options.allow_empty);

  std::string problem;
  TerminalPtr terminal = terminal_open(problem);
  if (terminal == nullptr) {
    std::cerr << "veltran: " << problem << std::endl;
    return exit_code::unavailable;
  }
  // The mouse beside the keyboard, unless the user wants the terminal's
  // own use of it (selecting text without Shift).
  const char* mouse_setting = std::getenv("KEST_MOUSE");
  if (options.mouse && !(mouse_setting && std::strcmp(mouse_setting, "0") == 0))
    terminal_use_mouse(*terminal);
  static Editor e;  // one for the run; large, so not on the stack
  e.console.terminal = terminal.get();
  // Before every key: the open set's rescue copy made current, so that a
  // kill at the key wait loses nothing confirmed.
  e.console.before_key = [](void* editor) { keep_copy_current(*static_cast<Editor*>(editor)); };
  e.console.program = &e;
  int status = exit_code::software;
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
    std::cerr << "veltran: " << failure.what() << std::endl;
    return exit_code::software;
  }
  const bool last_screen_shown = terminal_close(*terminal);
  const int end_signal = ending_signal();
  // A terminal too small for the last screen showed the size message
  // instead: the farewell or the error exit's message follows as plain text.
  // Asked to end by a signal, the editor has no message to give.
  if (!last_screen_shown && end_signal == 0) {
    std::cout << plain_text(e.console.screen.cells);
    status = output_status("veltran", std::cout, std::cerr, status);
  }
  for (const std::string& line : e.last_words) std::cerr << "veltran: " << line << '\n';
  std::cerr.flush();
  if (end_signal != 0) end_by_signal(end_signal);
  return status;
}
