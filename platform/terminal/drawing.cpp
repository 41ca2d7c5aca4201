#include "platform/terminal/drawing.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/process/ending_signals.h"
#include "platform/terminal/line_drawing.h"
#include "platform/text/cp437.h"
#include "platform/text/pc_colours.h"

namespace {

// The PC colour map's numbers are curses' own.
static_assert(COLOR_BLACK == 0 && COLOR_RED == 1 && COLOR_GREEN == 2 && COLOR_YELLOW == 3 &&
              COLOR_BLUE == 4 && COLOR_MAGENTA == 5 && COLOR_CYAN == 6 && COLOR_WHITE == 7);

short pair_for(Terminal& t, short fg, short bg) {
  short& pair = t.pair_of[fg * 8 + bg];
  if (pair == 0 && t.next_pair < *curses.COLOR_PAIRS) {
    curses.init_pair(t.next_pair, fg, bg);
    pair = t.next_pair++;
  }
  return pair;
}

/// The attributes and colour pair that show a cell's colours.  Without
/// colours, bold and reverse video stand in for them (mono_look).
void cell_look(Terminal& t, const Cell& cell, attr_t& attr, short& pair) {
  const int fg = cell.fg & 15;
  attr = (cell.fg & 16) ? A_BLINK : A_NORMAL;
  pair = 0;
  if (!t.colours) {
    const MonoLook look = mono_look(fg, cell.bg);
    if (look.bold) attr |= A_BOLD;
    if (look.reverse) attr |= A_REVERSE;
    return;
  }
  auto colour = static_cast<short>(terminal_colour(fg));
  if (fg >= 8) {
    if (t.bright_colours) {
      colour = static_cast<short>(colour + 8);
    } else {
      attr |= A_BOLD;
    }
  }
  pair = pair_for(t, colour, static_cast<short>(terminal_colour(cell.bg)));
}

void draw_cell(Terminal& t, int r, int c, const Cell& cell) {
  attr_t attr;
  short pair;
  cell_look(t, cell, attr, pair);
  wchar_t glyph[2] = {static_cast<wchar_t>(shown_glyph(cell.ch, t.utf8)), L'\0'};
  if (!t.utf8) {
    // Lines and shades through the terminal's line-drawing set; curses
    // gives an ASCII likeness (-, |, +, #) where terminfo has none.
    if (char letter = line_drawing_letter(cell.ch)) {
      const chtype drawn = (*curses.acs_map)[static_cast<unsigned char>(letter)];
      glyph[0] = static_cast<wchar_t>(drawn & A_CHARTEXT);
      attr |= drawn & (A_ATTRIBUTES & ~A_COLOR);
    }
  }
  cchar_t cc;
  curses.setcchar(&cc, glyph, attr, pair, nullptr);
  curses.wmove(*curses.stdscr, r, c);
  curses.wadd_wch(*curses.stdscr, &cc);
}

/// The blank that most of the grid's blank cells are, into `background`,
/// and its colour pair, where curses can take it as a window's background:
/// it must have a colour pair and no other attribute, as curses adds the
/// background's attributes to every character drawn and its colour to one
/// without.  0 when there is none.
short background_blank(Terminal& t, const Grid& grid, int rows, Cell& background) {
  if (!t.colours) return 0;
  std::array<short, 2 * 32 * 8> count{};  // NUL or blank, foreground, background
  auto key = [](const Cell& cell) {
    return ((cell.ch == 0) * 32 + (cell.fg & 31)) * 8 + (cell.bg & 7);
  };
  int best = -1;
  for (int r = 0; r < rows; ++r)
    for (const Cell& cell : grid[r])
      if (cell.ch == ' ' || cell.ch == 0) {
        const int k = key(cell);
        if (best < 0 || ++count[k] > count[best]) best = k;
      }
  if (best < 0) return 0;
  background = Cell{static_cast<std::uint8_t>(best >= 32 * 8 ? 0 : ' '),
                    static_cast<std::uint8_t>(best / 8 % 32), static_cast<std::uint8_t>(best % 8)};
  attr_t attr;
  short pair;
  cell_look(t, background, attr, pair);
  return attr == A_NORMAL ? pair : 0;
}

/// The rows of the grid the terminal has room for: rows 24 and 25 are never
/// written by the editor, so a 24-row terminal shows the first 24.
int shown_rows() { return std::min(*curses.LINES, screen_rows); }

bool blank(const Cell& cell) { return (cell.ch == ' ' || cell.ch == 0) && (cell.bg & 7) == 0; }

/// What a terminal too small for the screen shows instead.
std::string size_message(const Terminal& t) {
  char text[120];
  int wide = t.window.cols > 0 ? t.window.cols : *curses.COLS;
  int high = t.window.rows > 0 ? t.window.rows : *curses.LINES;
  std::snprintf(text, sizeof text, "The editor needs 80 x 24; this terminal is %d x %d.", wide,
                high);
  return text;
}

void show_size_message(Terminal& t) {
  WINDOW* screen = *curses.stdscr;
  curses.werase(screen);
  curses.wattrset(screen, A_NORMAL);
  // Curses wraps the text at the terminal's width, so even a very narrow
  // terminal shows both sizes.
  curses.wmove(screen, 0, 0);
  curses.waddnstr(screen, size_message(t).c_str(), -1);
  curses.wrefresh(screen);
  size_environment_back(t);
}

}  // namespace

