// Renumbering the open echo: the checks of adding, and the new name.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "tests/support/screens/editor_fixture.h"

using editor_test::echo_entry;
using editor_test::echo_table;
using editor_test::EditorFixture;

namespace {

struct RenumberEchoTest : editor_test::ThreeEchoTest {};

// The echo screen runs first to put up the title bar, which must still stand while the number is
// typed. Without Enter the entry stays open.
TEST_F(RenumberEchoTest, RenumberEntryKeepsTheEchoTitle) {
  open(2);
  ASSERT_EQ(f.show(echo_screen, "R"), Next::renumber_echo);
  EXPECT_EQ(f.show(renumber_echo, "4"), std::nullopt);
  expect_screen(f.screen(), "renumber_entry");
}

// Enter ends the number entry and the script stops at the question; the slot takes the number only
// after Y.
TEST_F(RenumberEchoTest, RenumberConfirmation) {
  open(2);
  ASSERT_EQ(f.show(echo_screen, "R"), Next::renumber_echo);
  EXPECT_EQ(f.show(renumber_echo, "4{Enter}"), std::nullopt);
  expect_screen(f.screen(), "renumber_confirmation");
}

// Number and name change together while the origin lines stay. The stored name is filled to 16
// characters, but open_area_name gives it without the fill, as the title needs it.
TEST_F(RenumberEchoTest, YesTakesTheNewNumberAndName) {
  open(2);
  ASSERT_EQ(f.show(renumber_echo, "4{Enter}Y"), Next::echo_screen);
  EXPECT_EQ(slot(2).area_number, 4);
  EXPECT_EQ(slot(2).origin_count, 2);
  EXPECT_EQ(f.e.echoes.area_names[2], fixed_text("Games", 16));
  EXPECT_EQ(open_area_number(f.e.echoes), 4);
  EXPECT_EQ(open_area_name(f.e.echoes), "Games");
  EXPECT_EQ(f.show(echo_screen, ""), std::nullopt);
  EXPECT_EQ(f.text(1), "Echo area # 4. Name of Area is Games.");
}

// What renumbering echo 2 (area 2, "Net Mail") does with each typed value:
// the number and name it ends with, and whether the "already exists" message
// was seen.
struct RenumberCase {
  const char* script;
  // Empty when the script runs out while a question still waits.
  std::optional<Next> next;
  int area_number;
  // Written without the blank fill; the test pads it to 16 for the stored name.
  const char* area_name;
  friend void PrintTo(const RenumberCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.script));
  }
};

class Renumbering : public RenumberEchoTest, public ::testing::WithParamInterface<RenumberCase> {};

// Number and name are checked both in slot 2 and through the open echo's accessors, which must
// agree after every script.
TEST_P(Renumbering, ChecksAsAddingDoes) {
  const RenumberCase& c = GetParam();
  open(2);
  EXPECT_EQ(f.show(renumber_echo, c.script), c.next) << c.script;
  EXPECT_EQ(slot(2).area_number, c.area_number) << c.script;
  EXPECT_EQ(f.e.echoes.area_names[2], fixed_text(c.area_name, 16)) << c.script;
  EXPECT_EQ(open_area_number(f.e.echoes), c.area_number) << c.script;
  EXPECT_EQ(open_area_name(f.e.echoes), c.area_name) << c.script;
  EXPECT_EQ(slot(2).origin_count, 2) << c.script;
}

// The x after a duplicate number is the key that dismisses the message. 200 is the highest number
// taken, and -5 passes because only 0, numbers in the set and those above 200 are turned away. At
// the confirmation A keeps area 2, N asks for the number again, and x is no answer, so the
// question waits on.
INSTANTIATE_TEST_SUITE_P(
    Cases, Renumbering,
    ::testing::Values(
        // Its own number and another echo's bring the message, then the echo screen.
        RenumberCase{"2{Enter}x", Next::echo_screen, 2, "Net Mail"},
        RenumberCase{"3{Enter}x", Next::echo_screen, 2, "Net Mail"},
        // 0 and values above 200 are asked again.
        RenumberCase{"0{Enter}5{Enter}Y", Next::echo_screen, 5, "Files"},
        RenumberCase{"201{Enter}999{Enter}5{Enter}Y", Next::echo_screen, 5, "Files"},
        RenumberCase{"200{Enter}Y", Next::echo_screen, 200, ""},
        // No record in config.bbs: the name is blank, not the old one.
        RenumberCase{"-5{Enter}Y", Next::echo_screen, -5, ""},
        RenumberCase{"4{Enter}A", Next::echo_screen, 2, "Net Mail"},
        RenumberCase{"4{Enter}N5{Enter}Y", Next::echo_screen, 5, "Files"},
        RenumberCase{"4{Enter}x", std::nullopt, 2, "Net Mail"}));

// The search covers the open slot too, so the echo's own number counts as taken. The message
// leaves the title on row 1 alone.
TEST_F(RenumberEchoTest, OwnNumberMessage) {
  open(2);
  ASSERT_EQ(f.show(echo_screen, "R"), Next::renumber_echo);
  EXPECT_EQ(f.show(renumber_echo, "2{Enter}"), std::nullopt);
  EXPECT_EQ(f.text(1), "Echo area # 2. Name of Area is Net Mail.");
  EXPECT_EQ(f.text(2), "That board already exists. You may edit it, but not add it to the list.");
  EXPECT_EQ(f.text(3), "Press any key to continue.");
}

// The number 9 stays ahead of the other echoes' numbers, since renumbering does not sort the set.
// Each number takes three columns plus CR LF, so the 15 bytes compared are the first three: the
// echo count 3, then the first echo's 9, then a 1.
TEST_F(RenumberEchoTest, RenumberedEchoKeepsItsPlaceInTheFile) {
  open(1);
  ASSERT_EQ(f.show(renumber_echo, "9{Enter}Y"), Next::echo_screen);
  const std::string bytes = origin_set_bytes(f.e.echoes.table);
  EXPECT_EQ(bytes.substr(0, 15), "  3\r\n  9\r\n  1\r\n");
}

}  // namespace
