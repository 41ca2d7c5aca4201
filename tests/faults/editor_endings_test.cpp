// The real veltran in a pseudo-terminal, ended every way a signal or the
// system can end it: each signal whose default ends a program gives the
// terminal back; a terminal that has stopped reading (a stalled SSH link)
// does not keep SIGTERM, SIGHUP, SIGINT or SIGQUIT from ending it, and the
// open set is still kept; a file size limit makes a save fail and report it
// instead of killing the editor with its terminal raw.

#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "shared/origin_set.h"
#include "tests/e2e/harness.h"
#include "tests/faults/fault_support.h"
#include "tests/support/files/bbs_files.h"
#include "tests/support/files/temp_folder.h"

namespace {

struct EditorEndings : ::testing::Test {
  ScopedTempDir dir;
  std::string home = dir.path + "/home";
  std::string temporary = dir.path + "/tmp";
  const std::string users_set = origin_set_bytes(faults::make_set(2, 3, "users"));
  const std::string big = origin_set_bytes(faults::make_set(max_echoes, max_origin_lines, "big"));
  void SetUp() override {
    write_file("KEST.CTL", settings("Sky BBS", "config.bbs"));
    write_file("config.bbs", config_bbs({"General Chat", "Sysop Lounge"}));
    write_file("SET.CTL", users_set);
    write_file("BIG.CTL", big);
    ::mkdir(home.c_str(), 0755);
    ::mkdir(temporary.c_str(), 0755);
  }

  /// veltran in the test folder; its home and temporary folders are the
  /// test's too.
  TerminalRunOptions veltran() const {
    TerminalRunOptions o;
    o.program = VELTRAN_PATH;
    o.directory = dir.path;
    o.environment = {{"HOME", home}, {"TMPDIR", temporary}};
    return o;
  }

  /// From the start to the echo menu of SET.CTL.
  void open_set(TerminalRun& run, const char* name = "SET.CTL") {
    ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 17));
    run.send("e");
    ASSERT_TRUE(run.wait_for_text("------------", 4));
    run.send(name);
    run.send("\r");
    ASSERT_TRUE(run.wait_for_text("(Q)uit to main menu", 10));
  }

  void expect_no_more_files(std::vector<std::string> more = {}) const {
    more.insert(more.end(), {"BIG.CTL", "KEST.CTL", "SET.CTL", "config.bbs", "home", "tmp"});
    std::sort(more.begin(), more.end());
    EXPECT_EQ(faults::folder_entries(dir.path), more);
    EXPECT_EQ(faults::folder_entries(home), std::vector<std::string>{});
    EXPECT_EQ(faults::folder_entries(temporary), std::vector<std::string>{});
  }
};

void expect_modes_restored(const TerminalRun& run) {
  EXPECT_TRUE(same_modes(run.modes(), run.initial_modes()))
      << "left " << describe_modes(run.modes()) << "\nhad  " << describe_modes(run.initial_modes());
}

std::string signal_name(int s) {
  if (s >= SIGRTMIN && s <= SIGRTMAX) return "SIGRTMIN+" + std::to_string(s - SIGRTMIN);
  const char* name = sigabbrev_np(s);
  return name ? std::string("SIG") + name : std::to_string(s);
}

// ---- Every ending signal ---------------------------------------------------

