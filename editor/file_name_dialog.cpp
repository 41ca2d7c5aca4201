// The file name dialog: another name for the set that the save dialog saves.

#include "editor/editor.h"
#include "editor/file_name_field.h"

// The old name is gone once the dialog starts: a refused name stays the
// current file name and shows in the title bar of the next try.
Next file_name_dialog(Editor& e) {
  Screen& s = e.console.screen;
  for (;;) {
    title_with_value(s, "File name to change is ", e.current_file_name);
    work_area(s);
    e.current_file_name = file_name_field(e);
    if (!refused_file_name(e.current_file_name)) return Next::save_dialog;
  }
}
