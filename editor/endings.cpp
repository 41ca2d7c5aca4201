// The two ways out of the editor: the farewell after Quit, and the error
// exit that every failure reaches.

#include <string>

#include "editor/editor.h"

namespace {

std::string failure_message(const Editor& e, const Failure& f) {
  switch (f.kind) {
    case FailureKind::not_found:
      if (e.current_file_name == settings_file_name) return "KEST.CTL was not found.";
      return e.current_file_name + " was not found. Did you forget to make one?";
    case FailureKind::end_of_data:
      return "KEST.CTL has not been converted yet!";
    default:
      return "That is not a legal file name!";
  }
}

}  // namespace

void farewell(Editor& e) {
  Screen& s = e.console.screen;
  set_window(s, 1, 23);
  clear_window(s);
  print_line(s, "Thank you for using KEST");
}

int error_exit(Editor& e, const Failure& f) {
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
  // A failure ends with a status that tells its kind, never 0.
  return exit_status(f.kind);
}
