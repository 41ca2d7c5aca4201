#include "editor/file_name_field.h"

#include "platform/dos/dos_name.h"

namespace {

constexpr int file_name_length = 12;

}  // namespace

std::string file_name_field(Editor& e) {
  Screen& s = e.console.screen;
  place_cursor(s, 3, 1);
  print(s, "File name - ");
  set_colour(s, colour::bright_white, colour::blue);
  // The prompt's 12 characters fill columns 1 to 12, so the bar starts at column 13.
  print_line(s, std::string(file_name_length, ' '));
  set_colour(s, colour::light_cyan, colour::black);
  place_cursor(s, 4, 13);
  print(s, std::string(file_name_length, '-'));
  place_cursor(s, 3, 13);
  set_colour(s, colour::yellow, colour::blue);
  std::string typed = field_editor(e.console, "", file_name_length);
  set_colour(s, colour::light_cyan, colour::black);
  return dos::typed_name(typed);
}
