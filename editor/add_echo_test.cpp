// Adding an echo: its area number, the checks on it, then its origin lines.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "editor/editor.h"
#include "tests/support/screens/editor_fixture.h"

using editor_test::echo_entry;
using editor_test::echo_table;
using editor_test::EditorFixture;

namespace {

// A BBS with a name and a config.bbs of three areas.
struct AddEchoTest : ::testing::Test {
  EditorFixture f;
  AddEchoTest() {
    // Record n describes area n, so areas 1, 2 and 3 are Local Chat, Net Mail and Sysop Only; the
    // tests below count on this order.
    write_file("config.bbs", config_bbs({"Local Chat", "Net Mail", "Sysop Only"}));
    f.e.settings.bbs_name = "The Bay BBS - ";
    f.e.settings.config_file_name = "config.bbs";
    f.open_set(echo_table({}), "SETS.CTL");
  }
  // Slots count from 1, like the echo count; append_echo keeps 0 for a set that takes no more.
  const EchoEntry& slot(int n) const { return f.e.echoes.table.slots[n]; }
};

// The script stops before Enter, so add_echo is still waiting for a key and show gives nullopt
// instead of a Next. Tests that look at a screen halfway through work this way.
TEST_F(AddEchoTest, NumberEntryScreen) {
  EXPECT_EQ(f.show(add_echo, "12"), std::nullopt);
  expect_screen(f.screen(), "add_echo_number_entry");
  EXPECT_EQ(f.e.echoes.table.echo_count, 1);  // raised while the echo is being added
}

TEST_F(AddEchoTest, BbsNameQuestion) {
  EXPECT_EQ(f.show(add_echo, "2{Enter}"), std::nullopt);
  expect_screen(f.screen(), "add_echo_bbs_name_question");
}

TEST_F(AddEchoTest, ConfirmationAfterTypingBehindTheBbsName) {
  EXPECT_EQ(f.show(add_echo, "2{Enter}YNet (Fido) 1:2/3{Enter}"), std::nullopt);
  expect_screen(f.screen(), "add_echo_line_confirmation");
}

TEST_F(AddEchoTest, AnyMoreQuestion) {
  EXPECT_EQ(f.show(add_echo, "2{Enter}Nfirst line{Enter}Y"), std::nullopt);
  expect_screen(f.screen(), "add_echo_any_more");
}

TEST_F(AddEchoTest, SecondLineKeepsTheTitleAndCountsOn) {
  EXPECT_EQ(f.show(add_echo, "2{Enter}Nfirst{Enter}YY"), std::nullopt);
  EXPECT_EQ(f.text(1), "Echo area # 2. Name of Area is Net Mail        .");
  EXPECT_EQ(f.text(3), "Now creating origin line #  2.");
  EXPECT_EQ(f.text(5), "The Bay BBS -");
}

// The keys for area 3 are Y to put the BBS name in front of "one", Y to confirm, Y for another
// line, N to leave the name out of "two", Y to confirm and N to finish.
TEST_F(AddEchoTest, AddsTheEchoWithItsLines) {
  ASSERT_EQ(f.show(add_echo, "3{Enter}Yone{Enter}YYNtwo{Enter}YN"), Next::echo_menu);
  ASSERT_EQ(f.e.echoes.table.echo_count, 1);
  EXPECT_EQ(slot(1).area_number, 3);
  EXPECT_EQ(slot(1).origin_count, 2);
  EXPECT_EQ(slot(1).origin_lines[1], fixed_text("The Bay BBS - one", 60));
  EXPECT_EQ(slot(1).origin_lines[2], fixed_text("two", 60));
  EXPECT_EQ(f.e.echoes.area_names[1], "Sysop Only      ");
}

// What the three characters typed into the number field come to: the number
// read from their start, rounded half to even; 0 and numbers above 200 are
// asked for again (the script then types 7).
struct NumberCase {
  const char* typed;  ///< ends the field with Enter unless it is 3 characters + 1
  // A 7 here also marks a number that is refused at first, so a case whose own text reads as 7
  // would wrongly get a second entry in the script.
  int stored;
  friend void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.typed));
  }
};

