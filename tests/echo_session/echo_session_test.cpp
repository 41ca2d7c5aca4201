// An origin set made from nothing through the editor's screens, saved, and
// read by the picker: the file is exactly the origin set format, and every
// line the picker writes comes from it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "tests/support/screens/editor_fixture.h"

namespace {

using editor_test::echo_entry;
using editor_test::echo_table;
using editor_test::EditorFixture;
using editor_test::settings;

// Main menu N, the name, then three echoes added; on the first echo a line
// appended, one edited and one deleted, then renumbered; the third zapped;
// saved and quit.
const char* const session =
    "Nsets.ctl{Enter}"
    "A12{Enter}Y first{Enter}YYNsecond{Enter}YN"
    "A-5{Enter}N-five{Enter}YN"
    "A3{Enter}Nthree{Enter}YN"
    "EA"
    "ANappended{Enter}YN"
    "EBNreplaced{Enter}Y"
    "DAYQ"
    "R7{Enter}Y"
    "QCZY"
    "QQYQ";

TEST(EchoSession, SetBuiltThroughTheScreensIsTheFileFormatAndTolvaPicksFromIt) {
  EditorFixture f(settings("The Bay BBS", "config.bbs"));
  write_file("config.bbs", config_bbs({"Local Chat", "Net Mail", "Sysop Only"}));
  ASSERT_TRUE(f.run(session));
  EXPECT_EQ(f.status, 0);
  EXPECT_EQ(f.text(1), "Thank you for using KEST");

  const std::string saved = read_file("SETS.CTL");
  const EchoTable expected =
      echo_table({echo_entry(7, {"replaced", "appended"}), echo_entry(-5, {"-five"})});
  EXPECT_EQ(saved, origin_set_bytes(expected));
  EXPECT_EQ(saved.size(), 5u + 10 * 2 + 62 * 3);
  EXPECT_EQ(saved.substr(0, 25), "  2\r\n  7\r\n  2\r\nreplaced  ");
  EXPECT_EQ(saved.substr(5 + 10 + 124, 10), " -5\r\n  1\r\n");

  ASSERT_EQ(std::system(TOLVA_PATH " SETS.CTL > tolva.out 2>&1"), 0);
  const std::string output = read_file("echoorig.ctl");
  const std::set<std::string> first_lines{"  7 " + fixed_text("replaced", 60) + "\r\n",
                                          "  7 " + fixed_text("appended", 60) + "\r\n"};
  // The picker puts two blanks before any number below 10, a negative one too.
  ASSERT_EQ(output.size(), 66u + 67);
  EXPECT_TRUE(first_lines.count(output.substr(0, 66))) << output;
  EXPECT_EQ(output.substr(66), "  -5 " + fixed_text("-five", 60) + "\r\n");
}

}  // namespace
