#pragma once
// The editor's screen layer: a 25 x 80 grid of cells with a text window, a
// cursor and a current colour, the layouts `full window`, `title bar` and
// `work area`, and the four line printers.  All of it changes memory only;
// the terminal backend shows the grid when the editor waits for a key.

#include <string>
#include <string_view>

#include "platform/terminal/grid.h"

/// PC text palette numbers used by the editor.
namespace colour {
inline constexpr int black = 0;
inline constexpr int blue = 1;
inline constexpr int light_cyan = 11;
inline constexpr int light_red = 12;
inline constexpr int light_magenta = 13;
inline constexpr int yellow = 14;
inline constexpr int bright_white = 15;
inline constexpr int blink = 16;  ///< added to a foreground
}  // namespace colour

struct Screen {
  Grid cells;
  int top = 1, bottom = 25;  ///< the text window, whole rows 1-25
  int row = 1, column = 1;   ///< the cursor, 1-based
  int fg = 7, bg = 0;        ///< the current colour
};

// Screen layer.  Rows and columns count from 1.
void set_colour(Screen& s, int fg, int bg);
void set_window(Screen& s, int top, int bottom);
/// Blanks every cell of the window's rows in the current colour; cursor to
/// the window's top row, column 1.
void clear_window(Screen& s);
void place_cursor(Screen& s, int row, int column);
/// Prints at the cursor in the current colour, without a line end.
void print(Screen& s, std::string_view text);
/// Prints, then ends the line: cursor to column 1 of the next row, or, on the
/// window's bottom row, the window scrolls up by one.
void print_line(Screen& s, std::string_view text = {});
int current_row(const Screen& s);
int current_column(const Screen& s);

// Layouts.
/// Window rows 1-23, colour fg on bg, cleared.
void full_window(Screen& s, int fg, int bg);
/// Window row 1 alone, colour fg on bg (14 on 1, or 15 on 1), cleared.
void title_bar(Screen& s, int fg = colour::yellow, int bg = colour::blue);
/// Window rows 2-23, colour 11 on 0, cleared.
void work_area(Screen& s);
/// Prints a value inside a title bar's caption (a file name, an area number,
/// an area name) in 15 on 1, then returns to the caption's 14 on 1.
void print_value(Screen& s, std::string_view value);
/// The title bar in 14 on 1 showing `caption` with `value` after it.
void title_with_value(Screen& s, std::string_view caption, std::string_view value);

// Line printers.
/// At column floor((80 - length) / 2) in the current colour; ends the line.
void centred_line(Screen& s, std::string_view text, int row);
/// Centred like centred_line, letter highlighting; no line end.
void menu_line(Screen& s, std::string_view text, int row);
/// From column 1 in letter highlighting (the character after each "(" yellow).
void letter_line(Screen& s, std::string_view text, int row);
/// From column 1 in span highlighting (everything inside "(" ... ")" yellow).
void hotkey_line(Screen& s, std::string_view text, int row);

// Numbers as the screens write them.
/// The number as the PC writes it into a sentence: a blank, then the digits
/// (" 12", " -5").
std::string number_text(int number);
/// The number right-justified in three columns, as in the origin set file.
std::string three_columns(int number);
