// Zapping the open echo out of the set.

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

struct ZapEchoTest : editor_test::ThreeEchoTest {};

TEST_F(ZapEchoTest, ZapQuestion) {
  open(2);
  // With no key to read, zap_echo is still waiting for its answer, so there is no next screen to
  // return and the question stays up to be compared.
  EXPECT_EQ(f.show(zap_echo, ""), std::nullopt);
  expect_screen(f.screen(), "zap_question");
}

TEST_F(ZapEchoTest, NoKeepsTheEcho) {
  open(2);
  // The x is no answer and is passed over; the small n counts as N.
  EXPECT_EQ(f.show(zap_echo, "xn"), Next::echo_screen);
  EXPECT_EQ(f.e.echoes.table.echo_count, 3);
}

// Zapping each echo of three: the others keep their order, numbers, names
// and lines, and the freed third slot has a blank name.
struct ZapCase {
  int zapped;
  std::vector<int> left;  ///< area numbers in slot order
  friend void PrintTo(const ZapCase& c, std::ostream* os) { *os << "slot " << c.zapped; }
};

class Zapping : public ZapEchoTest, public ::testing::WithParamInterface<ZapCase> {};

TEST_P(Zapping, ClosesTheGap) {
  const ZapCase& c = GetParam();
  open(c.zapped);
  ASSERT_EQ(f.show(zap_echo, "Y"), Next::echo_chooser);
  ASSERT_EQ(f.e.echoes.table.echo_count, 2);
  const std::vector<std::string> names{"", "Local Chat", "Net Mail", "Sysop Only"};
  // Slots count from 1, left from 0. Each echo is expected to have as many lines as its area
  // number, so one number checks both: zapping slot 2 leaves {1, 3}, and slot 2 must then hold
  // area 3, three lines and "Sysop Only".
  for (int s = 1; s <= 2; ++s) {
    const int area = c.left[s - 1];
    EXPECT_EQ(slot(s).area_number, area);
    EXPECT_EQ(slot(s).origin_count, area);
    EXPECT_EQ(f.e.echoes.area_names[s], fixed_text(names[area], 16));
  }
  EXPECT_EQ(f.e.echoes.area_names[3], std::string(16, ' '));
}

INSTANTIATE_TEST_SUITE_P(Cases, Zapping,
                         ::testing::Values(ZapCase{1, {2, 3}}, ZapCase{2, {1, 3}},
                                           ZapCase{3, {1, 2}}));

TEST_F(ZapEchoTest, EchoAddedAfterAZapHasNoStaleName) {
  open(3);
  ASSERT_EQ(f.show(zap_echo, "Y"), Next::echo_chooser);
  // Echo 150 takes the slot "Sysop Only" has just left, so a name the zap failed to blank would
  // show up here.
  ASSERT_EQ(f.show(add_echo, "150{Enter}Nx{Enter}YN"), Next::echo_menu);
  EXPECT_EQ(f.e.echoes.table.echo_count, 3);
  EXPECT_EQ(f.e.echoes.area_names[3], std::string(16, ' '));
}

}  // namespace
