/*
 * Checks the screen layer by calling its functions on a Screen in memory and reading back cells,
 * cursor, window and colour. Many tests start from marked_screen, whose filling shows a stray
 * write as well as a missing one. The line printers are checked through tables of texts with
 * expected columns and colour masks, and windows, wrapping and scrolling through traced prints.
 * The last tests combine the layouts and printers and pass the finished grid to expect_screen
 * under a name.
 */
#include "editor/console/screen.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/screens/screen_dump.h"

namespace {

// A screen whose every cell is 'x' in 7 on 4, so that any cell a operation
// touches, or must not touch, stands out.
Screen marked_screen() {
  // Only the cells are marked. Window, cursor and colour keep their defaults (rows 1-25, row 1
  // column 1, 7 on 0), so a test that needs others sets them itself.
  Screen s;
  for (auto& row : s.cells) {
    for (Cell& cell : row) cell = Cell{'x', 7, 4};
  }
  return s;
}

// Compares character and both colours, so a cell rewritten as 'x' in another colour counts as
// touched.
bool row_is_marked(const Screen& s, int row) {
  for (const Cell& cell : s.cells[row - 1]) {
    if (!(cell == Cell{'x', 7, 4})) return false;
  }
  return true;
}

bool row_is_blank_in(const Screen& s, int row, int fg, int bg) {
  for (const Cell& cell : s.cells[row - 1]) {
    // The casts are needed because a brace list does not accept an int variable for a byte-sized
    // colour.
    if (!(cell == Cell{' ', static_cast<std::uint8_t>(fg), static_cast<std::uint8_t>(bg)})) {
      return false;
    }
  }
  return true;
}

// The colours of a row's cells from `column` on, as 'y' (14 on 0), 'c'
// (11 on 0) or '?' (anything else).
std::string highlight_mask(const Screen& s, int row, int column, std::size_t length) {
  // For "(N)ew" the result is "cyccc". Both colours must fit, so yellow on blue gives '?' and
  // fails the comparison. The caller keeps column - 1 + length within the row's 80 cells.
  std::string mask;
  for (std::size_t i = 0; i < length; ++i) {
    const Cell& cell = s.cells[row - 1][column - 1 + i];
    if (cell.fg == colour::yellow && cell.bg == colour::black) {
      mask += 'y';
    } else if (cell.fg == colour::light_cyan && cell.bg == colour::black) {
      mask += 'c';
    } else {
      mask += '?';
    }
  }
  return mask;
}

}  // namespace

// ---- Line printers ---------------------------------------------------------

enum class Printer { menu, letter, hotkey };

// The mask needs one letter per character of the text, and the text must not be empty, because the
// test reads the mask's last letter.
struct HighlightCase {
  Printer printer;
  std::string text;
  int column;        ///< where the first character must stand
  std::string mask;  ///< per character: y yellow, c light cyan
  friend void PrintTo(const HighlightCase& c, std::ostream* os) {
    *os << (c.printer == Printer::menu     ? "menu_line "
            : c.printer == Printer::letter ? "letter_line "
                                           : "hotkey_line ")
        << ::testing::PrintToString(c.text);
  }
};

class HighlightingPrinters : public testing::TestWithParam<HighlightCase> {};

TEST_P(HighlightingPrinters, PlaceAndColourEveryCharacter) {
  const HighlightCase& c = GetParam();
  Screen s = marked_screen();
  set_window(s, 2, 23);
  set_colour(s, colour::bright_white, colour::blue);  // replaced by the printer
  const int row = 7;
  switch (c.printer) {
    case Printer::menu: menu_line(s, c.text, row); break;
    case Printer::letter: letter_line(s, c.text, row); break;
    case Printer::hotkey: hotkey_line(s, c.text, row); break;
  }
  // An ASSERT, since the colour mask means nothing if the text stands in another place.
  ASSERT_EQ(row_text(s, row).substr(c.column - 1, c.text.size()), c.text);
  EXPECT_EQ(highlight_mask(s, row, c.column, c.text.size()), c.mask);
  // Nothing before or after the text is touched, and no line end follows.
  for (int col = 1; col < c.column; ++col) EXPECT_EQ(s.cells[row - 1][col - 1].ch, 'x');
  // Starts at the first column after the text: for "(N)ew File" at column 35 that is 35 + 10 = 45.
  for (int col = c.column + static_cast<int>(c.text.size()); col <= 80; ++col) {
    EXPECT_EQ(s.cells[row - 1][col - 1].ch, 'x') << "column " << col;
  }
  EXPECT_EQ(current_row(s), row);
  // Holds because no text in the table reaches column 80, where the cursor would wrap to the next
  // row.
  EXPECT_EQ(current_column(s), c.column + static_cast<int>(c.text.size()));
  // The colour of the last character stays in force.
  EXPECT_EQ(s.fg, c.mask.back() == 'y' ? colour::yellow : colour::light_cyan);
  EXPECT_EQ(s.bg, colour::black);
}

