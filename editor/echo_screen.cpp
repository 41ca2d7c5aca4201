// The echo screen, the hub for the open echo.

#include "editor/echo_title.h"
#include "editor/editor.h"

namespace {

void heading(Screen& s, int row, const char* text) {
  set_colour(s, colour::light_magenta, colour::black);
  place_cursor(s, row, 4);
  print(s, text);
}

}  // namespace

Next echo_screen(Editor& e) {
  EchoSet& set = e.echoes;
  // This check has to come first: the calls below index the table with the open slot and do not
  // test it themselves.
  if (!echo_is_open(set)) return Next::echo_chooser;
  Console& c = e.console;
  Screen& s = c.screen;
  echo_title(s, open_area_number(set), open_area_name(set));
  heading(s, 3, "Echo Options");
  heading(s, 4, "------------");
  hotkey_line(s, "(Z)ap an echo", 5);
  hotkey_line(s, "(R)enumber an echo board", 6);
  heading(s, 8, "Origin Options");
  heading(s, 9, "--------------");
  hotkey_line(s, "(V)iew origin lines", 10);
  hotkey_line(s, "(A)dd an origin line", 11);
  hotkey_line(s, "(E)dit an origin line", 12);
  hotkey_line(s, "(D)elete an origin line", 13);
  hotkey_line(s, "(Q)uit back to last menu", 14);
  // The menu is drawn once, before the loop. A key that matches nothing, or whose condition fails,
  // only leads to the next wait, so nothing is redrawn.
  for (;;) {
    key_wait(c);
    const KeyText& key = c.last_key;
    const int origin_count = open_entry(set).origin_count;
    if (key == "R") return Next::renumber_echo;
    if (key == "A" && origin_count < max_origin_lines) return Next::add_origin_lines;
    if (key == "V") return Next::view_origin_lines;
    if (key == "D") return Next::delete_origin_line;
    // Zapping needs a second echo in the set: with echo_count at 1 the test fails and Z is ignored
    // like an unknown key.
    if (key == "Z" && set.table.echo_count > 1) return Next::zap_echo;
    if (key == "E" && origin_count >= 1) return Next::edit_origin_line;
    if (key == "Q") return Next::echo_chooser;
  }
}
