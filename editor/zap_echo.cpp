// Zapping the open echo out of the set.

#include "editor/editor.h"

Next zap_echo(Editor& e) {
  EchoSet& set = e.echoes;
  if (!echo_is_open(set)) return Next::echo_chooser;
  Screen& s = e.console.screen;
  title_with_value(s, "Echo area is ", fixed_text(set.area_names[set.open_slot], area_name_length));
  work_area(s);
  hotkey_line(s, "Do you really wish to delete this echo (Y/N)?", 3);
  if (wait_for_answer(e.console, "YN") == 'N') return Next::echo_screen;
  // The set never loses its last echo this way; the echo screen offers Z
  // only with more than one.
  if (set.table.echo_count > 1) remove_echo(set, set.open_slot);
  return Next::echo_chooser;
}
