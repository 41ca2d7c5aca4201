// How the programs end in a real terminal: every error exit leaves its
// blinking light red message on the screen, its cause on standard error
// below it and a non-zero status, and every way out (farewell, error exit,
// signals, Ctrl-C) gives the terminal back in the modes it had.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/pipe_run.h"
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

// ---------------------------------------------------------------------------
// A signal inherited ignored stays ignored, in every program and mode.

/// A program started as `trap '' HUP; exec PROGRAM ARGS` starts it, its
/// standard input and output pipes held by the test.
struct HangUpsIgnored {
  HangUpsIgnored(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& directory, int output_pipe_size = 0) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe";
      return;
    }
    if (output_pipe_size > 0) fcntl(out[1], F_SETPIPE_SZ, output_pipe_size);
    pid = fork();
    if (pid == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      if (chdir(directory.c_str()) != 0) _exit(126);
      std::vector<std::string> words = {"/bin/sh", "-c", "trap '' HUP; exec \"$0\" \"$@\"",
                                        program};
      words.insert(words.end(), arguments.begin(), arguments.end());
      std::vector<char*> argv;
      for (std::string& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_program = in[1];
    from_program = out[0];
  }
  ~HangUpsIgnored() {
    if (to_program >= 0) close(to_program);
    if (from_program >= 0) close(from_program);
    if (pid > 0 && !ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  /// A signal mask of /proc/PID/status ("SigIgn", "SigCgt"); empty once the
  /// program is gone.
  std::string mask(const std::string& name) const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind(name + ":", 0) == 0) return line.substr(name.size() + 1);
    return {};
  }
  static bool has(const std::string& mask, int signal_number) {
    if (mask.empty()) return false;
    return (std::stoull(mask, nullptr, 16) >> (signal_number - 1)) & 1;
  }
  /// Waits until the program is blocked in the system call `number` (on
  /// descriptor `fd`, unless -1), where the test holds it: its signals are
  /// taken by then, so a program that overrode the ignore has done so.
  /// False once the program is gone.
  bool blocked_in(long number, int fd = -1) {
    for (;;) {
      std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
      std::string now, first;  // "running" while it runs
      in >> now >> first;
      if (now == std::to_string(number) && (fd < 0 || first == "0x" + std::to_string(fd)))
        return true;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        return false;
      }
      usleep(1000);
    }
  }

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = write(to_program, bytes.data(), bytes.size());
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  void close_input() {
    close(to_program);
    to_program = -1;
  }
  std::string output() {
    std::string all;
    char buffer[65536];
    for (ssize_t n; (n = read(from_program, buffer, sizeof buffer)) > 0;)
      all.append(buffer, static_cast<std::size_t>(n));
    return all;
  }
  /// The wait status once it has ended.
  int wait() {
    if (!ended) waitpid(pid, &status, 0);
    ended = true;
    return status;
  }

  pid_t pid = -1;
  int to_program = -1;
  int from_program = -1;
  bool ended = false;
  int status = 0;  ///< the wait status once ended
};

void expect_exited_with(int status, int code) {
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  if (WIFEXITED(status)) {
    EXPECT_EQ(WEXITSTATUS(status), code);
  }
}

// Under nohup or `trap '' HUP` a hang-up must not end a run: cron jobs and
// scripts rely on it.  Each program is held where it waits (tolva for the
// lock on echoorig.ctl, the import for its text, the export for its reader)
// once it has taken its signals, then hung up on, then let go.  tolva asks
// for the lock again and again, sleeping between asks: it is caught asleep.
TEST(InheritedIgnore, AHangUpDoesNotEndTolva) {
  ScopedTempDir bbs;
  write_file(bbs.path + "/SETS.CTL", one_echo);
  write_file(bbs.path + "/echoorig.ctl", "old\r\n");
  int lock = open((bbs.path + "/echoorig.ctl").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  HangUpsIgnored run(TOLVA_PROGRAM, {"/A", "SETS.CTL"}, bbs.path);
  ASSERT_TRUE(run.blocked_in(SYS_clock_nanosleep));
  EXPECT_TRUE(HangUpsIgnored::has(run.mask("SigIgn"), SIGHUP)) << run.mask("SigIgn");
  ASSERT_EQ(kill(run.pid, SIGHUP), 0);
  close(lock);
  run.output();
  expect_exited_with(run.wait(), 0);
  EXPECT_EQ(read_file(bbs.path + "/echoorig.ctl"),
            "old\r\n 12 " + origin_line("The Byte Barn") + "\r\n");
}

TEST(InheritedIgnore, AHangUpDoesNotEndAnImport) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  HangUpsIgnored run(VELTRAN_PROGRAM, {"--import", "X.SET"}, bbs.path);
  ASSERT_TRUE(run.blocked_in(SYS_read, 0));
  EXPECT_TRUE(HangUpsIgnored::has(run.mask("SigIgn"), SIGHUP)) << run.mask("SigIgn");
  ASSERT_EQ(kill(run.pid, SIGHUP), 0);
  run.send("12\tThe Byte Barn\n");
  run.close_input();
  run.output();
  expect_exited_with(run.wait(), 0);
  EXPECT_EQ(read_file(bbs.path + "/X.SET"), one_echo);
}

