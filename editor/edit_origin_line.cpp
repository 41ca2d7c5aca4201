// Editing an origin line of the open echo: the line chosen on the origin
// page is typed anew.

#include "editor/echo_title.h"
#include "editor/editor.h"
#include "editor/origin_line_entry.h"
#include "editor/origin_page.h"

Next edit_origin_line(Editor& e) {
  EchoSet& set = e.echoes;
  if (!echo_is_open(set)) return Next::echo_chooser;
  origin_title(e, "Edit origin line from ");
  int page_top = 1;
  const int line = choose_entry(
      e.console,
      origin_page(e, true, ") to edit or (Pg Up) or (Pg Dn) to view or (Q)uit back to last menu."),
      page_top);
  if (line == 0) return Next::echo_screen;
  // The line is typed anew; its old text is not offered.
  for (;;) {
    echo_title(e.console.screen, open_area_number(set), open_area_name(set));
    TypedLine typed = type_origin_line(e, line);
    if (typed.answer == 'N') continue;
    if (typed.answer == 'Y')
      open_entry(set).origin_lines[line] = fixed_text(typed.text, origin_line_length);
    return Next::echo_screen;
  }
}
