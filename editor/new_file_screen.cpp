// The new file screen, which names a new, empty origin set.

#include "editor/editor.h"
#include "editor/file_name_field.h"

// Nothing is opened here: the named file is created only when the set is
// saved, so naming an existing file starts an empty set that will replace it.
Next new_file_screen(Editor& e) {
  Screen& s = e.console.screen;
  for (;;) {
    clear_window(s);
    table_clearing(e.echoes);
    title_bar(s, colour::bright_white, colour::blue);
    print(s, "New file");
    set_window(s, 2, 23);
    set_colour(s, colour::light_cyan, colour::black);
    e.current_file_name = file_name_field(e);
    if (!refused_file_name(e.current_file_name)) {
      follow_open_set(e);
      return Next::echo_menu;
    }
  }
}
