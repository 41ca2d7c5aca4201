// The two settings screens: the BBS name entry and the config path entry.

#include <string>

#include "editor/editor.h"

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

enum class Answer { yes, no, abort };

/// Waits for Y, N or A after the confirmation prompt; other keys are ignored.
Answer confirmation(Editor& e) {
  letter_line(e.console.screen, "Is this ok? Press (Y)es, (N)o or (A)bort.", 3);
  for (;;) {
    key_wait(e.console);
    if (e.console.last_key == "Y") return Answer::yes;
    if (e.console.last_key == "N") return Answer::no;
    if (e.console.last_key == "A") return Answer::abort;
  }
}

void start_again(Screen& s) {
  set_colour(s, colour::light_cyan, colour::black);
  clear_window(s);
}

}  // namespace

Next bbs_name_entry(Editor& e) {
  Screen& s = e.console.screen;
  for (;;) {
    clear_window(s);
    set_colour(s, colour::light_cyan, colour::black);
    print_line(s, "This is the default name that the program will insert in front of your");
    print_line(s, "origin line. You may override it at any time and add a different name");
    print_line(s, "(or omit it completely to add more space). This will count against the");
    print_line(s, "length of the origin line, so you may want to shorten it for certain");
    print_line(s, "origin lines.");
    print_line(s);
    print_line(s, "Type in your BBS name (Don't use it all, it is only a guide).");
    print_line(s);
    print_line(s, std::string(setting_length, '-'));
    input_bar(s, 8);
    // Taken exactly as typed: blanks and case are the sysop's choice.
    std::string typed = field_editor(e.console, "", setting_length);

    set_colour(s, colour::light_cyan, colour::black);
    clear_window(s);
    print(s, "You entered - ");
    set_colour(s, colour::yellow, colour::blue);
    print_line(s, typed);
    set_colour(s, colour::light_cyan, colour::black);
    print_line(s);
    switch (confirmation(e)) {
      case Answer::yes:
        e.bbs_name = typed;
        // On the first run both settings are written together, once the
        // config path has been confirmed too.
        if (e.config_file_name == "New") return Next::config_path_entry;
        settings_write(e);
        return Next::main_menu;
      case Answer::no:
        start_again(s);
        break;
      case Answer::abort:
        return Next::main_menu;
    }
  }
}

Next config_path_entry(Editor& e) {
  Screen& s = e.console.screen;
  for (;;) {
    clear_window(s);
    set_colour(s, colour::light_cyan, colour::black);
    print_line(s, "This is for the path to your config.bbs. Just put the path name to it.");
    print_line(s, "Don't put the name config.bbs. That will be added automatically.");
    print_line(s);
    print_line(s, "Type in the path (Don't use it all, it is only a guide).");
    print_line(s);
    print_line(s);
    print_line(s, std::string(setting_length, '-'));
    input_bar(s, 6);
    std::string path = field_editor(e.console, "", setting_length);

    set_colour(s, colour::light_cyan, colour::black);
    clear_window(s);
    print(s, "You entered - ");
    set_colour(s, colour::yellow, colour::blue);
    print(s, path);
    print_line(s, " ");
    set_colour(s, colour::light_cyan, colour::black);
    print_line(s);
    switch (confirmation(e)) {
      case Answer::yes:
        // The path names a directory; an empty one is the current drive's root.
        if (path.empty() || path.back() != '\\') path += '\\';
        e.config_file_name = path + "config.bbs";
        settings_write(e);
        return Next::main_menu;
      case Answer::no:
        start_again(s);
        break;
      case Answer::abort:
        return Next::main_menu;
    }
  }
}
