#include "editor/console/screen.h"

#include <algorithm>
#include <cstdio>

// ---- Screen layer ----------------------------------------------------------

namespace {

// The window's rows move up by one; its bottom row becomes blank in the
// current colour.  Rows outside the window stay as they are.
void scroll_window(Screen& s) {
  for (int r = s.top; r < s.bottom; ++r) s.cells[r - 1] = s.cells[r];
  for (Cell& cell : s.cells[s.bottom - 1]) {
    cell = Cell{' ', static_cast<std::uint8_t>(s.fg), static_cast<std::uint8_t>(s.bg)};
  }
}

// Cursor to column 1 of the next row, or scroll on the window's bottom row.
void next_line(Screen& s) {
  s.column = 1;
  if (s.row >= s.bottom) {
    scroll_window(s);
    s.row = s.bottom;
  } else {
    ++s.row;
  }
}

void put_char(Screen& s, unsigned char ch) {
  s.cells[s.row - 1][s.column - 1] =
      Cell{ch, static_cast<std::uint8_t>(s.fg), static_cast<std::uint8_t>(s.bg)};
  // As on a PC console, the cursor wraps as soon as column 80 is written.
  if (s.column >= screen_columns) {
    next_line(s);
  } else {
    ++s.column;
  }
}

}  // namespace

void set_colour(Screen& s, int fg, int bg) {
  s.fg = std::clamp(fg, 0, 31);
  s.bg = std::clamp(bg, 0, 7);
}

void set_window(Screen& s, int top, int bottom) {
  top = std::clamp(top, 1, screen_rows);
  bottom = std::clamp(bottom, top, screen_rows);
  s.top = top;
  s.bottom = bottom;
  s.row = top;
  s.column = 1;
}

void clear_window(Screen& s) {
  auto& first = s.cells[s.top - 1];
  first.fill(Cell{' ', static_cast<std::uint8_t>(s.fg), static_cast<std::uint8_t>(s.bg)});
  for (int r = s.top + 1; r <= s.bottom; ++r) s.cells[r - 1] = first;
  s.row = s.top;
  s.column = 1;
}

// The cursor never leaves the window, so printing can never change a row
// outside it.
void place_cursor(Screen& s, int row, int column) {
  s.row = std::clamp(row, s.top, s.bottom);
  s.column = std::clamp(column, 1, screen_columns);
}

// Every byte is written as a character cell, control bytes included, as a
// direct write to video memory does; only a line end moves to the next row.
void print(Screen& s, std::string_view text) {
  for (char ch : text) put_char(s, static_cast<unsigned char>(ch));
}

void print_line(Screen& s, std::string_view text) {
  print(s, text);
  next_line(s);
}

int current_row(const Screen& s) { return s.row; }
int current_column(const Screen& s) { return s.column; }

// ---- Layouts ---------------------------------------------------------------

void full_window(Screen& s, int fg, int bg) {
  set_window(s, 1, 23);
  set_colour(s, fg, bg);
  clear_window(s);
}

void title_bar(Screen& s, int fg, int bg) {
  set_window(s, 1, 1);
  set_colour(s, fg, bg);
  clear_window(s);
}

void work_area(Screen& s) {
  set_window(s, 2, 23);
  set_colour(s, colour::light_cyan, colour::black);
  clear_window(s);
}

void print_value(Screen& s, std::string_view value) {
  set_colour(s, colour::bright_white, colour::blue);
  print(s, value);
  set_colour(s, colour::yellow, colour::blue);
}

void title_with_value(Screen& s, std::string_view caption, std::string_view value) {
  title_bar(s);
  print(s, caption);
  print_value(s, value);
}

// ---- Line printers ---------------------------------------------------------

namespace {

// floor((80 - length) / 2), kept at column 1 or more for a text longer than
// the program's own (at most 78 characters).
int centred_column(std::string_view text) {
  if (text.size() >= 78) return 1;
  return (80 - static_cast<int>(text.size())) / 2;
}

// Only the character right after each "(" is yellow.
void print_letter_highlighted(Screen& s, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    bool yellow = ch != '(' && ch != ')' && i > 0 && text[i - 1] == '(';
    set_colour(s, yellow ? colour::yellow : colour::light_cyan, colour::black);
    print(s, text.substr(i, 1));
  }
}

// Everything between a "(" and the next ")" is yellow; an unclosed "(" makes
// the rest of the line yellow.
void print_span_highlighted(Screen& s, std::string_view text) {
  bool inside = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    bool yellow = false;
    if (ch == '(') {
      inside = true;
    } else if (ch == ')') {
      inside = false;
    } else {
      yellow = inside;
    }
    set_colour(s, yellow ? colour::yellow : colour::light_cyan, colour::black);
    print(s, text.substr(i, 1));
  }
}

}  // namespace

void centred_line(Screen& s, std::string_view text, int row) {
  place_cursor(s, row, centred_column(text));
  print_line(s, text);
}

void menu_line(Screen& s, std::string_view text, int row) {
  place_cursor(s, row, centred_column(text));
  print_letter_highlighted(s, text);
}

void letter_line(Screen& s, std::string_view text, int row) {
  place_cursor(s, row, 1);
  set_colour(s, colour::light_cyan, colour::black);
  print_letter_highlighted(s, text);
}

void hotkey_line(Screen& s, std::string_view text, int row) {
  place_cursor(s, row, 1);
  set_colour(s, colour::light_cyan, colour::black);
  print_span_highlighted(s, text);
}

// ---- Numbers ---------------------------------------------------------------

std::string number_text(int number) { return " " + std::to_string(number); }

std::string three_columns(int number) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%3d", number);
  return buffer;
}
