// Viewing the open echo's origin lines, a page at a time.

#include "editor/editor.h"
#include "editor/origin_page.h"

Next view_origin_lines(Editor& e) {
  if (!echo_is_open(e.echoes)) return Next::echo_chooser;
  origin_title(e, "View origin lines for ");
  int page_top = 1;
  choose_entry(
      e.console,
      origin_page(e, false, "Press (Pg Up) or (Pg Dn) to view or (Q)uit back to last menu."),
      page_top);
  return Next::echo_screen;
}