// The menu column is half the spare width rounded down: "(E)xisting file" has 15 characters, (80 -
// 15) / 2 = 32.5, so 32. "(Pg Up)" separates the two kinds of highlighting: the letter printers
// colour only the P, the hotkey printer all five characters inside. In "((x)" the second "("
// follows a "(" but stays light cyan, since parentheses themselves are never yellow.
INSTANTIATE_TEST_SUITE_P(
    Cases, HighlightingPrinters,
    testing::Values(HighlightCase{Printer::menu, "(N)ew File", 35, "cycccccccc"},
                    HighlightCase{Printer::menu, "(E)xisting file", 32, "cyccccccccccccc"},
                    HighlightCase{Printer::menu, "(Pg Up)", 36, "cyccccc"},
                    HighlightCase{Printer::letter, "(Pg Up)", 1, "cyccccc"},
                    HighlightCase{Printer::hotkey, "(Pg Up)", 1, "cyyyyyc"},
                    HighlightCase{Printer::letter, "()", 1, "cc"},
                    HighlightCase{Printer::hotkey, "()", 1, "cc"},
                    HighlightCase{Printer::menu, "()", 39, "cc"},
                    HighlightCase{Printer::letter, "((x)", 1, "ccyc"},
                    HighlightCase{Printer::hotkey, "((x)", 1, "ccyc"},
                    // The first character is never highlighted, whatever it is.
                    HighlightCase{Printer::letter, "Y(e)s", 1, "ccycc"},
                    // Echo chooser entry with an area name holding a word in parentheses.
                    HighlightCase{Printer::letter, "(C) - Net (Local)", 1, "cycccccccccyccccc"},
                    // Origin page entry with a number in parentheses.
                    HighlightCase{Printer::hotkey, "(A) - Call (555) 1", 1, "cyccccccccccyyyccc"},
                    // An unclosed parenthesis makes the rest of the line yellow.
                    HighlightCase{Printer::hotkey, "(B) - Open (to end", 1, "cyccccccccccyyyyyy"},
                    HighlightCase{Printer::letter, "(B) - Open (to end", 1, "cyccccccccccyccccc"},
                    HighlightCase{Printer::hotkey, "Press (Y)es or (Q)uit.", 1,
                                  "cccccccyccccccccyccccc"},
                    // A text that ends on a highlighted character leaves yellow in force.
                    HighlightCase{Printer::letter, "Go (Y", 1, "ccccy"},
                    HighlightCase{Printer::hotkey, "Go (Yes", 1, "ccccyyy"}));

TEST(HighlightingPrinters, LongPromptHighlightsWholeSpans) {
  Screen s;
  // The text has 79 characters, so from column 1 it ends one column short of the wrap and stays on
  // row 5.
  const std::string text =
      "Is this ok? Press (Y)es, (N)o or (D)on't save (Warning, all data will be lost).";
  hotkey_line(s, text, 5);
  std::string expected(text.size(), 'c');
  // Searching for the letter together with its "(" finds the bracketed one; adding 1 steps from
  // the parenthesis to the letter.
  for (char key : {'Y', 'N', 'D'}) expected[text.find(std::string("(") + key) + 1] = 'y';
  const std::string warning = "Warning, all data will be lost";
  // The comma and the blanks inside the parentheses are yellow too, so the whole phrase is
  // replaced in the mask.
  expected.replace(text.find(warning), warning.size(), warning.size(), 'y');
  EXPECT_EQ(highlight_mask(s, 5, 1, text.size()), expected);
  // The final "." stands after the closing parenthesis, so the last colour set is light cyan.
  EXPECT_EQ(s.fg, colour::light_cyan);
}

