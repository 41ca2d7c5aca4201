// Adding origin lines to the open echo, after the lines it has.

#include "editor/editor.h"
#include "editor/origin_line_entry.h"

Next add_origin_lines(Editor& e) {
  EchoSet& set = e.echoes;
  if (!echo_is_open(set)) return Next::echo_chooser;
  const int count = open_entry(set).origin_count;
  if (count < max_origin_lines) origin_line_entry(e, set.open_slot, count + 1);
  return Next::echo_screen;
}
