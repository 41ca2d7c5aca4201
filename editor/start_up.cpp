// Start-up: the cleared screen, the settings from KEST.CTL, the key names.

#include "editor/editor.h"

void start_up(Editor& e) {
  Screen& s = e.console.screen;
  set_window(s, 1, screen_rows);
  clear_window(s);
  // The error exit is armed by run_editor, which catches every Failure from
  // here on.  The tables were made with the editor (numbers 0, no echo);
  // each way to a set clears them first.
  set_colour(s, colour::yellow, colour::black);
  clear_window(s);
  e.current_file_name = settings_file_name;
  e.settings = settings_read();
  // Told at the end, below the last screen: a copy a crash left behind.
  if (std::string copies = rescue_copies_here(); !copies.empty()) e.last_words.push_back(copies);
  key_set_up(e.console);
}