TEST_F(EditorEndings, EverySignalThatEndsAProgramGivesTheTerminalBack) {
  std::vector<int> ending = {SIGHUP,   SIGINT,       SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                             SIGBUS,   SIGFPE,       SIGUSR1,   SIGSEGV, SIGUSR2, SIGALRM,
                             SIGTERM,  SIGXCPU,      SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
                             SIGRTMIN, SIGRTMIN + 1, SIGRTMAX};
#ifdef SIGSTKFLT
  ending.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
  ending.push_back(SIGPWR);
#endif
  for (int s : ending) {
    SCOPED_TRACE(signal_name(s));
    TerminalRun run(veltran());
    ASSERT_NO_FATAL_FAILURE(open_set(run));
    run.signal(s);
    ASSERT_TRUE(run.wait_for_exit());
    EXPECT_EQ(run.killed_by(), s) << run.wait_status();
    expect_modes_restored(run);
    // A set is open: only SIGTERM and SIGHUP, which ask a program to end,
    // keep it; the others end at once.
    if (s == SIGTERM || s == SIGHUP) {
      EXPECT_EQ(read_file("SET.CTL.rescue"), users_set);
      ::unlink("SET.CTL.rescue");
    }
    expect_no_more_files();
  }
}

TEST_F(EditorEndings, BrokenPipeAndFileSizeSignalsAreIgnored) {
  for (int s : {SIGPIPE, SIGXFSZ}) {
    SCOPED_TRACE(signal_name(s));
    TerminalRun run(veltran());
    ASSERT_NO_FATAL_FAILURE(open_set(run));
    run.signal(s);
    run.send("q");  // the save dialog: the editor still runs
    ASSERT_TRUE(run.wait_for_text("(D)on't save", 3));
    run.send("dq");
    ASSERT_TRUE(run.wait_for_exit());
    EXPECT_EQ(run.exit_code(), 0) << run.wait_status();
    expect_modes_restored(run);
  }
}

// Under nohup or `trap '' HUP` a hang-up stays ignored: the editor runs on.
TEST_F(EditorEndings, AHangUpInheritedIgnoredLeavesTheEditorRunning) {
  TerminalRunOptions o = veltran();
  o.arguments = {"-c", "trap '' HUP; exec \"$0\"", o.program};
  o.program = "/bin/sh";
  TerminalRun run(o);
  ASSERT_NO_FATAL_FAILURE(open_set(run));
  run.signal(SIGHUP);
  run.send("q");  // the save dialog: the editor still runs
  ASSERT_TRUE(run.wait_for_text("(D)on't save", 3));
  run.send("dq");
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.exit_code(), 0) << run.wait_status();
  expect_modes_restored(run);
  expect_no_more_files();
}

// ---- A terminal that stops reading -----------------------------------------

/// Whether the program is blocked writing to its terminal (descriptor 1).
bool blocked_writing(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string fd;
  in >> number >> fd;
  return (number == SYS_write || number == SYS_writev) && fd == "0x1";
}

/// Stops reading the terminal and changes its size again and again, each
/// change a whole new screen to send, until the program is stuck writing,
/// as behind an SSH link that has stalled.
bool stall(TerminalRun& run) {
  for (int change = 0; change < 20000; ++change) {
    run.resize(change % 2 == 0 ? 25 : 24, 80);  // the run reads nothing meanwhile
    poll(nullptr, 0, 2);
    int blocked = 0;
    while (blocked < 5 && blocked_writing(run.pid())) {
      ++blocked;
      poll(nullptr, 0, 10);
    }
    if (blocked == 5) return true;  // still there 50 ms on: stuck
  }
  return false;
}

TEST_F(EditorEndings, AStalledTerminalDoesNotKeepASignalFromEndingTheEditor) {
  struct Case {
    int signal;
    bool kept;  // asks the editor to end: the open set is kept first
  };
  for (const Case& c :
       {Case{SIGTERM, true}, Case{SIGHUP, true}, Case{SIGINT, false}, Case{SIGQUIT, false}}) {
    SCOPED_TRACE(signal_name(c.signal));
    TerminalRun run(veltran());
    ASSERT_NO_FATAL_FAILURE(open_set(run));
    ASSERT_TRUE(stall(run)) << "the editor never blocked on its terminal";
    run.signal(c.signal);
    ASSERT_TRUE(run.wait_for_exit_unread());
    EXPECT_EQ(run.killed_by(), c.signal) << run.wait_status();
    expect_modes_restored(run);
    if (c.kept) {
      EXPECT_EQ(read_file("SET.CTL.rescue"), users_set);
      ::unlink("SET.CTL.rescue");
    }
    expect_no_more_files();
  }
}

