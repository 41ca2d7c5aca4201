// The config path entry: the folder of the BBS's config.bbs, where the area
// names come from.

#include "editor/editor.h"
#include "editor/setting_entry.h"
#include "platform/dos/dos_name.h"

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
  e.settings.config_file_name = dos::name_in_folder(*path, "config.bbs");
  e.settings.config_named_by = {};  // typed here: the running user's own
  show_now(e.console);              // the screen is seen while a slow disk writes
  settings_write(e.settings);
  return Next::main_menu;
}
