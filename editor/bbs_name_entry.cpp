// The BBS name entry: the name offered in front of every origin line.

#include "editor/editor.h"
#include "editor/setting_entry.h"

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
  e.settings.bbs_name = *typed;
  // On the first run both settings are written together, once the config
  // path has been confirmed too.
  if (e.settings.config_file_name == "New") return Next::config_path_entry;
  show_now(e.console);  // the screen is seen while a slow disk writes
  settings_write(e.settings);
  return Next::main_menu;
}