// ---- A file size limit ------------------------------------------------------

TEST_F(EditorEndings, ASaveOverTheFileSizeLimitEndsInTheErrorExit) {
  TerminalRunOptions o = veltran();
  // The limit in blocks of 512 bytes (1024 in bash): far below the set.
  o.arguments = {"-c", "ulimit -f 4 && exec \"$0\"", o.program};
  o.program = "/bin/sh";
  TerminalRun run(o);
  ASSERT_NO_FATAL_FAILURE(open_set(run, "BIG.CTL"));
  run.send("qnSET.CTL\r");
  ASSERT_TRUE(run.wait_for_text("File name to use for save is SET.CTL", 1));
  run.send("y");
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.exit_code(), 73) << run.wait_status();
  expect_modes_restored(run);
  EXPECT_EQ(run.row_text(1).substr(0, 30), "That is not a legal file name!");
  EXPECT_EQ(run.row_text(3).substr(0, 17), "Aborting program!");
  // Below it, on standard error: the cause, then the rescue copy that
  // could not be written either, the limit being the same everywhere.
  std::string cause = run.row_text(4);
  EXPECT_EQ(cause.rfind("veltran: ", 0), 0u) << run.screen_text();
  EXPECT_NE(cause.find("SET.CTL"), std::string::npos) << cause;
  EXPECT_NE(cause.find("File too large"), std::string::npos) << cause;
  // Written as plain lines, so they stand in the output as they are.
  EXPECT_NE(run.output().find("veltran: the open set could not be kept: " + dir.path +
                              "/SET.CTL.rescue: File too large; " + home +
                              "/SET.CTL.rescue: File too large; " + temporary +
                              "/SET.CTL.rescue: File too large"),
            std::string::npos)
      << run.screen_text();
  EXPECT_EQ(read_file("SET.CTL"), users_set);
  expect_no_more_files();
}

// A soft limit alone (`ulimit -S -f`) is lifted for the rescue copy: a
// change to a set far larger than the limit is kept whole at once, and the
// session goes on.
TEST_F(EditorEndings, ASoftFileSizeLimitDoesNotCostTheCopy) {
  TerminalRunOptions o = veltran();
  o.arguments = {"-c", "ulimit -S -f 4 && exec \"$0\"", o.program};
  o.program = "/bin/sh";
  TerminalRun run(o);
  ASSERT_NO_FATAL_FAILURE(open_set(run, "BIG.CTL"));
  run.send("e");
  ASSERT_TRUE(run.wait_for_text("Edit an existing Echo", 1));
  run.send("a");
  ASSERT_TRUE(run.wait_for_text("(D)elete an origin line"));
  run.send("d");
  ASSERT_TRUE(run.wait_for_text("to delete or (Pg Up)"));
  run.send("a");
  ASSERT_TRUE(run.wait_for_text("Do you really want to delete this origin line (Y/N)?"));
  run.send("y");
  // The delete page again: the copy was made durable before it was drawn.
  ASSERT_TRUE(run.wait_for_text("to delete or (Pg Up)"));
  EchoTable expected = faults::make_set(max_echoes, max_origin_lines, "big");
  EchoEntry& first = expected.slots[1];
  for (int line = 1; line < first.origin_count; ++line)
    first.origin_lines[line] = first.origin_lines[line + 1];
  first.origin_lines[first.origin_count].assign(origin_line_length, ' ');
  --first.origin_count;
  EXPECT_EQ(read_file("BIG.CTL.rescue"), origin_set_bytes(expected));
  run.signal(SIGKILL);
  run.wait_for_exit();
  EXPECT_EQ(read_file("BIG.CTL"), big);
}

}  // namespace
