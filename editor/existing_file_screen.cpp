// The existing file screen: opening an origin set from disk, each echo
// with its area name.

#include "editor/editor.h"
#include "editor/file_name_field.h"
#include "editor/open_set.h"

Next existing_file_screen(Editor& e) {
  Screen& s = e.console.screen;
  for (;;) {
    clear_window(s);
    title_bar(s);
    print(s, "Get an existing file");
    set_window(s, 2, 23);
    set_colour(s, colour::light_cyan, colour::black);
    e.current_file_name = file_name_field(e);
    if (!refused_file_name(e.current_file_name)) break;
  }
  // The message stays on row 1, over the file-name screen, until the echo
  // menu draws its own.
  title_bar(s);
  print(s, "Getting information, hold on for a couple of secs...");
  show_now(e.console);
  open_set(e.current_file_name, e.settings.config_file(), ConfigUse::create_if_missing, e.echoes);
  follow_open_set(e);
  return Next::echo_menu;
}
