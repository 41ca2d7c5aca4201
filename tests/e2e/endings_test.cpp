// How the programs end in a real terminal: every error exit leaves its
// blinking light red message on the screen, its cause on standard error
// below it and a non-zero status, and every way out (farewell, error exit,
// signals, Ctrl-C) gives the terminal back in the modes it had.

#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <ostream>

#include "tests/e2e/e2e_support.h"
#include "tests/support/files/temp_folder.h"

namespace {

void expect_modes_restored(const TerminalRun& run) {
  EXPECT_TRUE(same_modes(run.modes(), run.initial_modes()))
      << "left " << describe_modes(run.modes()) << "\nhad  " << describe_modes(run.initial_modes());
}

struct ErrorExit {
  const char* name;
  std::function<void(const std::string& folder)> prepare;
  std::function<void(TerminalRun&)> drive;  ///< keys up to the failure
  std::vector<std::string> rows;            ///< rows 1, 2, 3 ... after the end
  int status;
  friend void PrintTo(const ErrorExit& c, std::ostream* os) { *os << c.name; }
};

const std::string one_echo = set_file_bytes({{12, {"The Byte Barn"}}});

class ErrorExits : public testing::TestWithParam<ErrorExit> {};

TEST_P(ErrorExits, LeaveTheirMessageBlinkingAndFail) {
  const ErrorExit& c = GetParam();
  ScopedTempDir bbs;
  c.prepare(bbs.path);
  TerminalRun run(veltran_in(bbs.path));
  c.drive(run);
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.exit_code(), c.status);
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    int row = static_cast<int>(i) + 1;
    expect_row(run, row, c.rows[i]);
    if (!c.rows[i].empty())
      expect_colours(run, row, 1, static_cast<int>(c.rows[i].size()), 12, 0, true);
  }
  // Below the message, once the terminal is given back: the cause, in the
  // terminal's own colours, as standard error writes it.
  const int cause_row = static_cast<int>(c.rows.size()) + 1;
  EXPECT_EQ(run.row_text(cause_row).rfind("veltran: ", 0), 0u) << run.screen_text();
  for (int column = 1; column <= 8; ++column) {
    EXPECT_EQ(run.cell(cause_row, column).pc_foreground(), -1) << column;
    EXPECT_FALSE(run.cell(cause_row, column).blink) << column;
  }
  for (int r = cause_row + 1; r <= 23; ++r) expect_row(run, r, "");
  expect_modes_restored(run);
}

INSTANTIATE_TEST_SUITE_P(
    Editor, ErrorExits,
    testing::Values(ErrorExit{"NoSettingsFile",
                              [](const std::string&) {},
                              [](TerminalRun&) {},
                              {"KEST.CTL was not found.", "", "Aborting program!"},
                              66},
                    ErrorExit{"SettingsFileOfOneLine",
                              [](const std::string& f) { write_file(f + "/KEST.CTL", "New\r\n"); },
                              [](TerminalRun&) {},
                              {"KEST.CTL has not been converted yet!", "", "Aborting program!"},
                              65},
                    ErrorExit{
                        "MissingOriginSet",
                        [](const std::string& f) { make_bbs(f, "The Byte Barn", ".\\config.bbs"); },
                        [](TerminalRun& run) { enter_file_name(run, "E", "abc"); },
                        {"ABC was not found. Did you forget to make one?", "Aborting program!"},
                        66},
                    ErrorExit{"TruncatedOriginSet",
                              [](const std::string& f) {
                                make_bbs(f, "The Byte Barn", ".\\config.bbs");
                                write_file(f + "/SETS.CTL",
                                           one_echo.substr(0, one_echo.size() - 62));
                              },
                              [](TerminalRun& run) { enter_file_name(run, "E", "SETS.CTL"); },
                              {"KEST.CTL has not been converted yet!", "", "Aborting program!"},
                              65},
                    ErrorExit{"ConfigFileInAMissingDirectory",
                              [](const std::string& f) {
                                make_bbs(f, "The Byte Barn", "NOSUCH\\config.bbs");
                                write_file(f + "/SETS.CTL", one_echo);
                              },
                              [](TerminalRun& run) { enter_file_name(run, "E", "SETS.CTL"); },
                              {"That is not a legal file name!", "", "Aborting program!"},
                              64}),
    [](const testing::TestParamInfo<ErrorExit>& test) { return std::string(test.param.name); });

TEST(PickerFailure, LeavesBannerWaitMessageAndBlinkingMessage) {
  ScopedTempDir bbs;
  TerminalRun run(tolva_in(bbs.path, {"set1"}));
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.exit_code(), 66);
  EXPECT_EQ(run.text_at(1, 1, 11), "TOLVA " KEST_VERSION ".");
  expect_colours(run, 1, 1, 60, 15, 4);
  expect_row(run, 3, "TOLVA is doing it's thing. Hold on for a few seconds.........");
  expect_colours(run, 3, 1, 61, 11, 0);
  expect_row(run, 5, "SET1 was not found. Are you sure you made one?");
  expect_colours(run, 5, 1, 46, 12, 0, true);
  EXPECT_FALSE(file_exists(bbs.path + "/echoorig.ctl"));
  expect_modes_restored(run);
}

