#pragma once
// Taking one setting, as the BBS name entry and the config path entry do:
// an explanation, a 60-character bar, then "You entered - " with the text
// and "Is this ok?".

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "editor/editor.h"

/// Shows the explanation, a line each, and the guide line of dashes under it;
/// takes the setting exactly as typed on the bar at `bar_row`, just above the
/// dashes; then shows it back after "You entered - ", with one more blank on
/// the bar after it when `blank_after` is set (the path's confirmation), and
/// asks whether it is ok: N starts the screen again.  Returns the setting, or
/// nothing after A.
std::optional<std::string> confirmed_setting(Editor& e,
                                             std::initializer_list<std::string_view> explanation,
                                             int bar_row, bool blank_after);
