// Start-up and the settings file, the farewell and the error exit.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/process/exit_status.h"
#include "tests/support/screens/editor_fixture.h"

namespace {

using editor_test::EditorFixture;
using editor_test::settings;

// One text of KEST.CTL and what a start must make of it. The text is given as raw bytes, line ends
// included, because the rule for line ends is part of what is tested.
struct SettingsCase {
  const char* name;
  std::string kest_ctl;
  std::string bbs_name;
  std::string config_file_name;
  bool first_run_menu;
  // GoogleTest finds this friend through the argument's type, so a failing case is reported by its
  // name and not as a dump of bytes.
  friend void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsFile : public ::testing::TestWithParam<SettingsCase> {};

// Both lines are taken without any test; only the exact text "New" on line 1
// gives the first-run menu.
TEST_P(SettingsFile, IsReadByTheLineRule) {
  const SettingsCase& c = GetParam();
  EditorFixture f(c.kest_ctl);
  // With no keys to read, the run stops at the main menu and returns false, so settings and menu
  // can be looked at as start-up left them.
  EXPECT_FALSE(f.run(""));
  EXPECT_EQ(f.e.settings.bbs_name, c.bbs_name);
  EXPECT_EQ(f.e.settings.config_file_name, c.config_file_name);
  // start_up stores this name before it reads, and the error exit compares against exactly this
  // spelling to tell a missing settings file from a missing set.
  EXPECT_EQ(f.e.current_file_name, "kest.ctl");
  EXPECT_EQ(f.text(9), c.first_run_menu ? std::string(31, ' ') + "(E)nter BBS name"
                                        : std::string(30, ' ') + "(C)hange BBS name");
}

// The cases pin the edges of the line rule: a CR alone ends a line, a last line needs no line end,
// an empty first line is a name of its own, and blanks count, so "New " gives the full menu.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFile,
    ::testing::Values(
        SettingsCase{"first_run", "New\r\nNew\r\n", "New", "New", true},
        SettingsCase{"new_lower_case", "new\r\nNew\r\n", "new", "New", false},
        SettingsCase{"new_with_blank", "New \r\nNew\r\n", "New ", "New", false},
        SettingsCase{"third_line_ignored", "Kestrel\r\nC:\\BBS\\config.bbs\r\nthird\r\n", "Kestrel",
                     "C:\\BBS\\config.bbs", false},
        SettingsCase{"lone_cr", "Kestrel\rqbbs\\config.bbs\r", "Kestrel", "qbbs\\config.bbs",
                     false},
        SettingsCase{"last_line_without_end", "New\r\nNew", "New", "New", true},
        SettingsCase{"empty_bbs_name", "\r\nNew\r\n", "", "New", false},
        SettingsCase{"blanks_kept", "  My BBS  \r\n C:\\x \r\n", "  My BBS  ", " C:\\x ", false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(SettingsFile, IsFoundWhateverTheCaseOfItsName) {
  EditorFixture f(std::nullopt);
  write_file("Kest.Ctl", settings("Kestrel", "config.bbs"));
  f.run("");
  EXPECT_EQ(f.e.settings.bbs_name, "Kestrel");
}

// The settings write finds the same file again rather than adding a second.
TEST(SettingsWrite, ReplacesTheFileWhateverTheCaseOfItsName) {
  EditorFixture f(std::nullopt);
  write_file("Kest.Ctl", settings("Old", "config.bbs"));
  f.e.settings.bbs_name = "Kestrel";
  f.e.settings.config_file_name = "config.bbs";
  settings_write(f.e.settings);
  EXPECT_EQ(read_file("Kest.Ctl"), settings("Kestrel", "config.bbs"));
  // These two checks tell something on a file system that keeps case apart, where a second file
  // under another spelling could stand beside Kest.Ctl.
  EXPECT_FALSE(file_exists("kest.ctl"));
  EXPECT_FALSE(file_exists("KEST.CTL"));
}

TEST(StartUp, ClearsTheWholeScreenAndShowsTheMainMenu) {
  EditorFixture f;
  // Whatever the terminal showed before is gone, rows 24 and 25 included.
  for (auto& row : f.e.console.screen.cells) row.fill(Cell{'x', 7, 0});
  // start_up widens the window to the whole screen before it clears; with a smaller window the x
  // cells outside it would stay.
  f.run("");
  for (int r = 24; r <= 25; ++r) EXPECT_EQ(f.text(r), "") << "row " << r;
  // The length 2 is needed because a string made from the bare literal would end at its leading
  // NUL and be empty.
  EXPECT_EQ(f.e.console.key_names.pg_up, std::string("\0I", 2));
}

// A start that must fail, from a KEST.CTL that is missing (std::nullopt) or too short. An empty
// text differs from none: the file is there, so the status is 65 and not 66.
struct StartFailureCase {
  const char* name;
  std::optional<std::string> kest_ctl;
  std::string message;
  int status;
  const char* dump = nullptr;  ///< the whole screen's, where one is kept
  friend void PrintTo(const StartFailureCase& c, std::ostream* os) { *os << c.name; }
};

class StartFailure : public ::testing::TestWithParam<StartFailureCase> {};

TEST_P(StartFailure, EndsThroughTheErrorExit) {
  const StartFailureCase& c = GetParam();
  EditorFixture f(c.kest_ctl);
  // A farewell makes run return true as well, so this alone does not show a failed start; the
  // status and the unread Q below do.
  ASSERT_TRUE(f.run("Q"));
  EXPECT_EQ(f.status, c.status);
  EXPECT_EQ(f.text(1), c.message);
  EXPECT_EQ(f.text(2), "");
  EXPECT_EQ(f.text(3), "Aborting program!");
  EXPECT_EQ(f.e.console.pending.size(), 1u) << "no menu took the key";
  if (c.dump) expect_screen(f.screen(), c.dump);
}

// Ctrl-Z ends the text, so the last case has one line although more bytes follow. The escape \x1a
// stops before the N, which is no hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartFailure,
    ::testing::Values(StartFailureCase{"missing", std::nullopt, "KEST.CTL was not found.", 66,
                                       "error_exit_kest_ctl_not_found"},
                      StartFailureCase{"one_line", "Kestrel\r\n",
                                       "KEST.CTL has not been converted yet!", 65,
                                       "error_exit_not_converted"},
                      StartFailureCase{"empty", "", "KEST.CTL has not been converted yet!", 65},
                      StartFailureCase{"ctrl_z_before_line_2", "New\r\n\x1aNew\r\n",
                                       "KEST.CTL has not been converted yet!", 65}),
    [](const auto& test) { return std::string(test.param.name); });

// One failure handed straight to the error exit, without a run. aborting_row is the row of the
// closing line: 2 under the question about a missing set, 3 under the other messages.
struct ErrorExitCase {
  const char* name;
  FailureKind kind;
  std::string current_file_name;
  std::string row_1;
  int aborting_row;
  const char* dump = nullptr;  ///< the whole screen's, where one is kept
  friend void PrintTo(const ErrorExitCase& c, std::ostream* os) { *os << c.name; }
};

class ErrorExit : public ::testing::TestWithParam<ErrorExitCase> {};

// The message is chosen by the kind of failure and, for a missing file, by
// whether the current file name is still exactly "kest.ctl".
TEST_P(ErrorExit, ChoosesItsMessage) {
  const ErrorExitCase& c = GetParam();
  EditorFixture f;
  f.e.current_file_name = c.current_file_name;
  int status = error_exit(f.e, Failure(c.kind, "test"), /*set_open=*/false);
  EXPECT_EQ(status, exit_status(c.kind));
  // The value expected above comes from exit_status itself, so this separate check makes sure that
  // none of these failures ends with the 0 of a good run.
  EXPECT_NE(status, 0);
  EXPECT_EQ(f.text(1), c.row_1);
  for (int r = 2; r <= 23; ++r) {
    EXPECT_EQ(f.text(r), r == c.aborting_row ? "Aborting program!" : "") << "row " << r;
  }
  // cells counts from 0 and text() from 1, so this is the first character of the message in row 1.
  const Cell& first = f.screen().cells[0][0];
  EXPECT_EQ(first.fg, 28);
  EXPECT_EQ(first.bg, 0);
  if (c.dump) expect_screen(f.screen(), c.dump);
}

// The file name matters for not_found alone: end_of_data names KEST.CTL even while SETS.CTL is the
// current file, and the last four kinds share one message whatever the name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorExit,
    ::testing::Values(ErrorExitCase{"settings_missing", FailureKind::not_found, "kest.ctl",
                                    "KEST.CTL was not found.", 3},
                      ErrorExitCase{"set_missing", FailureKind::not_found, "ABC",
                                    "ABC was not found. Did you forget to make one?", 2,
                                    "error_exit_did_you_forget"},
                      // Only the lower-case start-up name counts as the settings file.
                      ErrorExitCase{"set_named_like_settings", FailureKind::not_found, "KEST.CTL",
                                    "KEST.CTL was not found. Did you forget to make one?", 2},
                      ErrorExitCase{"end_of_data", FailureKind::end_of_data, "SETS.CTL",
                                    "KEST.CTL has not been converted yet!", 3},
                      ErrorExitCase{"unusable_name", FailureKind::unusable_name, "A*.CTL",
                                    "That is not a legal file name!", 3},
                      ErrorExitCase{"bad_data", FailureKind::bad_data, "SETS.CTL",
                                    "That is not a legal file name!", 3},
                      ErrorExitCase{"read_error", FailureKind::read_error, "kest.ctl",
                                    "That is not a legal file name!", 3},
                      ErrorExitCase{"write_error", FailureKind::write_error, "SETS.CTL",
                                    "That is not a legal file name!", 3, "error_exit_not_legal"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Farewell, EndsTheRunWithStatusZero) {
  EditorFixture f;
  ASSERT_TRUE(f.run("Q"));
  EXPECT_EQ(f.status, 0);
  expect_screen(f.screen(), "farewell");
}

TEST(Farewell, FromTheFullMenu) {
  EditorFixture f(settings("Kestrel", "config.bbs"));
  ASSERT_TRUE(f.run("q"));
  EXPECT_EQ(f.status, 0);
  EXPECT_EQ(f.text(1), "Thank you for using KEST");
  for (int r = 2; r <= 23; ++r) EXPECT_EQ(f.text(r), "") << "row " << r;
}

TEST(TableClearing, BlanksTheTablesForANewSet) {
  EditorFixture f;
  // The tables are filled first, since those of a new editor are blank already and would pass
  // without any clearing.
  f.open_set(editor_test::echo_table({editor_test::echo_entry(12, {"one", "two"})}), "SETS.CTL",
             {"Fidonet chat"});
  table_clearing(f.e.echoes);
  EXPECT_EQ(f.e.echoes.table.echo_count, 0);
  // Slots and origin lines count from 1. The loops run to the limits of the tables, far beyond the
  // one echo that was open.
  for (int slot = 1; slot <= max_echoes; ++slot) {
    const EchoEntry& entry = f.e.echoes.table.slots[slot];
    EXPECT_EQ(entry.area_number, 0);
    EXPECT_EQ(entry.origin_count, 0);
    for (int line = 1; line <= max_origin_lines; ++line) {
      EXPECT_EQ(entry.origin_lines[line], std::string(60, ' '));
    }
    EXPECT_EQ(f.e.echoes.area_names[slot], std::string(16, ' '));
  }
}

// The settings write replaces the whole file: a third line does not survive.
TEST(SettingsWrite, WritesExactlyTwoLines) {
  EditorFixture f(settings("Old", "old\\config.bbs") + "third line\r\n");
  f.e.settings.bbs_name = "Kestrel BBS";
  f.e.settings.config_file_name = "C:\\BBS\\config.bbs";
  settings_write(f.e.settings);
  EXPECT_EQ(read_file("KEST.CTL"), "Kestrel BBS\r\nC:\\BBS\\config.bbs\r\n");
}

}  // namespace
