// Nothing typed is lost when the editor has to end with a set open: after a
// failed save, SIGTERM, SIGHUP or a dropped connection the open set's rescue
// copy (which follows every change, see rescue_follow_test.cpp) is current,
// a file in the current folder never written over another, named on
// standard error once the terminal is given back; and it opens as any set
// does.

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/support/files/temp_folder.h"

namespace {

const std::string typed_line = "The Byte Barn - where pointers point home";
/// What the sessions below have typed: the echo they added.
const std::string typed_set = set_file_bytes({{12, {typed_line}}});

/// The editor in a BBS folder whose settings are made, with its home and
/// temporary folders inside the test's, so that nothing reaches the real
/// ones.
struct RescueRun {
  ScopedTempDir bbs;
  std::string home = bbs.path + "/home";
  std::string temporary = bbs.path + "/tmp";
  RescueRun() {
    make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
    ::mkdir(home.c_str(), 0755);
    ::mkdir(temporary.c_str(), 0755);
  }
  TerminalRunOptions options() const {
    TerminalRunOptions o = veltran_in(bbs.path);
    o.environment = {{"HOME", home}, {"TMPDIR", temporary}};
    return o;
  }
  std::string kept_line(const std::string& file) const {
    return "veltran: the open set was kept as " + bbs.path + "/" + file;
  }
  /// The folder holds the BBS's files and `more` besides.
  void expect_folder(std::vector<std::string> more) const {
    more.insert(more.end(), {"KEST.CTL", "config.bbs", "home", "tmp"});
    std::sort(more.begin(), more.end());
    EXPECT_EQ(folder_entries(bbs.path), more);
    EXPECT_EQ(folder_entries(home), std::vector<std::string>{});
    EXPECT_EQ(folder_entries(temporary), std::vector<std::string>{});
  }
};

/// At the echo menu: adds area 12 with one origin line, the BBS name in
/// front of it, and comes back to the echo menu.
void add_echo_12(TerminalRun& run) {
  ASSERT_TRUE(run.wait_for_text("(Q)uit to main menu", 10));
  run.press("A");
  ASSERT_TRUE(run.wait_for_text("Echo Area Number : ", 3));
  run.type("12");
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text("Is it ok to use the BBS name on this? Press (Y)es or (N)o.", 8));
  run.press("Y");
  run.type(" - where pointers point home");
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text("Is this ok? Press (Y)es or (N)o or (A)bort.", 8));
  run.press("Y");
  ASSERT_TRUE(run.wait_for_text("Any more to add to this echo? Press (Y) or (N)o.", 8));
  run.press("N");
  ASSERT_TRUE(run.wait_for_text(" Total echos -  1 ", 1));
}

/// From the main menu: a new set NEW with echo 12, at the echo menu.
void new_set_with_an_echo(TerminalRun& run) {
  ASSERT_NO_FATAL_FAILURE(open_echo_menu(run, "N", "new"));
  ASSERT_NO_FATAL_FAILURE(add_echo_12(run));
}

/// From the echo menu to the save dialog.
void to_save_dialog(TerminalRun& run) {
  run.press("Q");
  ASSERT_TRUE(run.wait_for_text("(D)on't save", 3));
}

void expect_modes_restored(const TerminalRun& run) {
  EXPECT_TRUE(same_modes(run.modes(), run.initial_modes()))
      << "left " << describe_modes(run.modes()) << "\nhad  " << describe_modes(run.initial_modes());
}

bool shows(const TerminalRun& run, const std::string& text) {
  return run.screen_text().find(text) != std::string::npos;
}

// ---------------------------------------------------------------------------
// Ended by a signal: a rescue copy while a set is open, none otherwise.

struct SignalEnding {
  const char* name;
  std::function<void(TerminalRun&)> drive;  ///< from the main menu
  int signal;
  bool kept;  ///< a set is open: the copy is expected
  friend void PrintTo(const SignalEnding& c, std::ostream* os) { *os << c.name; }
};

class SignalEndings : public testing::TestWithParam<SignalEnding> {};