struct CentredCase {
  std::size_t length;
  int column;
  friend void PrintTo(const CentredCase& c, std::ostream* os) { *os << c.length << " characters"; }
};

class CentredLine : public testing::TestWithParam<CentredCase> {};

TEST_P(CentredLine, StartsAtHalfTheSpareColumnsRoundedDown) {
  const CentredCase& c = GetParam();
  Screen s = marked_screen();
  set_window(s, 1, 23);
  set_colour(s, colour::light_magenta, colour::black);
  const std::string text(c.length, 'O');
  centred_line(s, text, 6);
  // The three parts add up to 80 cells. For length 7 at column 36 they are 35 marks, 7 letters and
  // 38 marks, which also proves that the line end blanks nothing.
  EXPECT_EQ(row_text(s, 6), std::string(c.column - 1, 'x') + text +
                                std::string(80 - (c.column - 1) - c.length, 'x'));
  EXPECT_EQ(s.cells[5][c.column - 1].fg, colour::light_magenta);
  EXPECT_EQ(s.fg, colour::light_magenta);
  // centred_line ends its line, unlike the highlighting printers, so the cursor is at the start of
  // the row below.
  EXPECT_EQ(current_row(s), 7);
  EXPECT_EQ(current_column(s), 1);
}

// Odd lengths show the rounding: 7 gives 36.5, so 36, and 77 gives 1.5, so 1. Lengths 77 and 78
// both start at column 1.
INSTANTIATE_TEST_SUITE_P(Cases, CentredLine,
                         testing::Values(CentredCase{7, 36}, CentredCase{15, 32},
                                         CentredCase{19, 30}, CentredCase{1, 39},
                                         CentredCase{76, 2}, CentredCase{77, 1},
                                         CentredCase{78, 1}));

TEST(CentredLine, KeepsTheCurrentColourForEveryCharacter) {
  Screen s;
  set_colour(s, colour::yellow, colour::black);
  centred_line(s, "VELTRAN 1.21 (QBBS)", 3);
  // 19 characters start at column 30, which is offset 29, and end at column 48. The parentheses
  // get no highlighting here, because centred_line prints in one colour.
  EXPECT_EQ(row_text(s, 3).substr(29, 19), "VELTRAN 1.21 (QBBS)");
  for (int col = 30; col < 49; ++col) EXPECT_EQ(s.cells[2][col - 1].fg, colour::yellow);
}

// An empty text prints nothing: what a printer leaves is the cursor's place
// and the colour in force.  The centred line places it at column 40 and then
// ends the line, the menu line only places the cursor at column 40 and keeps
// the colour, the letter and hotkey lines stand at column 1 in light cyan.
struct EmptyTextCase {
  const char* name;
  // The line printers share this signature, so one test body can call them through the pointer.
  void (*printer)(Screen&, std::string_view, int);
  int row_after;  ///< printed on row 5
  int column_after;
  int fg_after, bg_after;
  friend void PrintTo(const EmptyTextCase& c, std::ostream* os) { *os << c.name; }
};

class EmptyTexts : public testing::TestWithParam<EmptyTextCase> {};

TEST_P(EmptyTexts, PrintNothingAndLeaveTheCursorAndColour) {
  const EmptyTextCase& c = GetParam();
  Screen s = marked_screen();
  set_window(s, 1, 23);
  set_colour(s, colour::bright_white, colour::blue);
  c.printer(s, "", 5);
  EXPECT_TRUE(row_is_marked(s, 5));
  EXPECT_EQ(current_row(s), c.row_after);
  EXPECT_EQ(current_column(s), c.column_after);
  EXPECT_EQ(s.fg, c.fg_after);
  EXPECT_EQ(s.bg, c.bg_after);
}

