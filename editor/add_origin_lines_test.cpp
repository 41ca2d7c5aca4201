// Adding origin lines to the open echo, after the lines it has.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "tests/support/screens/editor_fixture.h"

using editor_test::echo_entry;
using editor_test::echo_table;
using editor_test::EditorFixture;

namespace {

// A BBS with a name; each test opens its own set.
struct AddOriginLinesTest : ::testing::Test {
  EditorFixture f;
  AddOriginLinesTest() { f.e.settings.bbs_name = "The Bay BBS - "; }
  const EchoEntry& slot(int n) const { return f.e.echoes.table.slots[n]; }
};

TEST_F(AddOriginLinesTest, AddingOriginLinesAppendsToTheOpenEcho) {
  std::vector<std::string> lines(34, "old");
  f.open_set(echo_table({echo_entry(2, lines)}), "SETS.CTL", {"Net Mail"});
  open_echo(f.e.echoes, 1);
  EXPECT_EQ(f.show(add_origin_lines, "N"), std::nullopt);
  EXPECT_EQ(f.text(3), "Now creating origin line # 35.");
  // Line 35 ends the entry at once: no "Any more" question.
  ASSERT_EQ(f.show(add_origin_lines, "Nnew{Enter}Y"), Next::echo_screen);
  EXPECT_EQ(slot(1).origin_count, 35);
  EXPECT_EQ(slot(1).origin_lines[35], fixed_text("new", 60));
  EXPECT_EQ(f.show(add_origin_lines, ""), Next::echo_screen);  // full: nothing asked
}

TEST_F(AddOriginLinesTest, AbandonedAppendKeepsTheCount) {
  f.open_set(echo_table({echo_entry(2, {"a", "b"})}), "SETS.CTL", {"Net Mail"});
  open_echo(f.e.echoes, 1);
  ASSERT_EQ(f.show(add_origin_lines, "Nc{Enter}A"), Next::echo_screen);
  EXPECT_EQ(slot(1).origin_count, 2);
}

}  // namespace
