/*
 * Runs field_editor on an in-memory console with scripted keys and checks both its result and what
 * it leaves behind: unread keys, cells, cursor and last_key. field_console plays the caller's part
 * by preparing the screen and the key queue, and the parameterised test then checks one FieldCase
 * per run. These consoles have no terminal, so a script that runs out makes read_key throw
 * KeysExhausted instead of blocking.
 */
#include "editor/console/field_editor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/screens/key_script.h"
#include "tests/support/screens/screen_dump.h"

namespace {

// Both count from 1, so column 13 is index 12 in a row's text. Row 3 lies inside the work area's
// window, rows 2-23.
constexpr int field_row = 3, field_column = 13;

// A work area with the cursor at the field start and the initial text
// printed there in 15 on 1, then the typing colour 14 on 1 set, as a caller
// does before starting the field editor.
Console field_console(const std::string& initial, std::string_view script) {
  Console c;
  key_set_up(c);
  // Must come before the cursor and colour calls: it moves the cursor to row 2, column 1 and sets
  // 11 on 0.
  work_area(c.screen);
  place_cursor(c.screen, field_row, field_column);
  set_colour(c.screen, colour::bright_white, colour::blue);
  print(c.screen, initial);
  place_cursor(c.screen, field_row, field_column);
  set_colour(c.screen, colour::yellow, colour::blue);
  c.pending = keys(script);
  return c;
}

}  // namespace

struct FieldCase {
  std::string name;
  std::string initial;
  int maximum_length;
  std::string script;
  std::string result;
  std::string left_over;  ///< the keys the field editor did not read, as a script
  std::string shown;      ///< the field's cells after the input, from the field start
  // After typing this is 13 plus the result's length, as 13 + 8 = 21 for "sets.Ctl"; with nothing
  // typed or erased it stays 13, even behind an initial text.
  int cursor_column;
  friend void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }
};

class FieldEditor : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldEditor, ReturnsTheTextAsTypedAndShowsIt) {
  const FieldCase& f = GetParam();
  Console c = field_console(f.initial, f.script);
  // A marker: key_wait would overwrite it, so it survives only if the field editor leaves last_key
  // alone.
  c.last_key = "Q";
  EXPECT_EQ(field_editor(c, f.initial, f.maximum_length), f.result);
  EXPECT_EQ(c.pending, keys(f.left_over));
  EXPECT_EQ(row_text(c.screen, field_row).substr(field_column - 1, f.shown.size()), f.shown);
  EXPECT_EQ(current_row(c.screen), field_row);
  EXPECT_EQ(current_column(c.screen), f.cursor_column);
  EXPECT_EQ(c.last_key, "Q");
  // The field editor never prints outside its field's row.
  for (int r = 1; r <= 25; ++r) {
    if (r == field_row) continue;
    EXPECT_EQ(row_text(c.screen, r), std::string(80, ' ')) << "row " << r;
  }
}

