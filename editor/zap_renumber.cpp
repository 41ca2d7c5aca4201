// The open echo as a whole: zapping it out of the set, and giving it another
// area number.

#include <string>

#include "editor/echo_steps.h"
#include "editor/editor.h"

namespace {

bool echo_is_open(const Editor& e) {
  return e.open_slot >= 1 && e.open_slot <= e.echo_table.echo_count;
}

}  // namespace

Next zap_echo(Editor& e) {
  if (!echo_is_open(e)) return Next::echo_chooser;
  Screen& s = e.console.screen;
  title_bar(s);
  print(s, "Echo area is ");
  set_colour(s, colour::bright_white, colour::blue);
  print(s, fixed_text(e.area_names[e.open_slot], area_name_length));
  work_area(s);
  hotkey_line(s, "Do you really wish to delete this echo (Y/N)?", 3);
  if (wait_for(e.console, "YN") == 'N') return Next::echo_screen;
  // The set never loses its last echo this way; the echo screen offers Z
  // only with more than one.
  if (e.echo_table.echo_count > 1) remove_echo(e, e.open_slot);
  return Next::echo_chooser;
}

Next renumber_echo(Editor& e) {
  if (!echo_is_open(e)) return Next::echo_chooser;
  Screen& s = e.console.screen;
  for (;;) {
    const int area_number = area_number_entry(e);
    // The checks run in the order of adding: 0, a number the set has (the
    // echo's own included), above 200.
    if (area_number == 0) continue;
    if (is_in_set(e.echo_table, area_number, e.echo_table.echo_count)) {
      board_exists_message(e);
      return Next::echo_screen;
    }
    if (area_number > highest_area_number) continue;
    work_area(s);
    place_cursor(s, 3, 1);
    print(s, "The board is now #");
    set_colour(s, colour::bright_white, colour::black);
    print(s, number_text(area_number));
    hotkey_line(s, "Is this ok? Press (Y)es, (N)o or (A)bort", 5);
    const char answer = wait_for(e.console, "YNA");
    if (answer == 'N') continue;
    if (answer == 'A') return Next::echo_screen;
    const int slot = e.open_slot;
    e.echo_table.slots[slot].area_number = area_number;
    // An area that config.bbs does not hold has no name; the old echo's
    // name would be wrong under the new number.
    e.area_names[slot].assign(area_name_length, ' ');
    area_name_lookup(e, area_number, slot);
    e.open_area_number = area_number;
    e.open_area_name = without_trailing_blanks(fixed_text(e.area_names[slot], area_name_length));
    return Next::echo_screen;
  }
}