// menu_line sets a colour only for each character it prints, so with no characters the 15 on 1
// survives. letter_line and hotkey_line set light cyan before their loop and change the colour
// even for an empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmptyTexts,
    testing::Values(
        EmptyTextCase{"centred_line", centred_line, 6, 1, colour::bright_white, colour::blue},
        EmptyTextCase{"menu_line", menu_line, 5, 40, colour::bright_white, colour::blue},
        EmptyTextCase{"letter_line", letter_line, 5, 1, colour::light_cyan, colour::black},
        EmptyTextCase{"hotkey_line", hotkey_line, 5, 1, colour::light_cyan, colour::black}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(HighlightingPrinters, PlainPrintAfterwardsIsLightCyan) {
  Screen s;
  hotkey_line(s, "(Q)uit", 4);
  print(s, "ok");
  // "(Q)uit" fills columns 1 to 6, so "ok" stands in columns 7 and 8, indexes 6 and 7 of row 4.
  EXPECT_EQ(s.cells[3][6].fg, colour::light_cyan);
  EXPECT_EQ(s.cells[3][7].fg, colour::light_cyan);
}

// ---- Windows, clearing and scrolling ---------------------------------------

struct WindowCase {
  // Both rows belong to the window, so equal values mean a window of one row.
  int top, bottom;
  friend void PrintTo(const WindowCase& w, std::ostream* os) {
    *os << "rows " << w.top << " to " << w.bottom;
  }
};

class ClearWindow : public testing::TestWithParam<WindowCase> {};

TEST_P(ClearWindow, BlanksOnlyTheWindowsRows) {
  const WindowCase& w = GetParam();
  Screen s = marked_screen();
  set_window(s, w.top, w.bottom);
  set_colour(s, colour::yellow, colour::blue);
  // Puts the cursor away from the window's start, so that the checks at the end prove clear_window
  // moved it.
  place_cursor(s, w.bottom, 33);
  clear_window(s);
  for (int r = 1; r <= 25; ++r) {
    if (r >= w.top && r <= w.bottom) {
      EXPECT_TRUE(row_is_blank_in(s, r, colour::yellow, colour::blue)) << "row " << r;
    } else {
      EXPECT_TRUE(row_is_marked(s, r)) << "row " << r;
    }
  }
  EXPECT_EQ(current_row(s), w.top);
  EXPECT_EQ(current_column(s), 1);
}

// The one-row windows at 1 and 25 test the grid's first and last rows, where an index wrong by one
// would show.
INSTANTIATE_TEST_SUITE_P(Cases, ClearWindow,
                         testing::Values(WindowCase{1, 23}, WindowCase{1, 1}, WindowCase{2, 23},
                                         WindowCase{25, 25}));

TEST(Layouts, TitleBarAndWorkAreaNeverTouchEachOther) {
  Screen s = marked_screen();
  title_bar(s);
  EXPECT_TRUE(row_is_blank_in(s, 1, colour::yellow, colour::blue));
  for (int r = 2; r <= 25; ++r) EXPECT_TRUE(row_is_marked(s, r)) << "row " << r;
  EXPECT_EQ(current_row(s), 1);
  EXPECT_EQ(current_column(s), 1);

  // A second marked screen is needed: on the first, row 1 is already blank, so a work area that
  // wrote there would be harder to tell apart.
  Screen t = marked_screen();
  work_area(t);
  EXPECT_TRUE(row_is_marked(t, 1));
  for (int r = 2; r <= 23; ++r) {
    EXPECT_TRUE(row_is_blank_in(t, r, colour::light_cyan, colour::black)) << "row " << r;
  }
  EXPECT_TRUE(row_is_marked(t, 24));
  EXPECT_TRUE(row_is_marked(t, 25));
  EXPECT_EQ(current_row(t), 2);
  EXPECT_EQ(current_column(t), 1);
  EXPECT_EQ(t.fg, colour::light_cyan);
}

TEST(Layouts, FullWindowClearsRows1To23InItsColour) {
  Screen s = marked_screen();
  full_window(s, colour::yellow, colour::black);
  for (int r = 1; r <= 23; ++r) {
    EXPECT_TRUE(row_is_blank_in(s, r, colour::yellow, colour::black)) << "row " << r;
  }
  EXPECT_TRUE(row_is_marked(s, 24));
  EXPECT_TRUE(row_is_marked(s, 25));
  // The window stays in force after the layout, so later prints scroll at row 23 and leave rows 24
  // and 25 alone.
  EXPECT_EQ(s.top, 1);
  EXPECT_EQ(s.bottom, 23);
}

TEST(Layouts, TitleBarTakesTheNewFileColours) {
  Screen s;
  title_bar(s, colour::bright_white, colour::blue);
  EXPECT_TRUE(row_is_blank_in(s, 1, colour::bright_white, colour::blue));
}

TEST(Printing, LineEndMovesToColumn1OfTheNextRow) {
  Screen s;
  set_window(s, 2, 23);
  place_cursor(s, 4, 10);
  print_line(s, "abc");
  EXPECT_EQ(row_text(s, 4).substr(9, 3), "abc");
  EXPECT_EQ(current_row(s), 5);
  EXPECT_EQ(current_column(s), 1);
  // Shows that a following print goes on from column 1: two characters take columns 1 and 2 and
  // leave the cursor at 3.
  print(s, "de");
  EXPECT_EQ(current_row(s), 5);
  EXPECT_EQ(current_column(s), 3);
}

TEST(Printing, LineEndOnTheBottomRowScrollsOnlyTheWindow) {
  Screen s = marked_screen();
  set_window(s, 2, 23);
  set_colour(s, colour::light_cyan, colour::black);
  clear_window(s);
  // The window has 22 rows and gets 22 lines. The first 21 line ends only move down; the one after
  // "row 23" scrolls, so row r then holds "row r+1" and row 23 is blank.
  for (int r = 2; r <= 23; ++r) print_line(s, "row " + std::to_string(r));
  // The line end after "row 23" scrolled once: row 2's text is gone.
  EXPECT_TRUE(row_is_marked(s, 1));
  EXPECT_TRUE(row_is_marked(s, 24));
  EXPECT_TRUE(row_is_marked(s, 25));
  for (int r = 2; r <= 22; ++r) {
    std::string expected = "row " + std::to_string(r + 1);
    EXPECT_EQ(row_text(s, r), expected + std::string(80 - expected.size(), ' ')) << r;
  }
  EXPECT_TRUE(row_is_blank_in(s, 23, colour::light_cyan, colour::black));
  EXPECT_EQ(current_row(s), 23);
  EXPECT_EQ(current_column(s), 1);
}

TEST(Printing, ScrolledInRowIsBlankInTheCurrentColour) {
  Screen s = marked_screen();
  // In a window of one row nothing can move up, so scrolling just blanks that row. "bar"
  // disappears and the cursor stays on row 1.
  set_window(s, 1, 1);
  set_colour(s, colour::bright_white, colour::blue);
  print_line(s, "bar");
  EXPECT_TRUE(row_is_blank_in(s, 1, colour::bright_white, colour::blue));
  EXPECT_TRUE(row_is_marked(s, 2));
  EXPECT_EQ(current_row(s), 1);
}

TEST(Printing, PastColumn80WrapsToTheNextRow) {
  Screen s;
  set_window(s, 2, 23);
  place_cursor(s, 5, 78);
  // a, b and c take columns 78 to 80, and writing column 80 moves the cursor to row 6. d and e
  // follow there, leaving it at column 3.
  print(s, "abcde");
  EXPECT_EQ(row_text(s, 5).substr(77), "abc");
  EXPECT_EQ(row_text(s, 6).substr(0, 2), "de");
  EXPECT_EQ(current_row(s), 6);
  EXPECT_EQ(current_column(s), 3);
}

TEST(Printing, WritingColumn80OnTheBottomRowScrollsAtOnce) {
  Screen s = marked_screen();
  set_window(s, 2, 23);
  clear_window(s);
  place_cursor(s, 23, 1);
  // The 80th character triggers the scroll itself, without a line end, so the full row ends up on
  // row 22. Text meant to stay on the window's bottom row must therefore stop at column 79.
  print(s, std::string(80, 'z'));
  EXPECT_EQ(row_text(s, 22), std::string(80, 'z'));
  EXPECT_EQ(row_text(s, 23), std::string(80, ' '));
  EXPECT_TRUE(row_is_marked(s, 1));
  EXPECT_TRUE(row_is_marked(s, 24));
  EXPECT_EQ(current_row(s), 23);
  EXPECT_EQ(current_column(s), 1);
}

TEST(Printing, ControlBytesAreCellsNotCommands) {
  Screen s;
  place_cursor(s, 3, 5);
  // Seven bytes make seven cells, so the cursor goes from column 5 to 12. A carriage return or
  // backspace that acted as a command would move it elsewhere.
  print(s, std::string("a\r\n\b\x1b\x07z", 7));
  EXPECT_EQ(row_text(s, 3).substr(4, 7), std::string("a\r\n\b\x1b\x07z", 7));
  EXPECT_EQ(current_column(s), 12);
}

TEST(Printing, CursorStaysInsideTheWindow) {
  Screen s = marked_screen();
  set_window(s, 2, 23);
  // Both values are clamped: row 1 lies above the window and becomes 2, and column 90 becomes 80.
  place_cursor(s, 1, 90);
  EXPECT_EQ(current_row(s), 2);
  EXPECT_EQ(current_column(s), 80);
  place_cursor(s, 25, 0);
  EXPECT_EQ(current_row(s), 23);
  EXPECT_EQ(current_column(s), 1);
  // The requested row 25 became 23, so this lands inside the window and rows 24 and 25 keep their
  // marks.
  print(s, "q");
  EXPECT_TRUE(row_is_marked(s, 24));
  EXPECT_TRUE(row_is_marked(s, 25));
}

// ---- Whole screens ---------------------------------------------------------

// The main menu's layout: heading in 14 on 0, the Options pair and option
// lines in the colours the printers leave.
TEST(ConsoleScreens, FullWindowWithCentredAndMenuLines) {
  Screen s;
  full_window(s, colour::yellow, colour::black);
  centred_line(s, "VELTRAN 1.21 (QBBS)", 2);
  // Comes after the heading, which takes its yellow from full_window. centred_line sets no colour,
  // so without this call "Options" and its underline would be yellow too.
  set_colour(s, colour::light_cyan, colour::black);
  centred_line(s, "Options", 6);
  centred_line(s, "-------", 7);
  menu_line(s, "(N)ew File", 9);
  menu_line(s, "(E)xisting file", 10);
  menu_line(s, "(Q)uit", 11);
  expect_screen(s, "console_full_window");
}

// A title bar with a value in 15 on 1, and a work area with a prompt, a
// field typed on a bar, its guide line and a letter line.
TEST(ConsoleScreens, TitleBarOverWorkArea) {
  Screen s;
  title_bar(s);
  print(s, "Echo ");
  set_colour(s, colour::bright_white, colour::blue);
  print(s, "12");
  set_colour(s, colour::yellow, colour::blue);
  print(s, " - options");
  // Moves the window from row 1 to rows 2-23. Until then place_cursor would keep every row at 1,
  // and the prompt would overwrite the title bar.
  work_area(s);
  place_cursor(s, 3, 1);
  print(s, "File name: ");
  set_colour(s, colour::bright_white, colour::blue);
  // "File name: " fills columns 1 to 11, so this 12-cell bar covers columns 12 to 23, and the
  // guide line below it starts at column 12 as well.
  print(s, std::string(12, ' '));
  set_colour(s, colour::light_cyan, colour::black);
  place_cursor(s, 4, 12);
  print(s, std::string(12, '-'));
  set_colour(s, colour::yellow, colour::blue);
  place_cursor(s, 3, 12);
  // Covers 8 of the bar's 12 cells; the last four keep the blanks printed in 15 on 1.
  print(s, "SETS.CTL");
  // Needs no colour call first, as the printer replaces the 14 on 1 left from the field.
  letter_line(s, "(A) - Net (Local) mail", 6);
  hotkey_line(s, "Press (Pg Up) or (Q)uit back to last menu.", 8);
  expect_screen(s, "console_title_bar_work_area");
}

// The work area scrolled by many line ends: the bar stays, rows 24 and 25
// stay empty, and a blinking message shows its colour in the legend.
TEST(ConsoleScreens, ScrolledWorkAreaKeepsTheBar) {
  Screen s;
  title_bar(s, colour::bright_white, colour::blue);
  print(s, "New file");
  work_area(s);
  for (int i = 1; i <= 30; ++i) print_line(s, "Line " + std::to_string(i));
  // The sum is 12 + 16 = 28, within the 0 to 31 that set_colour allows for a foreground.
  set_colour(s, colour::light_red + colour::blink, colour::black);
  print(s, "\x10 Failed \x11 \xB0\xB1\xB2");
  expect_screen(s, "console_scrolled");
}
