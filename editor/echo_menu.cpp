// The echo menu, home screen of the open set, and the way out through the
// save dialog and its file name dialog.

#include <string>

#include "editor/editor.h"
#include "editor/file_name_field.h"

namespace {

/// The title bar with `caption` in yellow and the current file name after it
/// as a value in bright white.
void title_with_file_name(Editor& e, const char* caption) {
  Screen& s = e.console.screen;
  title_bar(s);
  print(s, caption);
  set_colour(s, colour::bright_white, colour::blue);
  print(s, e.current_file_name);
}

}  // namespace

Next echo_menu(Editor& e) {
  Screen& s = e.console.screen;
  const int echo_count = e.echo_table.echo_count;
  title_bar(s);
  // A number printed with a blank before it (the place of its sign) and one
  // after it.
  print(s, " Total echos - " + (" " + std::to_string(echo_count) + " "));
  work_area(s);
  centred_line(s, "Options", 3);
  centred_line(s, "-------", 4);
  menu_line(s, "(A)dd an echo.", 6);
  menu_line(s, "(E)dit an existing echo.", 8);
  menu_line(s, "(Q)uit to main menu ", 10);
  for (;;) {
    key_wait(e.console);
    const KeyText& key = e.console.last_key;
    if (key == "A" && echo_count < max_echoes) return Next::add_echo;
    if (key == "E" && echo_count > 0) return Next::echo_chooser;
    if (key == "Q") return Next::save_dialog;
  }
}

Next save_dialog(Editor& e) {
  Screen& s = e.console.screen;
  title_with_file_name(e, "File name to use for save is ");
  work_area(s);
  hotkey_line(s, "Is this ok? Press (Y)es, (N)o or (D)on't save (Warning, all data will be lost).",
              3);
  for (;;) {
    key_wait(e.console);
    const KeyText& key = e.console.last_key;
    if (key == "Y") break;
    if (key == "N") return Next::file_name_dialog;
    if (key == "D") return Next::main_menu;
  }
  work_area(s);
  title_bar(s);
  print(s, "Saving the information, hold on...");
  // Written to a temporary file and renamed over the old one, so a save that
  // fails leaves the previous set whole before the error exit runs.
  save_origin_set(e.current_file_name, e.echo_table);
  return Next::main_menu;
}

// The old name is gone once the dialog starts: a refused name stays the
// current file name and shows in the title bar of the next try.
Next file_name_dialog(Editor& e) {
  Screen& s = e.console.screen;
  for (;;) {
    title_with_file_name(e, "File name to change is ");
    work_area(s);
    e.current_file_name = file_name_field(e);
    if (!refused_file_name(e.current_file_name)) return Next::save_dialog;
  }
}
