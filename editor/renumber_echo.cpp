// Renumbering the open echo: another area number, and the area name that
// goes with it.

#include "editor/area_name_lookup.h"
#include "editor/area_number_entry.h"
#include "editor/editor.h"

Next renumber_echo(Editor& e) {
  EchoSet& set = e.echoes;
  if (!echo_is_open(set)) return Next::echo_chooser;
  Screen& s = e.console.screen;
  for (;;) {
    const int area_number = area_number_entry(e);
    // The checks run in the order of adding: 0, a number the set has (the
    // echo's own included), above 200.
    if (area_number == 0) continue;
    if (has_area_number(set, area_number, set.table.echo_count)) {
      board_exists_message(e);
      return Next::echo_screen;
    }
    if (area_number > highest_message_area) continue;
    work_area(s);
    place_cursor(s, 3, 1);
    print(s, "The board is now #");
    set_colour(s, colour::bright_white, colour::black);
    print(s, number_text(area_number));
    hotkey_line(s, "Is this ok? Press (Y)es, (N)o or (A)bort", 5);
    const char answer = wait_for_answer(e.console, "YNA");
    if (answer == 'N') continue;
    if (answer == 'A') return Next::echo_screen;
    // The echo screen shows the new number and name at once: it reads them
    // from the open slot.
    set_area_number(set, set.open_slot, area_number);
    area_name_lookup(e.settings.config_file(), set, area_number, set.open_slot);
    return Next::echo_screen;
  }
}