TEST_P(SignalEndings, KeepTheOpenSetThenEndByTheSignal) {
  const SignalEnding& c = GetParam();
  RescueRun r;
  TerminalRun run(r.options());
  c.drive(run);
  if (HasFatalFailure()) return;
  run.signal(c.signal);
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.killed_by(), c.signal) << run.wait_status();
  expect_modes_restored(run);
  if (c.kept) {
    EXPECT_EQ(read_file(r.bbs.path + "/NEW.rescue"), typed_set);
    EXPECT_TRUE(shows(run, r.kept_line("NEW.rescue"))) << run.screen_text();
    r.expect_folder({"NEW.rescue"});
  } else {
    EXPECT_FALSE(shows(run, "veltran:")) << run.screen_text();
    r.expect_folder(file_exists(r.bbs.path + "/NEW") ? std::vector<std::string>{"NEW"}
                                                     : std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Editor, SignalEndings,
    testing::Values(
        SignalEnding{"SigtermAtTheEchoMenu", new_set_with_an_echo, SIGTERM, true},
        SignalEnding{"SighupAtTheEchoMenu", new_set_with_an_echo, SIGHUP, true},
        SignalEnding{"SigtermInTheSaveDialog",
                     [](TerminalRun& run) {
                       ASSERT_NO_FATAL_FAILURE(new_set_with_an_echo(run));
                       to_save_dialog(run);
                     },
                     SIGTERM, true},
        SignalEnding{"SighupWhileAnotherNameIsTyped",
                     [](TerminalRun& run) {
                       ASSERT_NO_FATAL_FAILURE(new_set_with_an_echo(run));
                       ASSERT_NO_FATAL_FAILURE(to_save_dialog(run));
                       run.press("N");
                       ASSERT_TRUE(run.wait_for_text("File name to change is NEW", 1));
                       run.type("OTHER");
                       ASSERT_TRUE(run.wait_for_text("OTHER", 3));
                     },
                     SIGHUP, true},
        SignalEnding{"SigtermWhileAnOriginLineIsTyped",
                     [](TerminalRun& run) {
                       ASSERT_NO_FATAL_FAILURE(new_set_with_an_echo(run));
                       run.press("E");  // the echo chooser, then echo 12's screen
                       ASSERT_TRUE(run.wait_for_text("(A) - ", 3));
                       run.press("A");
                       ASSERT_TRUE(run.wait_for_text("Echo Options", 3));
                       // The line being typed is not in the set yet, so the
                       // copy holds the set as it stands.
                       run.press("A");
                       ASSERT_TRUE(run.wait_for_text("Now creating origin line #  2.", 3));
                       ASSERT_TRUE(run.wait_for_text("Press (Y)es or (N)o.", 8));
                       run.press("N");
                       run.type("half a line");
                       ASSERT_TRUE(run.wait_for_text("half a line", 5));
                     },
                     SIGTERM, true},
        SignalEnding{"SigtermAtTheMainMenu",
                     [](TerminalRun& run) { ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 17)); },
                     SIGTERM, false},
        SignalEnding{"SighupAfterDontSave",
                     [](TerminalRun& run) {
                       ASSERT_NO_FATAL_FAILURE(new_set_with_an_echo(run));
                       ASSERT_NO_FATAL_FAILURE(to_save_dialog(run));
                       run.press("D");
                       ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 17));
                     },
                     SIGHUP, false},
        SignalEnding{"SigtermAfterASave",
                     [](TerminalRun& run) {
                       ASSERT_NO_FATAL_FAILURE(new_set_with_an_echo(run));
                       ASSERT_NO_FATAL_FAILURE(to_save_dialog(run));
                       run.press("Y");
                       ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 17));
                     },
                     SIGTERM, false}),
    [](const testing::TestParamInfo<SignalEnding>& test) { return std::string(test.param.name); });

TEST(DroppedConnection, KeepsTheOpenSet) {
  RescueRun r;
  TerminalRun run(r.options());
  ASSERT_NO_FATAL_FAILURE(new_set_with_an_echo(run));
  run.hang_up();  // the kernel hangs up the terminal and sends SIGHUP
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.killed_by(), SIGHUP) << run.wait_status();
  EXPECT_EQ(read_file(r.bbs.path + "/NEW.rescue"), typed_set);
  r.expect_folder({"NEW.rescue"});
}