// The maximum counts bytes, so an extended key needs two places. With 3 places, "1234{Enter}"
// fills the field at 3; the 4 is read, ends the input and is lost, and Enter stays queued. With 4
// places, "a{AltX}" takes three, {AltZ} no longer fits and is skipped, and b takes the last place.
// Backspace and the ignored keys do not end a full field. The names become part of the test names,
// so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldEditor,
    testing::Values(
        FieldCase{"EnterFirstOnEmpty", "", 12, "{Enter}x", "", "x", "  ", 13},
        FieldCase{"EnterFirstKeepsInitialText", "Kest BBS", 60, "{Enter}", "Kest BBS", "",
                  "Kest BBS ", 13},
        FieldCase{"TypedAfterInitialText", "Kest", 60, " one{Enter}", "Kest one", "", "Kest one ",
                  21},
        FieldCase{"LowerCaseKept", "", 12, "sets.Ctl{Enter}", "sets.Ctl", "", "sets.Ctl ", 21},
        FieldCase{"FullFieldExtraKeyIsLost", "", 3, "1234{Enter}", "123", "{Enter}", "123 ", 16},
        FieldCase{"FullInitialTextEndsOnFirstKey", "abc", 3, "x{Enter}", "abc", "{Enter}", "abc ",
                  13},
        FieldCase{"LettersInANumberField", "", 3, "1a.{Enter}", "1a.", "", "1a. ", 16},
        FieldCase{"BackspaceIntoInitialText", "Kest BBS", 60, "{Bs}{Bs}{Bs}X{Enter}", "Kest X", "",
                  "Kest X   ", 19},
        FieldCase{"BackspaceErasesAllThenTypes", "AB", 60, "{Bs}{Bs}{Bs}{Bs}cd{Enter}", "cd", "",
                  "cd  ", 15},
        FieldCase{"BackspaceLeavesCursorOnFreedCell", "", 12, "abc{Bs}{Enter}", "ab", "", "ab  ",
                  15},
        FieldCase{"BackspaceOnEmptyChangesNothing", "", 12, "{Bs}{Enter}", "", "", "  ", 13},
        FieldCase{"BackspaceInAFullField", "", 2, "ab{Bs}c{Enter}", "ac", "", "ac ", 15},
        FieldCase{"IgnoredKeys", "", 3,
                  "{Esc}{Tab}{ShiftTab}*{Up}{Down}{Left}{Right}{Ins}{Del}{Home}{End}{PgUp}"
                  "{PgDn}{F1}{F2}{F3}{F4}{F5}{F6}{F7}{F8}{F9}{F10}a{Enter}",
                  "a", "", "a  ", 14},
        FieldCase{"IgnoredKeysNeverEndAFullField", "", 2, "ab{Esc}*{Left}{F5}{Enter}x", "ab", "x",
                  "ab ", 15},
        // Extended keys other than the ignored ones are typed: NUL and the
        // scan code, shown as a blank and the scan code's glyph.
        FieldCase{"ExtendedKeysAreTypedText", "", 12, "{AltX}{F10}{AltF1}q{Enter}",
                  std::string("\0-\0hq", 5), "", std::string("\0-\0hq ", 6), 18},
        FieldCase{"ExtendedKeyNeedsTwoPlaces", "", 3, "a{AltX}b{AltZ}c{Enter}",
                  std::string("a\0-", 3), "{AltZ}c{Enter}", std::string("a\0- ", 4), 16},
        FieldCase{"ExtendedKeyInTheLastPlaceIsIgnored", "", 4, "a{AltX}{AltZ}b{Enter}",
                  std::string("a\0-b", 4), "", std::string("a\0-b ", 5), 17},
        FieldCase{"BackspaceTakesAnExtendedKeyCharacterByCharacter", "", 12,
                  "{AltX}{Bs}z{Bs}{Bs}y{Enter}", "y", "", "y  ", 14},
        FieldCase{"NulLfAndCtrlZNeverAdded", "", 2, "a{Nul}{x0a}{CtrlZ}b{Nul}{CtrlZ}{Enter}", "ab",
                  "", "ab ", 15},
        FieldCase{"ArrowsKeepTextAndCursor", "Kest", 60, "{Left}{Home}{End}{Del}{Ins}{Enter}",
                  "Kest", "", "Kest ", 13}),
    [](const testing::TestParamInfo<FieldCase>& test) { return test.param.name; });

TEST(FieldEditor, OtherControlCharactersAndPcBytesAreTyped) {
  Console c = field_console("", "{x01}{x1f}{x7f}\xE9{Enter}");
  EXPECT_EQ(field_editor(c, "", 12), "\x01\x1f\x7f\xE9");
  EXPECT_EQ(row_text(c.screen, field_row).substr(field_column - 1, 4), "\x01\x1f\x7f\xE9");
}

// Two backspaces cut "Kest" to "Ke"; z then lands in column 15 and column 16 stays freed. As cells
// are indexed from 0, these are field_column + 1 and field_column + 2.
TEST(FieldEditor, TypedTextAndFreedCellsTakeTheCurrentColour) {
  Console c = field_console("Kest", "{Bs}{Bs}z{Enter}");
  EXPECT_EQ(field_editor(c, "Kest", 60), "Kez");
  const auto& row = c.screen.cells[field_row - 1];
  // "Ke" was printed by the caller in 15 on 1; "z" and the freed blank after
  // it are the field editor's, in 14 on 1.
  EXPECT_EQ(row[field_column - 1].fg, colour::bright_white);
  EXPECT_EQ(row[field_column].fg, colour::bright_white);
  EXPECT_EQ(row[field_column + 1], (Cell{'z', colour::yellow, colour::blue}));
  EXPECT_EQ(row[field_column + 2], (Cell{' ', colour::yellow, colour::blue}));
  // Column 17, just past the initial text, still has the work area's 11 on 0, so nothing was
  // repainted there.
  EXPECT_EQ(row[field_column + 3], (Cell{' ', colour::light_cyan, colour::black}));
}

TEST(FieldEditor, SixtyCharacterFieldFromColumn1) {
  const std::string name(60, 'N');
  Console c;
  work_area(c.screen);
  place_cursor(c.screen, 5, 1);
  print(c.screen, name);
  place_cursor(c.screen, 5, 1);
  // {Bs} frees place 60, "!" fills it again, and "?" meets a full field and is lost while ending
  // the input. Enter therefore stays queued.
  c.pending = keys("{Bs}!?{Enter}");
  EXPECT_EQ(field_editor(c, name, 60), std::string(59, 'N') + "!");
  EXPECT_EQ(row_text(c.screen, 5), std::string(59, 'N') + "!" + std::string(20, ' '));
  EXPECT_EQ(c.pending, keys("{Enter}"));
}

TEST(FieldEditor, EndsTheScriptWithoutEnter) {
  // Three characters leave room in a field of 12, so the field editor asks for a fourth key and
  // the exception passes through it.
  Console c = field_console("", "abc");
  EXPECT_THROW(field_editor(c, "", 12), KeysExhausted);
}
