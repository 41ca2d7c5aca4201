#pragma once
// The three-character area number field that adding and renumbering an
// echo share, and the message both show for a number the set already has.

#include "editor/editor.h"

/// Draws "Echo Area Number : " on row 3 with its guide line, runs the field
/// editor at row 3, column 20 and returns the number typed, rounded to a
/// whole number; 0 when nothing usable was typed.
int area_number_entry(Editor& e);

/// The message for an area number the set already has; returns after any key.
void board_exists_message(Editor& e);
