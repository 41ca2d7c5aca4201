// A click is the key the screen offers where it lands, on screens drawn by
// the real printers.

#include "editor/console/mouse.h"

#include <gtest/gtest.h>

#include "editor/console/screen.h"

namespace {

// One 80-column screen holding every kind of row the click rules tell apart. The rows are fixed
// here because the tests below name cells by number: a changed text, row or colour moves the
// expected columns.
Screen drawn() {
  Screen s;
  full_window(s, colour::light_cyan, colour::black);
  menu_line(s, "(N)ew File", 5);  // columns 35-44
  letter_line(s, "(A) - Games (Doors)", 7);
  letter_line(s, "(B) - Ham (X) radio", 8);
  hotkey_line(s, "Press (Y)es, (N)o or (D)on't save (Warning, all lost).", 10);
  hotkey_line(s, "Do you really wish to delete this echo (Y/N)?", 12);
  hotkey_line(s, "Press (D)elete to delete the echo", 13);
  hotkey_line(s, "Press (A-J) to pick echo to edit, (Pg Up) or (Pg Dn) to move", 14);
  // Yellow on blue stands for typed field text. Its "(" is not light cyan on black, so the row has
  // no mark and a click on "T" gives nothing.
  set_colour(s, colour::yellow, colour::blue);
  place_cursor(s, 16, 1);
  print(s, "(T)yped into a field");
  // Here the parentheses are yellow too, not only the letter between them, so "(H)" is no mark
  // either.
  set_colour(s, colour::yellow, colour::black);
  centred_line(s, "HEADING (H)", 18);
  return s;
}

// A click at a 1-based screen position, as in MouseReport, and the key expected from it; an empty
// key means none.
struct Click {
  int row, column;
  KeyText key;
};

// Row 10 offers three keys, so column 30, on plain text, gives nothing, while row 13 offers one
// and column 30 gives "D". Rows 0 and 26 and column 200 must be refused before the grid is
// indexed.
TEST(Mouse, AClickIsTheKeyOfWhatItLandsOn) {
  const Screen s = drawn();
  const KeyText pg_up = pc_key_names().pg_up, pg_dn = pc_key_names().pg_dn;
  const Click clicks[] =
      {
          {5, 35, "N"},    {5, 36, "N"},    {5, 44, "N"},
          {5, 34, ""},     {5, 45, ""},  // the menu entry
          {7, 2, "A"},     {7, 10, "A"},    {7, 14, "A"},
          {7, 19, "A"},    {7, 20, ""},  // an entry, its text
          {8, 2, "B"},     {8, 8, "B"},     {8, 12, "B"},
          {8, 16, "B"},  // an entry: its text is its key
          {10, 8, "Y"},    {10, 10, "Y"},   {10, 12, ""},
          {10, 14, "N"},   {10, 17, "N"},   {10, 22, "D"},
          {10, 26, "D"},   {10, 1, ""},     {10, 40, ""},
          {10, 30, ""},    {12, 41, "Y"},   {12, 43, "N"},
          {12, 42, ""},    {12, 5, ""},  // (Y/N)
          {13, 1, "D"},    {13, 30, "D"},   {13, 34, ""},
          {14, 8, "A"},    {14, 10, "J"},   {14, 37, pg_up},
          {14, 40, pg_up}, {14, 47, pg_dn}, {14, 20, ""},
          {16, 2, ""},     {18, 35, ""},    {18, 45, ""},
          {18, 40, ""},    {20, 1, ""},     {0, 1, ""},
          {26, 1, ""},     {5, 200, ""},
      };
  for (const Click& c : clicks) {
    EXPECT_EQ(key_of_mouse(s.cells, {MouseReport::click, c.row, c.column}), c.key)
        << "row " << c.row << ", column " << c.column;
  }
}

// The wheel's own position does not matter: the marks are on row 14, the reports come from rows 1
// and 3. Once full_window has cleared them, both directions give nothing.
TEST(Mouse, TheWheelPagesWhereTheScreenOffersIt) {
  Screen s = drawn();
  EXPECT_EQ(key_of_mouse(s.cells, {MouseReport::wheel_up, 1, 1}), pc_key_names().pg_up);
  EXPECT_EQ(key_of_mouse(s.cells, {MouseReport::wheel_down, 3, 70}), pc_key_names().pg_dn);
  full_window(s, colour::light_cyan, colour::black);
  menu_line(s, "(N)ew File", 5);
  EXPECT_EQ(key_of_mouse(s.cells, {MouseReport::wheel_up, 5, 36}), "");
  EXPECT_EQ(key_of_mouse(s.cells, {MouseReport::wheel_down, 5, 36}), "");
}

}  // namespace
