#pragma once
// A PC screen as a terminal shows it when there is no room for the screen
// itself: its glyphs as plain lines, without colours or cursor movement.

#include <cstdint>
#include <string>

#include "platform/terminal/grid.h"

/// True when the locale (set by terminal_open) speaks UTF-8, so that the
/// terminal can show every PC glyph.
bool utf8_locale();

/// The glyph a terminal shows for the PC byte: its CP437 glyph, or outside a
/// UTF-8 locale "?" for every glyph that ASCII lacks.  Never a control
/// character, so no byte of the data can act on the terminal.
char32_t shown_glyph(std::uint8_t byte, bool utf8);

/// The rows of the grid that hold text, from the first to the last, each
/// as its glyphs (in UTF-8 where the locale speaks it) with the blanks at
/// its end dropped and a line end after it.
std::string plain_text(const Grid& grid);
