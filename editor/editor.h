#pragma once
// The origin set editor: its program-wide state and its screens.  Each screen
// is a function that draws, waits for keys and returns the screen that comes
// next; run_editor loops over them, so the stack never grows however long
// the session.

#include <string>
#include <vector>

#include "editor/console/console.h"
#include "editor/console/field_editor.h"
#include "editor/echo_set.h"
#include "editor/set_copy.h"
#include "editor/settings_file.h"
#include "platform/process/failure.h"

/// The editor's whole state, one instance for the run.
struct Editor {
  Console console;
  Settings settings;  ///< as KEST.CTL holds them; "New" on both until set
  /// The open set's name, the settings file's until one is typed; the error
  /// exit reads it.
  std::string current_file_name = settings_file_name;
  EchoSet echoes;    ///< the open set
  SetCopy set_copy;  ///< the open set's rescue copy, current before every key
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
/// Returns the exit status.
int run_editor(Editor& e);

/// Clears the screen, reads KEST.CTL into the settings and sets up the key
/// names; the failures of reading a text file.
void start_up(Editor& e);

// The ways out.  The error exit and an ending on request first keep the set
// as a rescue copy when `set_open`.
void farewell(Editor& e);  ///< draws the farewell screen
/// Draws the message; returns the exit status.
int error_exit(Editor& e, const Failure& f, bool set_open);
/// A signal asked the editor to end (EndRequested): the screen stays as it
/// is.  Returns the status of a program ended by that signal.
int end_on_request(Editor& e, int signal, bool set_open);

// The screens, each in the file named after it.
Next main_menu(Editor& e);
/// Stores the BBS name; writes KEST.CTL unless the config path is still
/// "New", when the first run goes on to the config path entry.
Next bbs_name_entry(Editor& e);
Next config_path_entry(Editor& e);
Next new_file_screen(Editor& e);
Next existing_file_screen(Editor& e);
Next echo_menu(Editor& e);
/// Saves the open set under the current file name, or drops it (D).
Next save_dialog(Editor& e);
Next file_name_dialog(Editor& e);
/// Adds an echo to the open set; an echo left without origin lines is not
/// kept.
Next add_echo(Editor& e);
Next echo_chooser(Editor& e);
// The screens below work on the open echo; with none open they hand on to
// the echo chooser.
Next echo_screen(Editor& e);
Next add_origin_lines(Editor& e);
Next view_origin_lines(Editor& e);
Next edit_origin_line(Editor& e);
/// Deleting the only line of an echo deletes the echo itself, unless it is
/// the only echo of the set.
Next delete_origin_line(Editor& e);
Next zap_echo(Editor& e);
/// Gives the open echo another area number, and with it the area name that
/// config.bbs holds for it.
Next renumber_echo(Editor& e);