// ---------------------------------------------------------------------------
// A failed save: the error exit as ever, the copy first, and the cause and
// the copy on standard error below the last screen.

TEST(FailedSave, KeepsTheOpenSetAndTellsTheCauseAndTheCopy) {
  RescueRun r;
  TerminalRun run(r.options());
  ASSERT_NO_FATAL_FAILURE(open_echo_menu(run, "N", "nosuch\\set"));
  ASSERT_NO_FATAL_FAILURE(add_echo_12(run));
  ASSERT_NO_FATAL_FAILURE(to_save_dialog(run));
  run.press("Y");
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.exit_code(), 64);  // the folder NOSUCH does not exist
  expect_row(run, 1, "That is not a legal file name!");
  expect_row(run, 2, "");
  expect_row(run, 3, "Aborting program!");
  expect_colours(run, 3, 1, 17, 12, 0, true);
  // The shell's lines come below the message: first the cause, which names
  // the file, then the copy.
  std::string cause = run.row_text(4);
  EXPECT_EQ(cause.rfind("veltran: ", 0), 0u) << run.screen_text();
  EXPECT_NE(cause.find("NOSUCH"), std::string::npos) << cause;
  expect_row(run, 5, r.kept_line("SET.rescue"));
  expect_modes_restored(run);
  EXPECT_EQ(read_file(r.bbs.path + "/SET.rescue"), typed_set);
  r.expect_folder({"SET.rescue"});
}

TEST(FailedSave, NeverReplacesAnEarlierCopy) {
  RescueRun r;
  const std::string earlier = set_file_bytes({{3, {"an earlier session"}}});
  write_file(r.bbs.path + "/SET.rescue", earlier);
  TerminalRun run(r.options());
  ASSERT_NO_FATAL_FAILURE(open_echo_menu(run, "N", "nosuch\\set"));
  ASSERT_NO_FATAL_FAILURE(add_echo_12(run));
  ASSERT_NO_FATAL_FAILURE(to_save_dialog(run));
  run.press("Y");
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.exit_code(), 64);
  EXPECT_TRUE(shows(run, r.kept_line("SET.rescue-2"))) << run.screen_text();
  EXPECT_EQ(read_file(r.bbs.path + "/SET.rescue"), earlier);
  EXPECT_EQ(read_file(r.bbs.path + "/SET.rescue-2"), typed_set);
}

// An error exit with no set open keeps nothing, but still tells its cause.
TEST(FailedLoad, TellsTheCauseAndKeepsNothing) {
  RescueRun r;
  TerminalRun run(r.options());
  ASSERT_NO_FATAL_FAILURE(enter_file_name(run, "E", "missing"));
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.exit_code(), 66);
  expect_row(run, 1, "MISSING was not found. Did you forget to make one?");
  expect_row(run, 2, "Aborting program!");
  std::string cause = run.row_text(3);
  EXPECT_EQ(cause.rfind("veltran: ", 0), 0u) << run.screen_text();
  EXPECT_NE(cause.find("MISSING"), std::string::npos) << cause;
  expect_row(run, 4, "");
  r.expect_folder({});
}

TEST(RescueCopy, OpensAsASet) {
  RescueRun r;
  {
    TerminalRun run(r.options());
    ASSERT_NO_FATAL_FAILURE(new_set_with_an_echo(run));
    run.signal(SIGTERM);
    ASSERT_TRUE(run.wait_for_exit());
  }
  ASSERT_TRUE(file_exists(r.bbs.path + "/NEW.rescue"));
  TerminalRun run(r.options());
  // Names are matched regardless of case: the upper-cased name finds it.
  ASSERT_NO_FATAL_FAILURE(open_echo_menu(run, "E", "new.rescue"));
  expect_row(run, 1, " Total echos -  1 ");
  run.press("E");
  ASSERT_TRUE(run.wait_for_text("(A) - Pascal Coding", 3));
  run.press("Q");  // the echo menu
  ASSERT_TRUE(run.wait_for_text("(Q)uit to main menu", 10));
  ASSERT_NO_FATAL_FAILURE(leave_echo_menu(run, "D"));
}

}  // namespace