class AreaNumberText : public AddEchoTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(AreaNumberText, IsReadFromTheStartOfTheText) {
  const NumberCase& c = GetParam();
  // With "1234" the fourth character itself ends the full field and is dropped, giving 123. An
  // Enter after it would be one key too many and go to the next question.
  std::string script = std::string(c.typed) + (std::string(c.typed).size() > 3 ? "" : "{Enter}");
  if (c.stored == 7) script += "7{Enter}";
  script += "Nline{Enter}YN";
  ASSERT_EQ(f.show(add_echo, script), Next::echo_menu) << c.typed;
  ASSERT_EQ(f.e.echoes.table.echo_count, 1) << c.typed;
  EXPECT_EQ(slot(1).area_number, c.stored) << c.typed;
  // Keys left over would mean that the field was asked fewer times than the script expects, such
  // as 201 being taken at once with the 7 still to come.
  EXPECT_TRUE(f.e.console.pending.empty()) << c.typed;
}

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, while .5 and -.4 come to 0 and
// are asked again. 9E9 is held at 32767 and fails the upper bound. -5 passes because only 0 and
// numbers above 200 are turned away.
INSTANTIATE_TEST_SUITE_P(
    Cases, AreaNumberText,
    ::testing::Values(NumberCase{"200", 200}, NumberCase{"201", 7}, NumberCase{"999", 7},
                      NumberCase{"-5", -5}, NumberCase{"1.5", 2}, NumberCase{"2.5", 2},
                      NumberCase{"3.5", 4}, NumberCase{".5", 7}, NumberCase{"0.4", 7},
                      NumberCase{"0.6", 1}, NumberCase{"1E2", 100}, NumberCase{"2e1", 20},
                      NumberCase{"12A", 12}, NumberCase{"5E", 5}, NumberCase{" 9", 9},
                      NumberCase{"+12", 12}, NumberCase{"", 7}, NumberCase{"ABC", 7},
                      NumberCase{"-", 7}, NumberCase{".", 7}, NumberCase{"0", 7},
                      NumberCase{"9E9", 7}, NumberCase{"-.4", 7}, NumberCase{"1234", 123},
                      NumberCase{"A12", 7}));

TEST_F(AddEchoTest, NegativeNumberIsSavedInThreeColumns) {
  ASSERT_EQ(f.show(add_echo, "-5{Enter}Nx{Enter}YN"), Next::echo_menu);
  EXPECT_EQ(origin_set_bytes(f.e.echoes.table),
            "  1\r\n -5\r\n  1\r\n" + fixed_text("x", 60) + "\r\n");
  EXPECT_EQ(f.e.echoes.area_names[1], std::string(16, ' '));  // no area record for -5
}

// The new slot is appended before the number is known, so the search covers only the slots before
// it and the duplicate has to take the slot away again.
TEST_F(AddEchoTest, NumberTheSetHasBringsTheMessage) {
  f.open_set(echo_table({echo_entry(2, {"a"})}), "SETS.CTL", {"Net Mail"});
  EXPECT_EQ(f.show(add_echo, "2{Enter}"), std::nullopt);
  expect_screen(f.screen(), "add_echo_board_exists");
  f.e.echoes.table.echo_count = 1;  // the unfinished run above left it raised
  // The x is the key that dismisses the message; the count then returns to 1 and the echo already
  // there keeps its line.
  ASSERT_EQ(f.show(add_echo, "2{Enter}x"), Next::echo_menu);
  EXPECT_EQ(f.e.echoes.table.echo_count, 1);
  EXPECT_EQ(slot(1).origin_count, 1);
}

// A file from disk may hold an area above 200: the duplicate check comes
// before the upper bound, so it is reported, not asked again.
TEST_F(AddEchoTest, DuplicateAboveTwoHundredFromAFile) {
  f.origin_set_file("BIG.CTL", echo_table({echo_entry(250, {"a"})}));
  load_origin_set("BIG.CTL", NumberMode::editor, f.e.echoes.table);
  ASSERT_EQ(f.show(add_echo, "250{Enter}"), std::nullopt);
  EXPECT_EQ(f.text(2), "That board already exists. You may edit it, but not add it to the list.");
  f.e.echoes.table.echo_count = 1;  // the unfinished run above left it raised
  EXPECT_EQ(f.show(add_echo, "250{Enter} "), Next::echo_menu);
  EXPECT_EQ(f.e.echoes.table.echo_count, 1);
}

// The name of area 3 is looked up before the first line is entered, so dropping the echo has to
// blank the name in slot 1 as well as lower the count.
TEST_F(AddEchoTest, AbandonedFirstLineAddsNoEcho) {
  ASSERT_EQ(f.show(add_echo, "3{Enter}Nx{Enter}A"), Next::echo_menu);
  EXPECT_EQ(f.e.echoes.table.echo_count, 0);
  EXPECT_EQ(f.e.echoes.area_names[1], std::string(16, ' '));
}