void size_environment_back(Terminal& t) {
  if (!t.size_for_start) return;
  restore_size_environment(*t.size_for_start);
  t.size_for_start.reset();
}

void prepare_leave_text(const Terminal& t, const Grid& grid, int row, int column) {
  int target = 1;  // 0-based terminal row for the prompt
  if (t.too_small) {
    int width = std::max(*curses.COLS, 1);
    target = (static_cast<int>(size_message(t).size()) + width - 1) / width;  // below its wrap
  } else {
    int last_used = shown_rows() - 1;
    while (last_used >= 0 && std::all_of(grid[last_used].begin(), grid[last_used].end(), blank))
      --last_used;
    int cursor_row = std::clamp(row, 1, shown_rows()) - 1;
    target = std::max(last_used + 1, column <= 1 ? cursor_row : cursor_row + 1);
  }
  std::string text = t.mouse ? std::string(mouse_reporting_off) + t.reset_text : t.reset_text;
  const int last_line = *curses.LINES - 1;
  if (!t.cup_text.empty()) {
    const char* move = curses.tiparm(t.cup_text.c_str(), std::min(target, last_line), 0);
    if (move != nullptr) text += move;
  }
  if (target > last_line) text += "\r\n";
  set_give_back_text(text);
}

void present(Terminal& t, const Grid& grid, int row, int column) {
  if (*curses.LINES < 24 || *curses.COLS < screen_columns) {
    t.too_small = true;
    t.shown_valid = false;
    prepare_leave_text(t, grid, row, column);
    show_size_message(t);
    return;
  }
  if (t.too_small) {
    // Keys still waiting were typed while only the size message showed:
    // typed blind, none of them may act.
    tcflush(STDIN_FILENO, TCIFLUSH);
    t.decoder = KeyDecoder{};
  }
  const int rows = shown_rows();
  const bool whole = t.too_small || !t.shown_valid;
  // The whole screen anew: cleared in the look of most of its blanks (where
  // curses can take that as the background), so that only the other cells
  // are drawn one by one, and a terminal that clears in the current colours
  // is sent only those.
  Cell background;
  const short background_pair = whole ? background_blank(t, grid, rows, background) : 0;
  const bool coloured = background_pair != 0;
  if (whole) {
    t.too_small = false;
    if (coloured) {
      // The pair in the attributes alone, as curses marks the blanks of a
      // screen it clears in a colour: the cells it clears are then the ones
      // wanted, and it sends none of them again.
      cchar_t cc{};
      cc.attr = COLOR_PAIR(background_pair);
      cc.chars[0] = L' ';
      curses.wbkgrndset(*curses.stdscr, &cc);
    }
    curses.wclear(*curses.stdscr);  // the terminal's screen too, whatever it shows now
  }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < screen_columns; ++c) {
      const Cell& cell = grid[r][c];
      if (whole ? !coloured || cell != background : cell != t.shown[r][c])
        draw_cell(t, r, c, cell);
    }
  t.shown = grid;
  t.shown_valid = true;
  curses.wmove(*curses.stdscr, std::clamp(row, 1, rows) - 1,
               std::clamp(column, 1, screen_columns) - 1);
  // Ready before the screen goes out: a signal may end the program the
  // moment it is visible.
  prepare_leave_text(t, grid, row, column);
  curses.wrefresh(*curses.stdscr);
  size_environment_back(t);
  if (coloured) {
    // Back to the plain background, which the size message and every later
    // change take for granted.
    cchar_t plain;
    curses.setcchar(&plain, L" ", A_NORMAL, 0, nullptr);
    curses.wbkgrndset(*curses.stdscr, &plain);
  }
}
