// Adding an echo to the open set: its area number, then its origin lines.

#include "editor/area_name_lookup.h"
#include "editor/area_number_entry.h"
#include "editor/editor.h"
#include "editor/origin_line_entry.h"

namespace {

void blank_number_field(Screen& s) {
  place_cursor(s, 3, 20);
  print(s, "   ");
}

}  // namespace

Next add_echo(Editor& e) {
  EchoSet& set = e.echoes;
  const int slot = append_echo(set);
  if (slot == 0) return Next::echo_menu;
  Screen& s = e.console.screen;
  full_window(s, colour::light_cyan, colour::black);
  title_bar(s);
  print(s, " Add an echo.");
  int area_number = 0;
  for (;;) {
    area_number = area_number_entry(e);
    if (area_number == 0) {
      blank_number_field(s);
      continue;
    }
    // A number the set already has brings the message whatever its size: a
    // file read from disk may hold one above 200.
    if (has_area_number(set, area_number, slot - 1)) {
      board_exists_message(e);
      remove_echo(set, slot);
      return Next::echo_menu;
    }
    if (area_number > highest_message_area) {
      blank_number_field(s);
      continue;
    }
    break;
  }
  place_cursor(s, 3, 20);
  print(s, three_columns(area_number));
  show_now(e.console);  // the number as taken stands while config.bbs is read
  set_area_number(set, slot, area_number);
  area_name_lookup(e.settings.config_file(), set, area_number, slot);
  origin_line_entry(e, slot, 1);
  end_adding_echo(set);  // an echo without origin lines is not kept
  return Next::echo_menu;
}
