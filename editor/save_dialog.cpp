// The way out of the echo menu: the save dialog, which saves the set or
// drops it.

#include "editor/editor.h"

Next save_dialog(Editor& e) {
  Screen& s = e.console.screen;
  title_with_value(s, "File name to use for save is ", e.current_file_name);
  work_area(s);
  hotkey_line(s, "Is this ok? Press (Y)es, (N)o or (D)on't save (Warning, all data will be lost).",
              3);
  const char answer = wait_for_answer(e.console, "YND");
  if (answer == 'N') return Next::file_name_dialog;
  if (answer == 'D') {
    end_copy(e);
    return Next::main_menu;
  }
  work_area(s);
  title_bar(s);
  print(s, "Saving the information, hold on...");
  show_now(e.console);
  // Written to a temporary file and renamed over the old one, so a save that
  // fails leaves the previous set whole before the error exit runs.
  keep_other_writers_version(e);
  save_origin_set(e.current_file_name, e.echoes.table);
  end_copy(e);  // the set is on disk: its copy is no longer needed
  return Next::main_menu;
}
