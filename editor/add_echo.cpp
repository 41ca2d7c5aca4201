// Adding an echo: the area number entry, the origin line entry and the
// steps that tie them together; appending origin lines to an open echo.

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "editor/echo_steps.h"
#include "editor/editor.h"

namespace {

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

// The decimal number at the start of the text, as the PC's number conversion
// reads it: blanks skipped, then sign, digits, point and exponent, stopping at
// the first character that does not fit.  No digits at all reads as 0.
double leading_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool has_digits = false;
  while (i < text.size() && is_digit(text[i])) {
    number += text[i++];
    has_digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && is_digit(text[i])) {
      number += text[i++];
      has_digits = true;
    }
  }
  if (!has_digits) return 0;
  // An exponent counts only with digits: "5E" is 5.
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    bool exponent_digits = false;
    while (j < text.size() && is_digit(text[j])) {
      exponent += text[j++];
      exponent_digits = true;
    }
    if (exponent_digits) number += exponent;
  }
  return std::strtod(number.c_str(), nullptr);
}

// The nearest whole number, a half going to the even neighbour, held in the
// 16-bit range of the editor's numbers: "9E9" must not overflow anything, it
// only has to come out too large for an area.
int whole_number(double value) {
  if (!(value < 32767.0)) return 32767;
  if (!(value > -32768.0)) return -32768;
  double below = std::floor(value);
  double fraction = value - below;
  double result = below;
  if (fraction > 0.5) {
    result = below + 1;
  } else if (fraction == 0.5) {
    result = std::fmod(below, 2.0) == 0 ? below : below + 1;
  }
  return static_cast<int>(result);
}

void blank_number_field(Screen& s) {
  place_cursor(s, 3, 20);
  print(s, "   ");
}

// Title bar of the origin line entry: the name as stored, with its blank fill.
void entry_title(Editor& e, int slot, int area_number) {
  echo_title(e.console.screen, area_number, fixed_text(e.area_names[slot], area_name_length));
}

}  // namespace

int area_number_entry(Editor& e) {
  Screen& s = e.console.screen;
  work_area(s);
  place_cursor(s, 3, 1);
  print(s, "Echo Area Number : ");
  place_cursor(s, 4, 20);
  print(s, "---");
  place_cursor(s, 3, 20);
  set_colour(s, colour::light_cyan, colour::black);
  return whole_number(leading_number(field_editor(e.console, "", 3)));
}

void origin_line_entry(Editor& e, int slot, int area_number, int first_line) {
  EchoEntry& entry = e.echo_table.slots[slot];
  entry.area_number = area_number;
  if (first_line < 1 || first_line > max_origin_lines) return;
  Screen& s = e.console.screen;
  int line = first_line;
  int kept = first_line - 1;
  entry_title(e, slot, area_number);
  for (;;) {
    TypedLine typed = type_origin_line(e, line);
    if (typed.answer == 'N') {
      entry_title(e, slot, area_number);
      continue;
    }
    if (typed.answer == 'A') break;
    entry.origin_lines[line] = fixed_text(typed.text, origin_line_length);
    kept = line;
    if (line == max_origin_lines) break;
    place_cursor(s, 8, 1);
    print(s, std::string(origin_line_length, ' '));
    hotkey_line(s, "Any more to add to this echo? Press (Y) or (N)o.", 8);
    if (wait_for(e.console, "YN") == 'N') break;
    ++line;
  }
  entry.origin_count = kept;
}

Next add_echo(Editor& e) {
  EchoTable& t = e.echo_table;
  if (t.echo_count >= max_echoes) return Next::echo_menu;
  Screen& s = e.console.screen;
  const int slot = ++t.echo_count;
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
    if (is_in_set(t, area_number, slot - 1)) {
      board_exists_message(e);
      --t.echo_count;
      return Next::echo_menu;
    }
    if (area_number > highest_area_number) {
      blank_number_field(s);
      continue;
    }
    break;
  }
  place_cursor(s, 3, 20);
  print(s, three_columns(area_number));
  e.area_names[slot].assign(area_name_length, ' ');
  area_name_lookup(e, area_number, slot);
  origin_line_entry(e, slot, area_number, 1);
  // An echo without origin lines is not kept.
  if (t.slots[slot].origin_count == 0) {
    e.area_names[slot].assign(area_name_length, ' ');
    --t.echo_count;
  }
  return Next::echo_menu;
}

Next add_origin_lines(Editor& e) {
  const int slot = e.open_slot;
  if (slot < 1 || slot > e.echo_table.echo_count) return Next::echo_chooser;
  const int count = e.echo_table.slots[slot].origin_count;
  if (count < max_origin_lines) origin_line_entry(e, slot, e.open_area_number, count + 1);
  return Next::echo_screen;
}
