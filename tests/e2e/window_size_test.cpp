// The window the editor is given: a huge one is taken only up to a sane
// size, and one too small shows the size it needs, acts on no key until it
// grows, and at the end writes the last screen's message as plain text.

#include <gtest/gtest.h>
#include <signal.h>

#include <ostream>

#include "tests/e2e/e2e_support.h"
#include "tests/support/files/temp_folder.h"

namespace {

// A client (an SSH client among them) may claim any size up to 65,535 x
// 65,535.  The emulated screen stays 80 x 24; only the kernel reports more.
TEST(HugeWindow, IsTakenAtStartAndOnAResize) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  TerminalRunOptions o = veltran_in(bbs.path);
  o.reported_rows = 32768;
  o.reported_columns = 32768;
  TerminalRun run(o);
  ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 17));
  expect_row(run, 2, std::string(29, ' ') + "VELTRAN " KEST_VERSION " (QBBS)");
  run.report_size(5000, 5000);
  run.press("N");
  ASSERT_TRUE(run.wait_for_text("------------", 4));
  expect_row(run, 1, "New file");
  run.report_size(65535, 65535);
  run.type("big.ctl");
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text("(Q)uit to main menu", 10));
  ASSERT_NO_FATAL_FAILURE(leave_echo_menu(run, "Y"));
  EXPECT_EQ(read_file(bbs.path + "/BIG.CTL"), set_file_bytes({}));
}

// Curses would take LINES and COLUMNS over the kernel's size; huge ones must
// not reach it either, and where the kernel tells the size, it wins.
TEST(HugeWindow, InTheEnvironmentIsNotTaken) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  TerminalRunOptions o = veltran_in(bbs.path);
  o.environment = {{"LINES", "40000"}, {"COLUMNS", "40000"}};
  TerminalRun run(o);
  ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 17));
  expect_row(run, 2, std::string(29, ' ') + "VELTRAN " KEST_VERSION " (QBBS)");
  ASSERT_NO_FATAL_FAILURE(quit_from_main_menu(run));
}

/// The editor in a terminal of rows x columns.
TerminalRunOptions editor_sized(const std::string& folder, int rows, int columns) {
  TerminalRunOptions o = veltran_in(folder, "xterm-256color", rows);
  o.columns = columns;
  return o;
}

// Started in 70 x 20 with a whole session typed ahead (a new set, saved, and
// quit): without one screen seen, none of it may act.
TEST(SmallTerminal, ActsOnNoKeyUntilItGrows) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  TerminalRun run(editor_sized(bbs.path, 20, 70));
  ASSERT_TRUE(run.wait_for_text("The editor needs 80 x 24; this terminal is 70 x 20.", 1));
  run.type("Nblind.ctl\rQYQ");
  run.press("Up");
  run.resize(24, 80);
  ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 17));
  EXPECT_FALSE(run.ended());
  expect_row(run, 2, std::string(29, ' ') + "VELTRAN " KEST_VERSION " (QBBS)");
  EXPECT_FALSE(file_exists(bbs.path + "/BLIND.CTL"));
  // Keys typed once it has grown act as ever.
  ASSERT_NO_FATAL_FAILURE(quit_from_main_menu(run));
  EXPECT_FALSE(file_exists(bbs.path + "/BLIND.CTL"));
}

TEST(SmallTerminal, CtrlCStillEndsTheEditor) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  TerminalRun run(editor_sized(bbs.path, 20, 70));
  ASSERT_TRUE(run.wait_for_text("this terminal is 70 x 20.", 1));
  run.press("Ctrl+C");
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.killed_by(), SIGINT) << run.wait_status();
  EXPECT_TRUE(same_modes(run.modes(), run.initial_modes())) << describe_modes(run.modes());
}

struct SmallEnd {
  const char* name;
  int rows, columns;
  std::function<void(const std::string& folder)> prepare;
  std::vector<std::string> message;  ///< the last screen's rows with text
  int status;
  friend void PrintTo(const SmallEnd& c, std::ostream* os) { *os << c.name; }
};

class SmallTerminalEnd : public testing::TestWithParam<SmallEnd> {};

// The last screen could not be shown: its message follows the size message
// as plain lines once the terminal has been given back, and the cause of
// the error exit after it.
TEST_P(SmallTerminalEnd, WritesTheLastScreenAsPlainText) {
  const SmallEnd& c = GetParam();
  ScopedTempDir bbs;
  c.prepare(bbs.path);
  TerminalRun run(editor_sized(bbs.path, c.rows, c.columns));
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.exit_code(), c.status);
  const std::string size = "The editor needs 80 x 24; this terminal is " +
                           std::to_string(c.columns) + " x " + std::to_string(c.rows) + ".";
  // A terminal narrower than the size message wraps it.
  int row = 1 + static_cast<int>(size.size() - 1) / c.columns;
  EXPECT_EQ(run.text_at(1, 1, std::min<int>(c.columns, size.size())), size.substr(0, c.columns));
  for (const std::string& line : c.message) expect_row(run, ++row, line);
  EXPECT_FALSE(run.cell(row, 1).blink);
  // Then the cause, on standard error.
  EXPECT_EQ(run.row_text(++row).rfind("veltran: ", 0), 0u) << run.screen_text();
  EXPECT_TRUE(same_modes(run.modes(), run.initial_modes())) << describe_modes(run.modes());
}

INSTANTIATE_TEST_SUITE_P(
    Editor, SmallTerminalEnd,
    testing::Values(SmallEnd{"NoSettingsFileIn60x20",
                             20,
                             60,
                             [](const std::string&) {},
                             {"KEST.CTL was not found.", "", "Aborting program!"},
                             66},
                    SmallEnd{"UnconvertedSettingsIn79x24",
                             24,
                             79,
                             [](const std::string& f) { write_file(f + "/KEST.CTL", "New\r\n"); },
                             {"KEST.CTL has not been converted yet!", "", "Aborting program!"},
                             65},
                    SmallEnd{"NoSettingsFileIn40x10",
                             10,
                             40,
                             [](const std::string&) {},
                             {"KEST.CTL was not found.", "", "Aborting program!"},
                             66}),
    [](const testing::TestParamInfo<SmallEnd>& test) { return std::string(test.param.name); });

}  // namespace
