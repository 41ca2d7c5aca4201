#pragma once
// The origin set editor: its program-wide state and its screens.  Each screen
// is a function that draws, waits for keys and returns the screen that comes
// next; run_editor loops over them, so the stack never grows however long
// the session.

#include <array>
#include <string>

#include "editor/console/field_editor.h"
#include "editor/console/keys.h"
#include "editor/console/screen.h"
#include "platform/files/failure.h"
#include "shared/origin_set.h"

inline constexpr int area_name_length = 16;

/// The editor's whole state, one instance for the run.
struct Editor {
  Console console;
  std::string bbs_name;                    ///< KEST.CTL line 1; "New" until set
  std::string config_file_name;            ///< KEST.CTL line 2; "New" until set
  std::string current_file_name = "kest.ctl";  ///< the open set's name; the error exit reads it
  EchoTable echo_table = blank_table();
  std::array<std::string, max_echoes + 1> area_names;  ///< [1..25], 16 bytes each; [0] unused

  // The echo open on the echo screen.
  int open_slot = 0;
  int open_area_number = 0;
  std::string open_area_name;  ///< without trailing blanks
};

/// Every screen of the editor, as the run loop knows them.
enum class Next {
  main_menu,
  bbs_name_entry,
  config_path_entry,
  new_file_screen,
  existing_file_screen,
  echo_menu,
  save_dialog,
  file_name_dialog,
  add_echo,
  echo_chooser,
  echo_screen,
  add_origin_lines,
  view_origin_lines,
  edit_origin_line,
  delete_origin_line,
  zap_echo,
  renumber_echo,
  farewell,
};

/// The whole run: start-up, the screens, and the farewell or the error exit.
/// Returns the exit status.
int run_editor(Editor& e);

// Start-up, settings and the ways out.
void start_up(Editor& e);            ///< clears, reads KEST.CTL, key set-up
void table_clearing(Editor& e);
void settings_write(Editor& e);
void farewell(Editor& e);            ///< draws the farewell screen
int error_exit(Editor& e, const Failure& f);  ///< draws the message; returns the exit status

// Main menu, settings screens, opening and saving.
Next main_menu(Editor& e);
Next bbs_name_entry(Editor& e);
Next config_path_entry(Editor& e);
Next new_file_screen(Editor& e);
Next existing_file_screen(Editor& e);
Next echo_menu(Editor& e);
Next save_dialog(Editor& e);
Next file_name_dialog(Editor& e);
/// Sets area_names[slot] from the area record `area_number` of config.bbs;
/// leaves it unchanged when config.bbs holds no such record.
void area_name_lookup(Editor& e, int area_number, int slot);

// Echoes and their origin lines.
Next add_echo(Editor& e);
Next echo_chooser(Editor& e);
Next echo_screen(Editor& e);
Next add_origin_lines(Editor& e);
Next view_origin_lines(Editor& e);
Next edit_origin_line(Editor& e);
Next delete_origin_line(Editor& e);
Next zap_echo(Editor& e);
Next renumber_echo(Editor& e);
/// The three-character number field of adding and renumbering; 0 when
/// nothing usable was typed.
int area_number_entry(Editor& e);
/// Takes origin lines for `slot` from line `first_line` on; sets the slot's
/// origin count to the last line kept.
void origin_line_entry(Editor& e, int slot, int area_number, int first_line);
