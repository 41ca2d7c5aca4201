#pragma once
// A PC screen as a terminal shows it when there is no room for the screen
// itself: its glyphs as plain lines, without colours or cursor movement.

#include <string>

#include "platform/terminal/grid.h"

/// The rows of the grid that hold text, from the first to the last, each
/// as its glyphs (shown_glyph, in UTF-8 where the locale speaks it) with
/// the blanks at its end dropped and a line end after it.
std::string plain_text(const Grid& grid);
