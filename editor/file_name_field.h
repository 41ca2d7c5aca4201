#pragma once
// The file-name field that the new file screen, the existing file screen and
// the file name dialog share; a name it gives is refused as a set's name by
// refused_file_name (settings_file.h).

#include <string>

#include "editor/editor.h"

/// Draws "File name - " on row 3 with its 12-blank bar and its guide line on
/// row 4, runs the field editor at row 3, column 13 and returns the typed
/// name without trailing blanks and upper-cased.  Leaves the colour 11 on 0.
std::string file_name_field(Editor& e);
