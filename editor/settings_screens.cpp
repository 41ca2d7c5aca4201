// The two settings screens: the BBS name entry and the config path entry.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "editor/editor.h"
#include "platform/files/dos_name.h"

namespace {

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

/// Shows the explanation, a line each, and the guide line of dashes under it;
/// takes the setting exactly as typed on the bar at `bar_row`, just above the
/// dashes; then shows it back after "You entered - ", with one more blank on
/// the bar after it when `blank_after` is set (the path's confirmation).
std::string typed_setting(Editor& e, std::initializer_list<std::string_view> explanation,
                          int bar_row, bool blank_after) {
  Screen& s = e.console.screen;
  clear_window(s);
  set_colour(s, colour::light_cyan, colour::black);
  for (std::string_view line : explanation) print_line(s, line);
  print_line(s, std::string(setting_length, '-'));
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

/// Takes the setting as typed_setting does until it is confirmed: N starts
/// the screen again, A leaves it.  Returns the setting, or nothing after A.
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

}  // namespace

Next bbs_name_entry(Editor& e) {
  // Taken exactly as typed: blanks and case are the sysop's choice.
  std::optional<std::string> typed = confirmed_setting(
      e,
      {"This is the default name that the program will insert in front of your",
       "origin line. You may override it at any time and add a different name",
       "(or omit it completely to add more space). This will count against the",
       "length of the origin line, so you may want to shorten it for certain", "origin lines.", "",
       "Type in your BBS name (Don't use it all, it is only a guide).", ""},
      8, false);
  if (!typed) return Next::main_menu;
  e.bbs_name = *typed;
  // On the first run both settings are written together, once the config
  // path has been confirmed too.
  if (e.config_file_name == "New") return Next::config_path_entry;
  settings_write(e);
  return Next::main_menu;
}

Next config_path_entry(Editor& e) {
  std::optional<std::string> path =
      confirmed_setting(e,
                        {"This is for the path to your config.bbs. Just put the path name to it.",
                         "Don't put the name config.bbs. That will be added automatically.", "",
                         "Type in the path (Don't use it all, it is only a guide).", "", ""},
                        6, true);
  if (!path) return Next::main_menu;
  // The path names a directory; an empty one is the current drive's root.
  // One that ends in "/", as a Linux path is typed, needs no "\" either.
  e.config_file_name = dos::name_in_folder(*path, "config.bbs");
  settings_write(e);
  return Next::main_menu;
}
