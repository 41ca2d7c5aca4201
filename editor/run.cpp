#include "editor/editor.h"

namespace {

Next show(Editor& e, Next next) {
  switch (next) {
    case Next::main_menu: return main_menu(e);
    case Next::bbs_name_entry: return bbs_name_entry(e);
    case Next::config_path_entry: return config_path_entry(e);
    case Next::new_file_screen: return new_file_screen(e);
    case Next::existing_file_screen: return existing_file_screen(e);
    case Next::echo_menu: return echo_menu(e);
    case Next::save_dialog: return save_dialog(e);
    case Next::file_name_dialog: return file_name_dialog(e);
    case Next::add_echo: return add_echo(e);
    case Next::echo_chooser: return echo_chooser(e);
    case Next::echo_screen: return echo_screen(e);
    case Next::add_origin_lines: return add_origin_lines(e);
    case Next::view_origin_lines: return view_origin_lines(e);
    case Next::edit_origin_line: return edit_origin_line(e);
    case Next::delete_origin_line: return delete_origin_line(e);
    case Next::zap_echo: return zap_echo(e);
    case Next::renumber_echo: return renumber_echo(e);
    case Next::farewell: break;
  }
  return Next::farewell;
}

/// Whether a set is open while `screen` shows: from the echo menu, which
/// opening or creating a set leads to, until the save dialog saves the set
/// or drops it and goes back to the main menu.  A failure while a set is
/// being opened keeps nothing, one while it is being saved keeps it.
bool holds_open_set(Next screen) {
  switch (screen) {
    case Next::main_menu:
    case Next::bbs_name_entry:
    case Next::config_path_entry:
    case Next::new_file_screen:
    case Next::existing_file_screen:
    case Next::farewell: return false;
    case Next::echo_menu:
    case Next::save_dialog:
    case Next::file_name_dialog:
    case Next::add_echo:
    case Next::echo_chooser:
    case Next::echo_screen:
    case Next::add_origin_lines:
    case Next::view_origin_lines:
    case Next::edit_origin_line:
    case Next::delete_origin_line:
    case Next::zap_echo:
    case Next::renumber_echo: return true;
  }
  return false;
}

}  // namespace

int run_editor(Editor& e) {
  // Outside the try: the screen that was showing when the run ended tells
  // whether a set was open.
  Next next = Next::main_menu;
  try {
    start_up(e);
    while (next != Next::farewell) next = show(e, next);
    farewell(e);
    return 0;
  } catch (const Failure& f) {
    return error_exit(e, f, holds_open_set(next));
  } catch (const EndRequested& request) {
    return end_on_request(e, request.signal, holds_open_set(next));
  }
}
