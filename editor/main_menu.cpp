// The main menu, the editor's hub.

#include "editor/editor.h"
#include "shared/version.h"

namespace {

// Settings not yet made: the BBS name is exactly "New" until one is confirmed.
bool first_run(const Editor& e) { return e.settings.bbs_name == "New"; }

// Both forms start from full_window, so a redraw after the BBS name has changed keeps no line of
// the other form: rows 13, 15 and 17 belong to the full form alone.
void draw_main_menu(Editor& e) {
  Screen& s = e.console.screen;
  full_window(s, colour::yellow, colour::black);
  centred_line(s, "VELTRAN " KEST_VERSION " (QBBS)", 2);
  centred_line(s, "A changing origin line for every echo of your BBS", 4);
  set_colour(s, colour::light_cyan, colour::black);
  centred_line(s, "Options", 6);
  centred_line(s, "-------", 7);
  if (first_run(e)) {
    menu_line(s, "(E)nter BBS name", 9);
    menu_line(s, "(Q)uit VELTRAN", 11);
  } else {
    menu_line(s, "(C)hange BBS name", 9);
    menu_line(s, "(P)ath to Config.bbs", 11);
    menu_line(s, "(N)ew File", 13);
    menu_line(s, "(E)xisting file", 15);
    menu_line(s, "(Q)uit VELTRAN", 17);
  }
}

}  // namespace

// Draws once, then waits until a key has a meaning in the current form; other keys go back to the
// wait without a redraw.
Next main_menu(Editor& e) {
  draw_main_menu(e);
  for (;;) {
    key_wait(e.console);
    const KeyText& key = e.console.last_key;
    if (key == "Q") return Next::farewell;
    // E stands for two things: the BBS name in the first-run form, the existing file screen in the
    // full one.
    if (first_run(e)) {
      if (key == "E") return Next::bbs_name_entry;
    } else {
      if (key == "C") return Next::bbs_name_entry;
      if (key == "N") return Next::new_file_screen;
      if (key == "P") return Next::config_path_entry;
      if (key == "E") return Next::existing_file_screen;
    }
  }
}
