// The editor's life from start to end: start-up and the settings file, table
// clearing, the settings write, and the two ways out.

#include <string>
#include <vector>

#include "editor/editor.h"
#include "platform/files/dos_file.h"

namespace {

// The settings file, opened by its lower-case name: DOS matches names
// regardless of case, so an existing KEST.CTL is found and replaced in place.
constexpr const char* settings_file_name = "kest.ctl";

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

void start_up(Editor& e) {
  Screen& s = e.console.screen;
  set_window(s, 1, screen_rows);
  clear_window(s);
  // The error exit is armed by run_editor, which catches every Failure from
  // here on.
  e.echo_table = blank_table();
  for (std::string& name : e.area_names) name.assign(area_name_length, ' ');
  set_colour(s, colour::yellow, colour::black);
  clear_window(s);
  e.current_file_name = settings_file_name;
  // Both lines are taken as they stand; "New" is the first-run form.
  std::vector<std::string> lines = read_text_lines(settings_file_name, 2);
  e.bbs_name = lines[0];
  e.config_file_name = lines[1];
  key_set_up(e.console);
}

void table_clearing(Editor& e) {
  e.echo_table = blank_table();
  for (std::string& name : e.area_names) name.assign(area_name_length, ' ');
}

void settings_write(Editor& e) {
  std::string bytes = e.bbs_name + "\r\n" + e.config_file_name + "\r\n";
  dos::replace_file(settings_file_name, bytes);
}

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
