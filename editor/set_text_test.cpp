// A set as text: the exact form it is written in, and a refusal that leaves
// the table as it was.

#include "editor/set_text.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

#include "tests/support/screens/editor_fixture.h"

namespace {

using editor_test::echo_entry;
using editor_test::echo_table;

TEST(SetTextExport, ExactText) {
  const EchoTable set =
      echo_table({echo_entry(12, {"Caf\x82 \xb0\x01\x09(x)  ", ""}), echo_entry(7, {"  indented"}),
                  echo_entry(7, {"again"}), echo_entry(40, {})});
  std::array<std::string, max_echoes + 1> names;
  for (std::string& n : names) n.assign(16, ' ');
  names[1] = fixed_text("Fido Net Chat", 16);
  names[3] = fixed_text("\x01Games\x82", 16);
  EXPECT_EQ(set_text("SETS.CTL", set, names),
            "# origin set SETS.CTL\n"
            "# area 12: Fido Net Chat\n"
            "12\tCafé ░☺○(x)\n"
            "12\t\n"
            "7\t  indented\n"
            "# area 7: ☺Gamesé\n"
            "7\n"
            "7\tagain\n"
            "40\n");
}

// The import saves nothing on a refusal because the reading leaves the table
// it was given as it was, however much of the text it had taken.
TEST(SetTextRead, ARefusalLeavesTheTableAsItWasAndNamesItsLine) {
  const EchoTable before = echo_table({echo_entry(3, {"old line"})});
  EchoTable table = before;
  std::istringstream in("12\tfirst\n12\tsecond\n# a comment\n7 no tab\n");
  std::optional<SetTextRefusal> refusal = read_set_text(in, table);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->line, 4);
  EXPECT_EQ(refusal->what, "no TAB directly after the area number 7");
  EXPECT_EQ(origin_set_bytes(table), origin_set_bytes(before));

  std::istringstream good("12\tfirst\n12\tsecond\n");
  EXPECT_FALSE(read_set_text(good, table).has_value());
  EXPECT_EQ(origin_set_bytes(table),
            origin_set_bytes(echo_table({echo_entry(12, {"first", "second"})})));
}

}  // namespace
