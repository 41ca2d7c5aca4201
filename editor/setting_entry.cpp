/*
 * Asks for one line of text until the user accepts it or gives up. confirmed_setting loops over
 * typed_setting, which draws the screen, reads the bar and shows the text again in a cleared
 * window. The text is local to each pass, so N drops it.
 */
#include "editor/setting_entry.h"

namespace {

// One width for the bar, the dashes and the field editor's limit keeps all three in step.
constexpr int setting_length = 60;

/// The input bar at `row`, column 1, with the cursor left at its start in the
/// typing colour.
void input_bar(Screen& s, int row) {
  set_colour(s, colour::yellow, colour::blue);
  place_cursor(s, row, 1);
  print(s, std::string(setting_length, ' '));
  place_cursor(s, row, 1);
}

void start_again(Screen& s) {
  set_colour(s, colour::light_cyan, colour::black);
  clear_window(s);
}

std::string typed_setting(Editor& e, std::initializer_list<std::string_view> explanation,
                          int bar_row, bool blank_after) {
  Screen& s = e.console.screen;
  clear_window(s);
  set_colour(s, colour::light_cyan, colour::black);
  for (std::string_view line : explanation) print_line(s, line);
  print_line(s, std::string(setting_length, '-'));
  // bar_row must equal the number of explanation lines, the last of them blank: eight lines put
  // the dashes on row 9 and the bar over row 8.
  input_bar(s, bar_row);
  std::string typed = field_editor(e.console, "", setting_length);

  set_colour(s, colour::light_cyan, colour::black);
  clear_window(s);
  print(s, "You entered - ");
  set_colour(s, colour::yellow, colour::blue);
  print(s, typed);
  print_line(s, blank_after ? " " : "");
  set_colour(s, colour::light_cyan, colour::black);
  print_line(s);
  return typed;
}

}  // namespace

std::optional<std::string> confirmed_setting(Editor& e,
                                             std::initializer_list<std::string_view> explanation,
                                             int bar_row, bool blank_after) {
  Screen& s = e.console.screen;
  for (;;) {
    std::string typed = typed_setting(e, explanation, bar_row, blank_after);
    letter_line(s, "Is this ok? Press (Y)es, (N)o or (A)bort.", 3);
    switch (wait_for_answer(e.console, "YNA")) {
      case 'Y': return typed;
      case 'N': start_again(s); break;
      default: return std::nullopt;
    }
  }
}
