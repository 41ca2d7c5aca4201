// The echo chooser, ten echoes a page behind the letters A to J, and the
// echo screen, the hub for the echo that was chosen.

#include <algorithm>
#include <string>

#include "editor/echo_steps.h"
#include "editor/editor.h"

namespace {

constexpr int page_size = 10;

// Draws the page that starts at slot `page_top`; returns how many entries it
// shows.
int draw_chooser_page(Editor& e, int page_top) {
  Screen& s = e.console.screen;
  work_area(s);
  const int m = std::max(0, std::min(page_size, e.echo_table.echo_count - page_top + 1));
  for (int k = 1; k <= m; ++k) {
    const int slot = page_top + k - 1;
    std::string entry = "(";
    entry += static_cast<char>('A' + k - 1);
    entry += ") - " + fixed_text(e.area_names[slot], area_name_length);
    letter_line(s, entry, k + 2);
  }
  std::string prompt = "Press (A-";
  prompt += static_cast<char>('@' + m);
  prompt += ") to pick echo to edit, (Pg Up) or (Pg Dn) to move";
  hotkey_line(s, prompt, m + 4);
  hotkey_line(s, "or (Q)uit back to last menu.", m + 5);
  return m;
}

void open_echo(Editor& e, int slot) {
  e.open_slot = slot;
  e.open_area_number = static_cast<int>(e.echo_table.slots[slot].area_number);
  e.open_area_name = without_trailing_blanks(fixed_text(e.area_names[slot], area_name_length));
}

void heading(Screen& s, int row, const char* text) {
  set_colour(s, colour::light_magenta, colour::black);
  place_cursor(s, row, 4);
  print(s, text);
}

}  // namespace

Next echo_chooser(Editor& e) {
  Console& c = e.console;
  Screen& s = c.screen;
  title_bar(s);
  print(s, "Edit an existing Echo");
  int page_top = 1;
  int m = draw_chooser_page(e, page_top);
  for (;;) {
    key_wait(c);
    const KeyText& key = c.last_key;
    if (key == c.key_names.pg_up) {
      if (page_top - page_size >= 1) {
        page_top -= page_size;
        m = draw_chooser_page(e, page_top);
      }
    } else if (key == c.key_names.pg_dn) {
      if (page_top + page_size <= e.echo_table.echo_count) {
        page_top += page_size;
        m = draw_chooser_page(e, page_top);
      }
    } else if (key == "Q") {
      return Next::echo_menu;
    } else if (key.size() == 1 && key[0] >= 'A' && key[0] < 'A' + m) {
      open_echo(e, page_top + (key[0] - 'A'));
      return Next::echo_screen;
    }
  }
}

Next echo_screen(Editor& e) {
  const int slot = e.open_slot;
  if (slot < 1 || slot > e.echo_table.echo_count) return Next::echo_chooser;
  Console& c = e.console;
  Screen& s = c.screen;
  echo_title(s, e.open_area_number, e.open_area_name);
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
  for (;;) {
    key_wait(c);
    const KeyText& key = c.last_key;
    const int origin_count = e.echo_table.slots[slot].origin_count;
    if (key == "R") return Next::renumber_echo;
    if (key == "A" && origin_count < max_origin_lines) return Next::add_origin_lines;
    if (key == "V") return Next::view_origin_lines;
    if (key == "D") return Next::delete_origin_line;
    if (key == "Z" && e.echo_table.echo_count > 1) return Next::zap_echo;
    if (key == "E" && origin_count >= 1) return Next::edit_origin_line;
    if (key == "Q") return Next::echo_chooser;
  }
}
