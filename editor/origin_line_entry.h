#pragma once
// Taking origin lines: the origin line entry that adding an echo and adding
// origin lines run, and its single-line steps, which editing a line runs
// too.

#include <string>

#include "editor/editor.h"

/// Takes origin lines for `slot` from line `first_line` on, under the title
/// bar of the slot's echo; sets the slot's origin count to the last line
/// kept.
void origin_line_entry(Editor& e, int slot, int first_line);

/// One typed origin line and the answer to "Is this ok?".
struct TypedLine {
  std::string text;  ///< as typed, at most 60 characters
  char answer;       ///< 'Y', 'N' or 'A'
};

/// Draws "Now creating origin line # n.", offers the BBS name, runs the field
/// editor and asks for the confirmation.  Stores nothing.
TypedLine type_origin_line(Editor& e, int line_number);
