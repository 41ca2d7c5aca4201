// The echo menu, home screen of the open set.

#include <string>

#include "editor/editor.h"

Next echo_menu(Editor& e) {
  Screen& s = e.console.screen;
  const int echo_count = e.echoes.table.echo_count;
  title_bar(s);
  // The count printed with a blank before it (the place of its sign) and one
  // after it.
  print(s, " Total echos - " + number_text(echo_count) + " ");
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