TEST(InheritedIgnore, AHangUpDoesNotEndAnExport) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  std::vector<EchoLines> echoes;
  for (int area = 1; area <= 25; ++area)
    echoes.push_back({area, std::vector<std::string>(35, std::string(60, 'x'))});
  write_file(bbs.path + "/X.SET", set_file_bytes(echoes));
  // A pipe of one page, which the text overfills: the export waits for its
  // reader.
  HangUpsIgnored run(VELTRAN_PROGRAM, {"--export", "X.SET"}, bbs.path, 4096);
  ASSERT_TRUE(run.blocked_in(SYS_write, 1));
  EXPECT_TRUE(HangUpsIgnored::has(run.mask("SigIgn"), SIGHUP)) << run.mask("SigIgn");
  ASSERT_EQ(kill(run.pid, SIGHUP), 0);
  const std::string text = run.output();
  expect_exited_with(run.wait(), 0);
  EXPECT_TRUE(text.starts_with("# origin set X.SET\n")) << text.substr(0, 80);
  EXPECT_TRUE(text.ends_with("25\t" + std::string(60, 'x') + "\n"));
}

// ---------------------------------------------------------------------------
// A file size limit and a reader that went away end a batch run with a
// status and its cause, never by SIGXFSZ or SIGPIPE.

/// Runs `program` with `arguments` in `directory`, its standard output a
/// pipe whose reader has gone before the program starts.
PipeRunResult run_into_closed_pipe(const std::string& program,
                                   const std::vector<std::string>& arguments,
                                   const std::string& directory) {
  PipeRunResult result;
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return result;
  close(out[0]);  // the reader is gone
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    if (chdir(directory.c_str()) != 0) _exit(126);
    signal(SIGPIPE, SIG_DFL);  // as a shell starts a program
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;)
    result.err.append(buffer, static_cast<std::size_t>(n));
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return result;
}

struct BatchWriteFault {
  const char* name;
  const char* command;  ///< for /bin/sh; empty: `arguments` into a closed pipe
  std::vector<std::string> arguments;
  int status;
  const char* cause;  ///< in standard error
  friend void PrintTo(const BatchWriteFault& c, std::ostream* os) { *os << c.name; }
};

class BatchWriteFaults : public testing::TestWithParam<BatchWriteFault> {};

TEST_P(BatchWriteFaults, EndWithAStatusAndACauseLeavingTheOldSetWhole) {
  const BatchWriteFault& c = GetParam();
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  write_file(bbs.path + "/X.SET", one_echo);
  std::ostringstream big_text;  // a set far larger than the limit of 1 KiB
  for (int area = 1; area <= 25; ++area)
    for (int line = 0; line < 35; ++line) big_text << area << '\t' << std::string(60, 'y') << '\n';
  PipeRunResult r = *c.command != '\0'
                        ? run_shell(c.command, bbs.path, big_text.str())
                        : run_into_closed_pipe(VELTRAN_PROGRAM, c.arguments, bbs.path);
  EXPECT_EQ(r.exit_code, c.status) << r.err;
  EXPECT_NE(r.err.find(c.cause), std::string::npos) << r.err;
  EXPECT_EQ(read_file(bbs.path + "/X.SET"), one_echo);
  EXPECT_EQ(folder_entries(bbs.path),
            (std::vector<std::string>{"KEST.CTL", "X.SET", "config.bbs"}));
}

INSTANTIATE_TEST_SUITE_P(
    Veltran, BatchWriteFaults,
    testing::Values(BatchWriteFault{"ImportOverTheFileSizeLimit",
                                    "ulimit -f 2 && exec \"$VELTRAN\" --import X.SET",
                                    {},
                                    73,
                                    "veltran: X.SET: File too large"},
                    BatchWriteFault{"ImportOverTheFileSizeLimitAsANewSet",
                                    "ulimit -f 2 && \"$VELTRAN\" --import NEW.SET; s=$?; "
                                    "test ! -e NEW.SET && exit $s; exit 99",
                                    {},
                                    73,
                                    "veltran: NEW.SET: File too large"},
                    BatchWriteFault{"ExportToAReaderThatWentAway",
                                    "",
                                    {"--export", "X.SET"},
                                    74,
                                    "veltran: standard output could not be written: Broken pipe"},
                    BatchWriteFault{
                        "ExportOverTheFileSizeLimit",
                        "\"$VELTRAN\" --import BIG.SET || exit 99; "
                        "(ulimit -f 1 && exec \"$VELTRAN\" --export BIG.SET >OUT.TXT); s=$?; "
                        "rm -f BIG.SET OUT.TXT; exit $s",
                        {},
                        74,
                        "veltran: standard output could not be written: File too large"}),
    [](const testing::TestParamInfo<BatchWriteFault>& test) {
      return std::string(test.param.name);
    });

}  // namespace