TEST(PickerFailure, TruncatedSetEndsWithoutMessageAndWritesNothing) {
  ScopedTempDir bbs;
  write_file(bbs.path + "/SETS.CTL", one_echo.substr(0, one_echo.size() - 62));
  write_file(bbs.path + "/echoorig.ctl", "old\r\n");
  TerminalRun run(tolva_in(bbs.path, {"SETS.CTL"}));
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.exit_code(), 65);
  expect_row(run, 3, "TOLVA is doing it's thing. Hold on for a few seconds.........");
  for (int r = 4; r <= 24; ++r) expect_row(run, r, "");
  EXPECT_EQ(read_file(bbs.path + "/echoorig.ctl"), "old\r\n");
  expect_modes_restored(run);
}

// ---------------------------------------------------------------------------
// Terminal modes on every way out of the editor.

struct WayOut {
  const char* name;
  std::function<void(TerminalRun&)> leave;
  int status;  ///< expected exit status, or -signal when killed by it
  friend void PrintTo(const WayOut& c, std::ostream* os) { *os << c.name; }
};

class WaysOut : public testing::TestWithParam<WayOut> {};

TEST_P(WaysOut, GiveTheTerminalBackInItsModes) {
  ScopedTempDir bbs;
  make_bbs(bbs.path);
  TerminalRun run(veltran_in(bbs.path));
  ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 11));
  // While the editor runs, keys come one by one and unechoed: the check
  // below is not passing by chance.
  EXPECT_FALSE(same_modes(run.modes(), run.initial_modes()));
  GetParam().leave(run);
  ASSERT_TRUE(run.wait_for_exit());
  int status = GetParam().status;
  if (status >= 0) {
    EXPECT_EQ(run.exit_code(), status);
  } else {
    EXPECT_EQ(run.killed_by(), -status);
  }
  expect_modes_restored(run);
}

INSTANTIATE_TEST_SUITE_P(
    Editor, WaysOut,
    testing::Values(WayOut{"Farewell", [](TerminalRun& run) { run.press("Q"); }, 0},
                    WayOut{"ErrorExit",
                           [](TerminalRun& run) {
                             // A first run with the path NOSUCH, then a new set saved
                             // into the missing folder NOSUCH: the save fails.
                             run.press("E");
                             ASSERT_NO_FATAL_FAILURE(answer_settings_field(run, 9, "", "Y"));
                             // N: the path is asked again.
                             ASSERT_NO_FATAL_FAILURE(answer_settings_field(run, 7, "", "N"));
                             ASSERT_NO_FATAL_FAILURE(answer_settings_field(run, 7, "NOSUCH", "Y"));
                             ASSERT_NO_FATAL_FAILURE(open_echo_menu(run, "N", "NOSUCH\\SET"));
                             run.press("Q");
                             ASSERT_TRUE(run.wait_for_text("(D)on't save", 3));
                             run.press("Y");
                             ASSERT_TRUE(run.wait_for_text("Aborting program!", 3));
                           },
                           64},
                    WayOut{"Sigterm", [](TerminalRun& run) { run.signal(SIGTERM); }, -SIGTERM},
                    WayOut{"Sighup", [](TerminalRun& run) { run.signal(SIGHUP); }, -SIGHUP},
                    WayOut{"CtrlC", [](TerminalRun& run) { run.press("Ctrl+C"); }, -SIGINT},
                    WayOut{"Sigquit", [](TerminalRun& run) { run.signal(SIGQUIT); }, -SIGQUIT}),
    [](const testing::TestParamInfo<WayOut>& test) { return std::string(test.param.name); });

TEST(LastScreen, StaysVisibleAfterASignal) {
  ScopedTempDir bbs;
  make_bbs(bbs.path);
  TerminalRun run(veltran_in(bbs.path));
  ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 11));
  run.signal(SIGTERM);
  ASSERT_TRUE(run.wait_for_exit());
  expect_row(run, 2, std::string(29, ' ') + "VELTRAN " KEST_VERSION " (QBBS)");
  expect_row(run, 9, std::string(31, ' ') + "(E)nter BBS name");
}

TEST(PickerModes, RestoredAfterARun) {
  ScopedTempDir bbs;
  write_file(bbs.path + "/SETS.CTL", one_echo);
  TerminalRun run(tolva_in(bbs.path, {"SETS.CTL"}));
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.exit_code(), 0);
  expect_modes_restored(run);
}

}  // namespace
