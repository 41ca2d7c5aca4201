// The settings file KEST.CTL: read at start-up, written by the settings
// write.

#include <string>
#include <vector>

#include "editor/editor.h"
#include "platform/files/dos_file.h"
#include "platform/files/text_reader.h"

void start_up(Editor& e) {
  Screen& s = e.console.screen;
  set_window(s, 1, screen_rows);
  clear_window(s);
  // The error exit is armed by run_editor, which catches every Failure from
  // here on.
  table_clearing(e.echoes);
  set_colour(s, colour::yellow, colour::black);
  clear_window(s);
  e.current_file_name = settings_file_name;
  settings_read(e);
  key_set_up(e.console);
}

void settings_read(Editor& e) {
  // Both lines are taken as they stand; "New" is the first-run form.
  std::vector<std::string> lines = dos::read_text_lines(settings_file_name, 2);
  e.bbs_name = lines[0];
  e.config_file_name = lines[1];
}

void settings_write(Editor& e) {
  show_now(e.console);  // the screen is seen while a slow disk writes
  std::string bytes = e.bbs_name + "\r\n" + e.config_file_name + "\r\n";
  dos::replace_file(settings_file_name, bytes);
}
