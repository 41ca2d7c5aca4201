#pragma once
// The origin set editor: its program-wide state and its screens.  Each screen
// is a function that draws, waits for keys and returns the screen that comes
// next; run_editor loops over them, so the stack never grows however long
// the session.
//
// Where things are: the open set in echo_set, the lettered page in pager,
// the steps that several screens share in their own headers
// (file_name_field, area_number_entry, origin_line_entry), and each screen,
// or small group of screens, in the file named below.

#include <string>
#include <string_view>
#include <vector>

#include "editor/console/console.h"
#include "editor/console/field_editor.h"
#include "editor/echo_set.h"
#include "platform/files/failure.h"

/// The settings file, opened by its lower-case name: DOS matches names
/// regardless of case, so an existing KEST.CTL is found and replaced in place.
inline constexpr const char* settings_file_name = "kest.ctl";

/// The editor's whole state, one instance for the run.
struct Editor {
  Console console;
  std::string bbs_name;          ///< KEST.CTL line 1; "New" until set
  std::string config_file_name;  ///< KEST.CTL line 2; "New" until set
  /// The open set's name, the settings file's until one is typed; the error
  /// exit reads it.
  std::string current_file_name = settings_file_name;
  EchoSet echoes;  ///< the open set
  /// Lines for standard error, written once the terminal has been given
  /// back (each after "veltran: "): the cause of an error exit, where the
  /// open set was kept.
  std::vector<std::string> last_words;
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
/// Returns the exit status.  (run.cpp)
int run_editor(Editor& e);

// settings_file.cpp: start-up, which reads the settings file, and the
// settings write.
void start_up(Editor& e);  ///< clears, reads KEST.CTL, key set-up
/// Reads KEST.CTL into the BBS name and the config file name, as start-up
/// does; the failures of reading a text file.
void settings_read(Editor& e);
void settings_write(Editor& e);

// endings.cpp: the ways out.  The error exit and an ending on request
// first keep the set as a rescue copy when `set_open` (see run.cpp).
void farewell(Editor& e);  ///< draws the farewell screen
/// Draws the message; returns the exit status.
int error_exit(Editor& e, const Failure& f, bool set_open);
/// A signal asked the editor to end (EndRequested): the screen stays as it
/// is.  Returns the status of a program ended by that signal.
int end_on_request(Editor& e, int signal, bool set_open);

// main_menu.cpp
Next main_menu(Editor& e);
// settings_screens.cpp
Next bbs_name_entry(Editor& e);
Next config_path_entry(Editor& e);
// new_file_screen.cpp
Next new_file_screen(Editor& e);
// existing_file_screen.cpp
Next existing_file_screen(Editor& e);
// area_name_lookup.cpp
/// Sets the area name of `slot` from the area record `area_number` of
/// config.bbs; leaves it unchanged when config.bbs holds no such record.
void area_name_lookup(Editor& e, int area_number, int slot);
/// The area name lookup of slots 1 to the echo count, as opening a set does
/// it; config.bbs is not opened for an empty set.
void area_name_lookups(Editor& e);

// echo_menu.cpp
Next echo_menu(Editor& e);
// save_dialog.cpp: the save dialog and its file name dialog.
Next save_dialog(Editor& e);
Next file_name_dialog(Editor& e);

// add_echo.cpp: adding an echo, and origin lines to the open echo.
Next add_echo(Editor& e);
Next add_origin_lines(Editor& e);
// echo_chooser.cpp
Next echo_chooser(Editor& e);
// echo_screen.cpp: the echo screen and the title bar of the echo screens.
Next echo_screen(Editor& e);
/// Title bar "Echo area # n. Name of Area is <name>." with the number and the
/// name as values.
void echo_title(Screen& s, int area_number, std::string_view area_name);
// origin_pages.cpp: the origin page and what is done from it.
Next view_origin_lines(Editor& e);
Next edit_origin_line(Editor& e);
Next delete_origin_line(Editor& e);
// zap_renumber.cpp
Next zap_echo(Editor& e);
Next renumber_echo(Editor& e);
