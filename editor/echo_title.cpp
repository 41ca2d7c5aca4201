/*
 * Draws the title bar shared by the echo screens, with number and name highlighted.
 */
#include "editor/echo_title.h"

#include <string>

void echo_title(Screen& s, int area_number, std::string_view area_name) {
  title_with_value(s, "Echo area ", "#" + number_text(area_number));
  print(s, ". Name of Area is ");
  print_value(s, area_name);
  print(s, ".");
  work_area(s);
}
