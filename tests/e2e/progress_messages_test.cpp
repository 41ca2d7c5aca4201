// The messages that stand on the screen while a slow step runs reach the
// terminal before the step starts, not at the next key wait, when the next
// screen has already replaced them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "tests/e2e/e2e_support.h"
#include "tests/support/files/temp_folder.h"

namespace {

constexpr char loading[] = "Getting information, hold on for a couple of secs...";
constexpr char saving[] = "Saving the information, hold on...";

TEST(ProgressMessages, TheLoadingMessageStandsWhileALargeSetLoads) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  // The load waits while a writer holds the set's lock: the message must
  // stand on the terminal all that time.
  write_file(bbs.path + "/HUGE.CTL", "  1\r\n 12\r\n  1\r\nA line\r\n");
  int writer = ::open((bbs.path + "/HUGE.CTL").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  TerminalRun run(veltran_in(bbs.path));
  ASSERT_NO_FATAL_FAILURE(enter_file_name(run, "E", "huge.ctl"));
  // The message is seen on the terminal while the editor still reads.
  EXPECT_TRUE(run.wait_for_text(loading, 1));
  ::close(writer);
  ASSERT_TRUE(run.wait_for_text(" Total echos -  1 ", 1));
  run.press("Q");
  ASSERT_NO_FATAL_FAILURE(leave_echo_menu(run, "D"));
}

TEST(ProgressMessages, TheSavingMessageReachesTheTerminalBeforeTheSave) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  TerminalRun run(veltran_in(bbs.path));
  ASSERT_NO_FATAL_FAILURE(open_echo_menu(run, "N", "sets.ctl"));
  run.press("Q");
  ASSERT_TRUE(run.wait_for_text("(D)on't save", 3));
  run.press("Y");
  ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 17));
  // The save is too quick to be watched; the output played again shows the
  // message came before the main menu replaced it.
  EXPECT_TRUE(run.ever_showed(saving, 1));
  EXPECT_TRUE(file_exists(bbs.path + "/SETS.CTL"));
  ASSERT_NO_FATAL_FAILURE(quit_from_main_menu(run));
}

TEST(ProgressMessages, TheAcceptedAreaNumberStandsRightJustifiedDuringTheLookup) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  TerminalRun run(veltran_in(bbs.path));
  ASSERT_NO_FATAL_FAILURE(open_echo_menu(run, "N", "sets.ctl"));
  run.press("A");
  ASSERT_TRUE(run.wait_for_text("Echo Area Number : ", 3));
  run.type("7\r");
  ASSERT_TRUE(run.wait_for_text("Now creating origin line", 3));
  // Typed as "7" in column 20, taken as "  7" in columns 20-22 before the
  // area name is looked up and the origin line entry replaces the row.
  EXPECT_TRUE(run.ever_showed("Echo Area Number :   7", 3));
}

}  // namespace