// A at the confirmation gives up only the line being entered; one confirmed line is enough for the
// echo to stay.
TEST_F(AddEchoTest, AbandonKeepsTheLinesBefore) {
  ASSERT_EQ(f.show(add_echo, "3{Enter}Nkept{Enter}YYNdropped{Enter}A"), Next::echo_menu);
  EXPECT_EQ(slot(1).origin_count, 1);
  EXPECT_EQ(slot(1).origin_lines[1], fixed_text("kept", 60));
}

TEST_F(AddEchoTest, NoAtTheConfirmationAsksForTheSameLineAgain) {
  ASSERT_EQ(f.show(add_echo, "1{Enter}Nwrong{Enter}N"), std::nullopt);
  EXPECT_EQ(f.text(1), "Echo area # 1. Name of Area is Local Chat      .");
  EXPECT_EQ(f.text(3), "Now creating origin line #  1.");
  EXPECT_EQ(f.text(5), "The Bay BBS -");
  EXPECT_EQ(f.text(8), "Is it ok to use the BBS name on this? Press (Y)es or (N)o.");
  f.e.echoes.table.echo_count = 0;  // the unfinished run above left it raised
  ASSERT_EQ(f.show(add_echo, "1{Enter}Nwrong{Enter}NNright{Enter}YN"), Next::echo_menu);
  EXPECT_EQ(slot(1).origin_count, 1);
  EXPECT_EQ(slot(1).origin_lines[1], fixed_text("right", 60));
}

// The BBS name is ordinary text in the field: three backspaces take its final " - ", and "! "
// follows directly after "BBS".
TEST_F(AddEchoTest, BackspaceEatsIntoTheBbsName) {
  ASSERT_EQ(f.show(add_echo, "1{Enter}Y{Bs}{Bs}{Bs}! {Enter}YN"), Next::echo_menu);
  EXPECT_EQ(slot(1).origin_lines[1], fixed_text("The Bay BBS! ", 60));
}

TEST_F(AddEchoTest, EmptyLineIsAnOriginLine) {
  f.e.settings.bbs_name = "";
  ASSERT_EQ(f.show(add_echo, "1{Enter}Y{Enter}YN"), Next::echo_menu);
  // Lines are counted by confirmation and not by content, so a line of 60 blanks keeps the echo in
  // the set.
  EXPECT_EQ(slot(1).origin_count, 1);
  EXPECT_EQ(slot(1).origin_lines[1], std::string(60, ' '));
}

TEST_F(AddEchoTest, SixtyCharacterBbsNameFillsTheLine) {
  f.e.settings.bbs_name = std::string(59, '=') + "!";
  // The field is full before anything is typed, so x ends it without Enter and is not stored. The
  // name's closing "!" would show if the last column had been overwritten.
  ASSERT_EQ(f.show(add_echo, "1{Enter}YxYN"), Next::echo_menu);
  EXPECT_EQ(slot(1).origin_lines[1], f.e.settings.bbs_name);
}

TEST_F(AddEchoTest, ThirtyFifthLineEndsTheEntry) {
  std::string script = "1{Enter}";
  for (int line = 1; line <= 35; ++line) {
    script += "Nline " + std::to_string(line) + "{Enter}Y";
    if (line < 35) script += "Y";
  }
  ASSERT_EQ(f.show(add_echo, script), Next::echo_menu);
  EXPECT_EQ(slot(1).origin_count, 35);
  EXPECT_EQ(slot(1).origin_lines[35], fixed_text("line 35", 60));
}

TEST_F(AddEchoTest, TwentyFifthEchoIsTheLast) {
  std::vector<EchoEntry> entries;
  // These echoes take areas 11 to 34, which leaves area 1 free of duplicates and still within the
  // three records of config.bbs.
  for (int n = 1; n <= 24; ++n) entries.push_back(echo_entry(n + 10, {"x"}));
  f.open_set(echo_table(entries), "SETS.CTL");
  ASSERT_EQ(f.show(add_echo, "1{Enter}Nx{Enter}YN"), Next::echo_menu);
  EXPECT_EQ(f.e.echoes.table.echo_count, 25);
  EXPECT_EQ(f.e.echoes.area_names[25], "Local Chat      ");
  // A full set takes no further echo, whoever asks.
  EXPECT_EQ(f.show(add_echo, "2{Enter}Nx{Enter}YN"), Next::echo_menu);
  // append_echo returned 0, so add_echo went back to the menu before drawing or asking anything.
  EXPECT_EQ(f.e.echoes.table.echo_count, 25);
}

}  // namespace
