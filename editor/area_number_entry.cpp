#include "editor/area_number_entry.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "shared/origin_set.h"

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
  if (!(value < highest_held_area_number)) return highest_held_area_number;
  if (!(value > lowest_held_area_number)) return lowest_held_area_number;
  return static_cast<int>(round_half_even(value));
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

void board_exists_message(Editor& e) {
  Screen& s = e.console.screen;
  work_area(s);
  place_cursor(s, 2, 1);
  print(s, "That board already exists. You may edit it, but not add it to the list.");
  place_cursor(s, 3, 1);
  print(s, "Press any key to continue.");
  key_wait(e.console);
}
