// Deleting an origin line of the open echo.  Deleting the only line of an
// echo deletes the echo itself.

#include "editor/editor.h"
#include "editor/origin_page.h"

namespace {

// The warning before the last line goes, and with it the echo.  Returns D or A.
char last_line_warning(Editor& e) {
  Screen& s = e.console.screen;
  work_area(s);
  place_cursor(s, 3, 1);
  set_colour(s, colour::light_red, colour::black);
  print(s, "Warning");
  set_colour(s, colour::light_cyan, colour::black);
  print(s, ", there is only one origin line left in echo! If you delete it,");
  place_cursor(s, 4, 1);
  print(s, "the whole echo will be deleted!");
  hotkey_line(s, "Press (D)elete to delete the echo or (A)bort.", 6);
  return wait_for_answer(e.console, "DA");
}

}  // namespace

Next delete_origin_line(Editor& e) {
  EchoSet& set = e.echoes;
  if (!echo_is_open(set)) return Next::echo_chooser;
  Console& c = e.console;
  Screen& s = c.screen;
  origin_title(e, "Delete origin line from ");
  int page_top = 1;
  for (;;) {
    const int line = choose_entry(
        c,
        origin_page(e, true,
                    ") to delete or (Pg Up) or (Pg Dn) to view or (Q)uit back to last menu."),
        page_top);
    if (line == 0) return Next::echo_screen;
    EchoEntry& entry = open_entry(set);
    work_area(s);
    place_cursor(s, 3, 1);
    print(s, fixed_text(entry.origin_lines[line], origin_line_length));
    hotkey_line(s, "Do you really want to delete this origin line (Y/N)?", 5);
    if (wait_for_answer(c, "YN") == 'N') return Next::delete_origin_line;
    if (entry.origin_count > 1) {
      remove_origin_line(entry, line);
      return Next::delete_origin_line;
    }
    if (last_line_warning(e) == 'A') continue;  // same page top, title kept
    // The set keeps at least one echo: the only echo keeps its only line.
    if (set.table.echo_count > 1) remove_echo(set, set.open_slot);
    return Next::echo_chooser;
  }
}
