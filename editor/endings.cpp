// The ways out of the editor: the farewell after Quit, the error exit that
// every failure reaches, and the end that a signal asks for.  Only the
// farewell comes after the set was saved or dropped; the others leave an
// open set's rescue copy (which follows the set) and name it, so that no
// typing is lost.

#include <string>

#include "editor/editor.h"
#include "platform/process/ending_signals.h"
#include "platform/process/exit_status.h"

namespace {

std::string failure_message(const Editor& e, const Failure& f) {
  switch (f.kind) {
    case FailureKind::not_found:
      if (e.current_file_name == settings_file_name) return "KEST.CTL was not found.";
      return e.current_file_name + " was not found. Did you forget to make one?";
    case FailureKind::end_of_data: return "KEST.CTL has not been converted yet!";
    default: return "That is not a legal file name!";
  }
}

/// The open set's copy, current already but for a change a failure cut
/// short, is made so, and the last words tell where it is.
void keep_open_set(Editor& e) { keep_copy_at_end(e); }

}  // namespace

void farewell(Editor& e) {
  Screen& s = e.console.screen;
  set_window(s, 1, 23);
  clear_window(s);
  print_line(s, "Thank you for using KEST");
}

int error_exit(Editor& e, const Failure& f, bool set_open) {
  Screen& s = e.console.screen;
  full_window(s, colour::light_cyan, colour::black);
  set_colour(s, colour::light_red + colour::blink, colour::black);
  std::string message = failure_message(e, f);
  // Only the "Did you forget" message leaves its line open, so that
  // "Aborting program!" follows on the very next row.
  if (f.kind == FailureKind::not_found && e.current_file_name != settings_file_name) {
    print(s, message);
  } else {
    print_line(s, message);
  }
  print_line(s);
  print_line(s, "Aborting program!");
  // The screen names no cause; standard error does, with the file.
  e.last_words.push_back(f.what());
  if (set_open) keep_open_set(e);
  // A failure ends with a status that tells its kind, never 0.
  return exit_status(f.kind);
}

int end_on_request(Editor& e, int signal, bool set_open) {
  // The copy is written by the ending signals' rescue step, which the
  // program's end runs before it gives the terminal back.
  if (set_open)
    fill_rescue_slot([](void* editor) { keep_open_set(*static_cast<Editor*>(editor)); }, &e);
  return status_of_signal(signal);
}
