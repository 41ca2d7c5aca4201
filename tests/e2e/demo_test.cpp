// The demo BBS of demo/ works as the quick start says: its config.bbs made
// from areas.txt names the example set's echoes, the first-run KEST.CTL
// leads through the settings, and the picker takes the example set.

#include <gtest/gtest.h>

#include <sstream>

#include "tests/e2e/e2e_support.h"
#include "tests/support/files/temp_folder.h"

namespace {

const std::string demo = std::string(KEST_SOURCE_DIR) + "/demo";

// Walks the set with its own small reader rather than load_origin_set, because the loader accepts
// narrower numbers and shorter lines and so could not tell whether the file has the saver's exact
// widths.
TEST(Demo, ExampleSetIsWrittenAsTheEditorWritesIt) {
  const std::string set = read_file(demo + "/SETS.CTL");
  // Number lines of three columns, origin lines of 60, CR LF after each.
  std::istringstream in(set);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l, '\n');) {
    // Guards the back() below, which must not be called on an empty string; a bare LF would lead
    // there.
    ASSERT_FALSE(l.empty());
    ASSERT_EQ(l.back(), '\r') << "line " << lines.size() + 1;
    l.pop_back();
    lines.push_back(l);
  }
  ASSERT_FALSE(lines.empty());
  std::size_t at = 0;
  // Reads the line at the current position as a number and moves on; stoi skips the leading
  // blanks. Running past the end makes at() throw, which fails the test.
  auto number = [&] {
    EXPECT_EQ(lines.at(at).size(), 3u) << "line " << at + 1;
    return std::stoi(lines.at(at++));
  };
  int echoes = number();
  EXPECT_GE(echoes, 3);
  for (int e = 0; e < echoes; ++e) {
    // The area number's value is not used; the call checks its width and steps over it.
    number();
    int count = number();
    for (int k = 0; k < count; ++k) EXPECT_EQ(lines.at(at++).size(), 60u) << "line " << at;
  }
  // Lines left over would mean the counts announce less than the file holds.
  EXPECT_EQ(at, lines.size());
  EXPECT_EQ(read_file(demo + "/KEST.CTL"), "New\r\nNew\r\n");
}

TEST(Demo, FirstRunOpensTheExampleSetWithItsAreaNames) {
  ScopedTempDir bbs;
  write_file(bbs.path + "/KEST.CTL", read_file(demo + "/KEST.CTL"));
  write_file(bbs.path + "/SETS.CTL", read_file(demo + "/SETS.CTL"));
  {
    TerminalRunOptions make;
    make.program = MAKE_CONFIG_BBS_PROGRAM;
    make.arguments = {demo + "/areas.txt", bbs.path + "/config.bbs"};
    TerminalRun run(make);
    ASSERT_TRUE(run.wait_for_exit());
    ASSERT_EQ(run.exit_code(), 0) << run.output();
  }

  TerminalRun run(veltran_in(bbs.path));
  ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 11));
  run.press("E");
  ASSERT_NO_FATAL_FAILURE(answer_settings_field(run, 9, "The Byte Barn BBS", "Y"));
  ASSERT_NO_FATAL_FAILURE(answer_settings_field(run, 7, ".", "Y"));
  ASSERT_NO_FATAL_FAILURE(open_echo_menu(run, "E", "sets.ctl"));
  expect_row(run, 1, " Total echos -  5 ");
  run.press("E");
  expect_row(run, 3, "(A) - C Programming   ");
  expect_row(run, 4, "(B) - Ham Radio       ");
  expect_row(run, 5, "(C) - DOS Utilities   ");
  expect_row(run, 6, "(D) - Games (Doors)   ");
  expect_row(run, 7, "(E) - Pascal Coding   ");
  run.press("Q");
  ASSERT_TRUE(run.wait_for_text("(Q)uit to main menu", 10));
  ASSERT_NO_FATAL_FAILURE(leave_echo_menu(run, "D"));
  // The single dot typed for the second setting was stored with the file name added.
  EXPECT_EQ(read_file(bbs.path + "/KEST.CTL"), "The Byte Barn BBS\r\n.\\config.bbs\r\n");

  TerminalRun picker(tolva_in(bbs.path, {"SETS.CTL"}));
  ASSERT_TRUE(picker.wait_for_exit());
  EXPECT_EQ(picker.exit_code(), 0);
  const std::string out = read_file(bbs.path + "/echoorig.ctl");
  // Five echoes give five lines of 66 bytes: 4 for the area number and a blank, 60 of text and CR
  // LF.
  ASSERT_EQ(out.size(), 5u * 66);
  const char* areas[] = {"  6 ", "  8 ", "  9 ", " 10 ", " 12 "};
  for (int i = 0; i < 5; ++i) {
    std::string line = out.substr(66 * static_cast<std::size_t>(i), 66);
    EXPECT_EQ(line.substr(0, 4), areas[i]);
    EXPECT_EQ(line.substr(64), "\r\n");
    // No seed is given, so the test asks that the text is one of the set's lines, not which.
    EXPECT_NE(read_file(demo + "/SETS.CTL").find(line.substr(4, 60) + "\r\n"), std::string::npos)
        << line;
  }
}

}  // namespace
