// The real tolva under faults: echoorig.ctl read-only, on a full disk or a
// directory, the origin set a directory, runs killed at random points and
// twenty appending runs at once.  Each time the exit status tells the failure
// and the file the user had is byte for byte as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/exit_status.h"
#include "platform/process/failure.h"
#include "platform/text/cp437.h"
#include "shared/origin_set.h"
#include "tests/faults/fault_support.h"
#include "tests/support/files/small_file_system.h"
#include "tests/support/files/temp_folder.h"
#include "tests/support/files/unnamed_user.h"

namespace {

using faults::RunOptions;
using faults::RunResult;

constexpr char not_found_message[] = " was not found. Are you sure you made one?";
// Old echoorig.ctl text, in lines as tolva writes them, so a stray cut or an
// appended fragment shows.
const std::string old_echoorig =
    "  1 an older origin line, left by an earlier run                 \r\n"
    " 42 another one                                                  \r\n"
    "200 and a third                                                  \r\n";

/// The lines of a run's output that start with "tolva: ": the causes.
std::string cause_lines(const std::string& output) {
  std::string causes;
  for (std::size_t at = 0; at < output.size();) {
    std::size_t end = output.find('\n', at);
    end = end == std::string::npos ? output.size() : end + 1;
    if (output.compare(at, 7, "tolva: ") == 0) causes += output.substr(at, end - at);
    at = end;
  }
  return causes;
}

/// `args` with --dry-run in front.
std::vector<std::string> dry(std::vector<std::string> args) {
  args.insert(args.begin(), "--dry-run");
  return args;
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/// The lines tolva may write for `table`: for each area, its possible lines.
std::map<std::string, std::set<std::string>> possible_lines(const EchoTable& table) {
  std::map<std::string, std::set<std::string>> lines;
  for (int slot = 1; slot <= table.echo_count; ++slot) {
    const EchoEntry& entry = table.slots[slot];
    char number[16];
    std::snprintf(number, sizeof number, "%3d", static_cast<int>(entry.area_number));
    for (int line = 1; line <= entry.origin_count; ++line)
      lines[number].insert(std::string(number) + " " + entry.origin_lines[line] + "\r\n");
  }
  return lines;
}

/// Splits `text` after each CR LF; a rest without one is the last element.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    end = end == std::string::npos ? text.size() : end + 2;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

/// True when `text` is one whole output of tolva for `table`: one line per
/// echo, in slot order, each one of that echo's lines.
bool whole_output(const std::string& text, const EchoTable& table) {
  auto possible = possible_lines(table);
  std::vector<std::string> lines = split_lines(text);
  if (static_cast<int>(lines.size()) != table.echo_count) return false;
  for (int slot = 1; slot <= table.echo_count; ++slot) {
    const std::string& line = lines[slot - 1];
    auto& allowed = possible[line.substr(0, 3)];
    if (line.size() != 66 || !allowed.count(line)) return false;
  }
  return true;
}

struct TolvaFaults : ::testing::Test {
  ScopedTempDir dir;
  EchoTable set = faults::make_set(3, 4, "new");
  void SetUp() override { write_file("SET.CTL", origin_set_bytes(set)); }
};

// ---- echoorig.ctl that cannot be written -----------------------------------

struct WriteFault {
  const char* name;
  std::vector<std::string> args;
  std::string old_text;       // echoorig.ctl before the run
  long long file_size_limit;  // -1: none
  bool read_only;             // echoorig.ctl 0444, tolva without root
};

TEST_F(TolvaFaults, EchoOrigThatCannotBeWrittenIsLeftWhole) {
  const std::vector<WriteFault> cases = {
      {"read-only, replacing", {"SET.CTL"}, old_echoorig, -1, true},
      {"read-only, appending", {"/A", "SET.CTL"}, old_echoorig, -1, true},
      {"full disk, replacing", {"SET.CTL"}, old_echoorig, 100, false},
      {"full disk, appending: room for part of a line",
       {"/A", "SET.CTL"},
       old_echoorig,
       static_cast<long long>(old_echoorig.size()) + 30,
       false},
      {"full disk, appending: no room at all",
       {"/A", "SET.CTL"},
       old_echoorig,
       static_cast<long long>(old_echoorig.size()),
       false},
      {"full disk, appending over an end mark",
       {"/A", "SET.CTL"},
       old_echoorig + "\x1a",
       static_cast<long long>(old_echoorig.size()) + 30,
       false},
      {"full disk, appending over a padded end mark",
       {"/A", "SET.CTL"},
       old_echoorig + std::string(40, '\x1a'),
       static_cast<long long>(old_echoorig.size()) + 70,
       false},
  };
  // Read-only cases need a child without root; the others run in any case.
  const bool unprivileged = faults::can_run_unprivileged();
  std::string skipped;
  for (const WriteFault& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.read_only && !unprivileged) {
      skipped =
          "cannot drop root, or the test folder is out of an unprivileged user's reach, so a "
          "read-only file stays writable";
      continue;
    }
    unlink("echoorig.ctl");
    write_file("echoorig.ctl", c.old_text);
    RunOptions options;
    options.file_size_limit = c.file_size_limit;
    if (c.read_only) {
      chmod("echoorig.ctl", 0444);
      chmod(".", 0777);  // the folder stays writable: only the file is protected
      options.unprivileged = true;
    }
    // The dry run meets the fault first, as the run will: the same status
    // and the same cause, and nothing written.
    RunResult preview = faults::run_tolva(dry(c.args), options);
    EXPECT_EQ(read_file("echoorig.ctl"), c.old_text);
    RunResult r = faults::run_tolva(c.args, options);
    EXPECT_EQ(r.exit_status, 73) << r.output;
    EXPECT_EQ(preview.exit_status, 73) << preview.output;
    EXPECT_NE(cause_lines(r.output), "");
    EXPECT_EQ(cause_lines(preview.output), cause_lines(r.output));
    EXPECT_EQ(r.output.find(not_found_message), std::string::npos) << r.output;
    EXPECT_EQ(read_file("echoorig.ctl"), c.old_text);
    if (c.read_only) {
      EXPECT_EQ(mode_of("echoorig.ctl"), 0444u);
    }
    EXPECT_EQ(faults::folder_entries("."),
              (std::vector<std::string>{"SET.CTL", "echoorig.ctl"}));  // no temporary left
  }
  if (!skipped.empty()) GTEST_SKIP() << "read-only cases: " << skipped;
}

// A folder where echoorig.ctl belongs: echoorig.ctl cannot be written (73),
// which sends the sysop to echoorig.ctl, not to the set's name (64).
TEST_F(TolvaFaults, EchoOrigThatIsAFolderCannotBeWritten) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"SET.CTL"}, std::vector<std::string>{"/A", "SET.CTL"}}) {
    SCOPED_TRACE(args.size() == 1 ? "replacing" : "appending");
    ASSERT_EQ(mkdir("echoorig.ctl", 0755), 0);
    write_file("echoorig.ctl/inside", "kept");
    RunResult r = faults::run_tolva(args);
    EXPECT_EQ(r.exit_status, 73) << r.output;
    EXPECT_EQ(r.output.find(not_found_message), std::string::npos) << r.output;
    EXPECT_TRUE(is_directory("echoorig.ctl"));
    EXPECT_EQ(faults::folder_entries("echoorig.ctl"), std::vector<std::string>{"inside"});
    EXPECT_EQ(read_file("echoorig.ctl/inside"), "kept");
    EXPECT_EQ(faults::folder_entries("."), (std::vector<std::string>{"SET.CTL", "echoorig.ctl"}));
    unlink("echoorig.ctl/inside");
    rmdir("echoorig.ctl");
  }
}

// ---- echoorig.ctl where the BBS has it -------------------------------------

struct stat stat_of(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st;
}

bool is_link(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Root's cron job writes echoorig.ctl for a BBS that runs as user bbs and
// reads a 0600 file: the file stays the BBS's, in both modes.
TEST_F(TolvaFaults, RootKeepsTheOwnerOfEchoOrig) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"SET.CTL"}, std::vector<std::string>{"/A", "SET.CTL"}}) {
    SCOPED_TRACE(args.size() == 1 ? "replacing" : "appending");
    write_file("echoorig.ctl", old_echoorig);
    ASSERT_EQ(chown("echoorig.ctl", 4321, 8765), 0);
    ASSERT_EQ(chmod("echoorig.ctl", 0600), 0);
    RunResult r = faults::run_tolva(args);
    EXPECT_EQ(r.exit_status, 0) << r.output;
    struct stat st = stat_of("echoorig.ctl");
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(faults::folder_entries("."), (std::vector<std::string>{"SET.CTL", "echoorig.ctl"}));
  }
}

// A file without write bits is read-only for root too, as the DOS attribute
// was; access() would have let root write it.
TEST_F(TolvaFaults, ReadOnlyEchoOrigStaysAsItIsWhoeverRuns) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"SET.CTL"}, std::vector<std::string>{"/A", "SET.CTL"}}) {
    SCOPED_TRACE(args.size() == 1 ? "replacing" : "appending");
    write_file("echoorig.ctl", old_echoorig);
    chmod("echoorig.ctl", 0444);
    RunResult r = faults::run_tolva(args);
    EXPECT_EQ(r.exit_status, 73) << r.output;
    EXPECT_EQ(read_file("echoorig.ctl"), old_echoorig);
    EXPECT_EQ(mode_of("echoorig.ctl"), 0444u);
    EXPECT_EQ(faults::folder_entries("."), (std::vector<std::string>{"SET.CTL", "echoorig.ctl"}));
    chmod("echoorig.ctl", 0644);
  }
}

// The BBS user may write echoorig.ctl but not create files in its folder:
// no temporary file fits beside it, so the file is written in place, as /A
// and any shell redirection write it.
TEST_F(TolvaFaults, EchoOrigInAFolderThatTakesNoNewFileIsWrittenInPlace) {
  chmod(".", 0777);
  if (!faults::can_run_unprivileged()) GTEST_SKIP() << "cannot run tolva as an ordinary user";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"SET.CTL"}, std::vector<std::string>{"/A", "SET.CTL"}}) {
    SCOPED_TRACE(args.size() == 1 ? "replacing" : "appending");
    write_file("echoorig.ctl", old_echoorig);
    chmod("echoorig.ctl", 0666);
    const ino_t inode = stat_of("echoorig.ctl").st_ino;
    chmod(".", 0555);
    RunOptions options;
    options.unprivileged = true;
    RunResult r = faults::run_tolva(args, options);
    chmod(".", 0777);
    EXPECT_EQ(r.exit_status, 0) << r.output;
    std::string text = read_file("echoorig.ctl");
    if (args.size() == 1) {
      EXPECT_TRUE(whole_output(text, set)) << text;
    } else {
      EXPECT_TRUE(whole_output(text.substr(old_echoorig.size()), set)) << text;
    }
    EXPECT_EQ(stat_of("echoorig.ctl").st_ino, inode);
    EXPECT_EQ(faults::folder_entries("."), (std::vector<std::string>{"SET.CTL", "echoorig.ctl"}));
  }
}

// echoorig.ctl as a link to where the BBS reads it, whose file is not there
// yet (the first run, or the BBS took it away): the file is made there and
// the link stays, in both modes.
TEST_F(TolvaFaults, EchoOrigLinkWithoutItsFileGetsItsFile) {
  ASSERT_EQ(mkdir("BBS", 0755), 0);
  ASSERT_EQ(symlink("BBS/ECHOORIG.CTL", "echoorig.ctl"), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"SET.CTL"}, std::vector<std::string>{"/A", "SET.CTL"}}) {
    SCOPED_TRACE(args.size() == 1 ? "replacing" : "appending");
    unlink("BBS/ECHOORIG.CTL");
    RunResult r = faults::run_tolva(args);
    EXPECT_EQ(r.exit_status, 0) << r.output;
    EXPECT_TRUE(is_link("echoorig.ctl"));
    EXPECT_TRUE(whole_output(read_file("BBS/ECHOORIG.CTL"), set));
    EXPECT_EQ(faults::folder_entries("BBS"), std::vector<std::string>{"ECHOORIG.CTL"});
  }
}

// ---- Odd sets and command lines ----------------------------------------------

// A set that is a pipe would hold the open for ever, /dev/zero would never
// end: both are refused at once as unusable names (the alarm only turns a
// hang into a failure).
TEST_F(TolvaFaults, SetThatIsNoRegularFileIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo("PIPE.CTL", 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", "ZERO.CTL"), 0);
  write_file("echoorig.ctl", old_echoorig);
  RunOptions options;
  options.hang_limit_seconds = 60;
  for (const char* name : {"PIPE.CTL", "zero.ctl", "/dev/zero", "\\dev\\zero", "/dev/tty"}) {
    for (bool append : {false, true}) {
      SCOPED_TRACE(std::string(name) + (append ? " /A" : ""));
      std::vector<std::string> args = {name};
      if (append) args.insert(args.begin(), "/A");
      RunResult r = faults::run_tolva(args, options);
      EXPECT_EQ(r.signal, 0) << "hung";
      EXPECT_EQ(r.exit_status, 64) << r.output;
      EXPECT_EQ(read_file("echoorig.ctl"), old_echoorig);
    }
  }
}

// A crontab or script saved with DOS line ends passes "SET.CTL\r".
TEST_F(TolvaFaults, CommandLineEndsAtItsCr) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"SET.CTL\r"}, std::vector<std::string>{"/A", "SET.CTL\r\n"},
        std::vector<std::string>{"SET.CTL", "\r"}}) {
    unlink("echoorig.ctl");
    RunResult r = faults::run_tolva(args);
    EXPECT_EQ(r.exit_status, 0) << r.output;
    EXPECT_TRUE(whole_output(read_file("echoorig.ctl"), set));
  }
}

// A set the editor saved as CAFé.CTL (its name typed as the PC byte 0x82)
// is the file CAFé.CTL in UTF-8, which any Linux tool shows, and tolva
// named from a UTF-8 shell finds it.
TEST_F(TolvaFaults, Utf8NameNamesTheSetTheEditorSaved) {
  save_origin_set("CAF\x82.CTL", set);
  EXPECT_EQ(faults::folder_entries("."), (std::vector<std::string>{"CAF\xC3\xA9.CTL", "SET.CTL"}));
  RunResult r = faults::run_tolva({"caf\xC3\xA9.ctl"});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_TRUE(whole_output(read_file("echoorig.ctl"), set));
}

// A name made to steer a terminal (CSI as the C1 byte 0x9B, ESC, BEL) comes
// out of the "was not found" line as glyphs: no ESC, no C1 character.
TEST_F(TolvaFaults, HostileNameIsPrintedAsGlyphsOnly) {
  for (const char* name : {"\2332J\23331mX", "\302\2332J", "A\x1b[2JB", "A\aB"}) {
    SCOPED_TRACE(name);
    RunResult r = faults::run_tolva({name});
    EXPECT_NE(r.exit_status, 0);
    EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find('\a'), std::string::npos) << r.output;
    for (std::size_t i = 0; i < r.output.size();) {
      Utf8Step step = utf8_decode(std::string_view(r.output).substr(i));
      ASSERT_GT(step.length, 0);
      EXPECT_FALSE(step.code >= 0x80 && step.code < 0xA0) << r.output;
      i += static_cast<std::size_t>(step.length);
    }
  }
  // \233 is the byte 0x9B, the PC's cent sign, whose UTF-8 is \302\242.
  EXPECT_NE(
      faults::run_tolva({"\2332J"}).output.find("\302\2422J" + std::string(not_found_message)),
      std::string::npos);
}

TEST_F(TolvaFaults, OriginSetThatIsADirectoryFailsBeforeEchoOrigIsOpened) {
  ASSERT_EQ(mkdir("SETDIR", 0755), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"SETDIR"}, std::vector<std::string>{"/A", "setdir"}}) {
    write_file("echoorig.ctl", old_echoorig);
    RunResult r = faults::run_tolva(args);
    EXPECT_EQ(r.exit_status, 64) << r.output;
    EXPECT_EQ(r.output.find(not_found_message), std::string::npos) << r.output;
    EXPECT_EQ(read_file("echoorig.ctl"), old_echoorig);
  }
}

// The largest set file taken: one origin line of NULs, which are left out,
// so the line is blank.  The picker reads it through a small buffer.
TEST_F(TolvaFaults, LargestOriginSetTakenTakesBoundedMemory) {
  write_file("HUGE.CTL", "  1\r\n  7\r\n  1\r\n");
  ASSERT_EQ(truncate("HUGE.CTL", most_set_file_bytes), 0);
  RunResult r = faults::run_tolva({"HUGE.CTL"});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(read_file("echoorig.ctl"), "  7 " + std::string(60, ' ') + "\r\n");
  EXPECT_LT(r.max_rss_kb, 256 * 1024) << "kilobytes";
}

// A set larger than the format can hold, sparse so that it costs no disk
// (a byte more than the bound, 2 GiB, a terabyte), is refused before a
// byte of it is read: 65, at once, and echoorig.ctl is left as it was.  A
// read of the terabyte would hold root's cron for an hour.
TEST_F(TolvaFaults, OriginSetLargerThanTheFormatHoldsIsRefusedAtOnce) {
  write_file("echoorig.ctl", "old\r\n");
  for (long long size : {static_cast<long long>(most_set_file_bytes) + 1, 2LL << 30, 1LL << 40}) {
    SCOPED_TRACE(size);
    write_file("HUGE.CTL", "  1\r\n  7\r\n  1\r\n");
    if (truncate("HUGE.CTL", size) != 0) GTEST_SKIP() << "no sparse file of " << size << " here";
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"HUGE.CTL"}, {"--dry-run", "HUGE.CTL"}, {"--check=1:2/3", "HUGE.CTL"}}) {
      SCOPED_TRACE(args.front());
      RunOptions options;
      options.hang_limit_seconds = 20;  // a read of the whole file fails here at once
      RunResult r = faults::run_tolva(args, options);
      EXPECT_EQ(r.exit_status, 65) << r.output;
      EXPECT_NE(r.output.find("HUGE.CTL: " + std::to_string(size) + " bytes, more than"),
                std::string::npos)
          << r.output;
    }
    EXPECT_EQ(read_file("echoorig.ctl"), "old\r\n");
  }
}

// ---- Concurrent and killed runs --------------------------------------------

// Twenty pickers appending to one echoorig.ctl at once, which ends with a
// Ctrl-Z end mark: the mark goes, and every line of every run is there, whole.
TEST_F(TolvaFaults, TwentyAppendingRunsAtOnceLoseNoLine) {
  constexpr int runs = 20;
  constexpr int rounds = 5;
  auto possible = possible_lines(set);
  write_file("echoorig.ctl", old_echoorig + "\x1a");
  for (int round = 1; round <= rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<int> pids;
    for (int i = 0; i < runs; ++i) pids.push_back(faults::start_tolva({"/A", "SET.CTL"}));
    for (int pid : pids) EXPECT_EQ(faults::wait_exit(pid), 0);

    std::string text = read_file("echoorig.ctl");
    ASSERT_EQ(text.substr(0, old_echoorig.size()), old_echoorig);
    std::vector<std::string> lines = split_lines(text.substr(old_echoorig.size()));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(round * runs * set.echo_count));
    std::map<std::string, int> per_area;
    for (const std::string& line : lines) {
      ASSERT_EQ(line.size(), 66u) << line;
      ASSERT_TRUE(possible[line.substr(0, 3)].count(line)) << "not a whole line: " << line;
      ++per_area[line.substr(0, 3)];
    }
    for (auto& [area, count] : per_area) EXPECT_EQ(count, round * runs) << area;
  }
}

// A replacing run ended at a random point, by SIGKILL or by a signal that
// can be caught, leaves echoorig.ctl as it was or as one whole new output:
// the BBS never reads half a file.  A catchable signal leaves no temporary
// file either (the picker's handler removes it); neither does a kill while
// the new file is written, since it has no name until it is whole, but one
// in the few instructions between naming it and renaming it can.
TEST_F(TolvaFaults, RunEndedAtARandomPointLeavesOldOrWholeNewEchoOrig) {
  // A large set makes loading and writing last long enough to be hit.
  set = faults::make_set(max_echoes, max_origin_lines, "big");
  write_file("SET.CTL", origin_set_bytes(set));

  auto start = std::chrono::steady_clock::now();
  int pid = faults::start_tolva({"SET.CTL"});
  ASSERT_EQ(faults::wait_exit(pid), 0);
  auto full_run = std::chrono::steady_clock::now() - start;  // only to spread the kills
  ASSERT_TRUE(whole_output(read_file("echoorig.ctl"), set));

  const std::vector<std::string> untouched = {"SET.CTL", "echoorig.ctl"};
  std::mt19937 random(20240601);
  std::uniform_int_distribution<long long> delay(
      0, std::chrono::duration_cast<std::chrono::microseconds>(full_run).count() * 6 / 5);
  for (int signal : {SIGKILL, SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    int old_kept = 0, new_whole = 0, left_behind = 0;
    for (int i = 0; i < 60; ++i) {
      write_file("echoorig.ctl", old_echoorig);
      pid = faults::start_tolva({"SET.CTL"});
      std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
      kill(pid, signal);
      faults::wait_exit(pid);
      std::string text = read_file("echoorig.ctl");
      if (text == old_echoorig) {
        ++old_kept;
      } else {
        ASSERT_TRUE(whole_output(text, set)) << "kill " << i << " left " << text.size() << " bytes";
        ++new_whole;
      }
      std::vector<std::string> entries = faults::folder_entries(".");
      if (entries != untouched) {
        ++left_behind;
        for (const std::string& name : entries) {
          if (name != "SET.CTL" && name != "echoorig.ctl") unlink(name.c_str());
        }
      }
    }
    if (signal != SIGKILL) {
      EXPECT_EQ(left_behind, 0);
    }
    std::printf(
        "60 runs ended by %s: %d left the old echoorig.ctl, %d a whole new one, %d a "
        "temporary file\n",
        strsignal(signal), old_kept, new_whole, left_behind);
  }
}

// ---- A lock held too long ---------------------------------------------------

// Another program holds echoorig.ctl's lock and never lets go (a stuck
// picker, a BBS that locks it while reading): tolva /A waits for it half a
// minute, then ends with 75 so that cron tries again at its next run.
TEST_F(TolvaFaults, AppendGivesUpOnALockHeldTooLong) {
  write_file("echoorig.ctl", old_echoorig);
  int holder = open("echoorig.ctl", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  RunOptions options;
  options.hang_limit_seconds = 120;  // far beyond the wait: a run that never ends fails at once
  // The dry run tries the lock once and tells at once what the run will end
  // with (well within the hang limit, which a wait of 30 s would pass).
  RunOptions no_wait;
  no_wait.hang_limit_seconds = 20;
  RunResult preview = faults::run_tolva({"--dry-run", "/A", "SET.CTL"}, no_wait);
  EXPECT_EQ(preview.exit_status, 75) << preview.output;
  EXPECT_EQ(cause_lines(preview.output),
            "tolva: echoorig.ctl: another program holds its lock (a run waits 30 s for it, then "
            "gives up); try again later\n");
  RunResult r = faults::run_tolva({"/A", "SET.CTL"}, options);
  close(holder);
  EXPECT_EQ(r.exit_status, exit_code::temp_fail) << r.output;
  EXPECT_NE(r.output.find("tolva: echoorig.ctl: another program has held its lock for 30 s; try "
                          "again later\n"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(read_file("echoorig.ctl"), old_echoorig);
}

// A set that another program keeps locked (a set written in place, under
// its exclusive lock, by a stuck writer): the run waits half a minute for
// it and ends with 75, writing nothing; the dry run, run meanwhile, tries
// the lock once and ends with 75 at once.  The same for an --also set.
TEST_F(TolvaFaults, ASetKeptLockedEndsTheRunAndItsDryRunWith75) {
  write_file("MORE.CTL", origin_set_bytes(faults::make_set(2, 3, "more")));
  write_file("echoorig.ctl", old_echoorig);
  int holder = open("MORE.CTL", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  RunOptions options;
  options.hang_limit_seconds = 120;
  const int real = faults::start_tolva({"--also=MORE.CTL", "/A", "SET.CTL"}, options);
  RunOptions no_wait;
  no_wait.hang_limit_seconds = 20;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--dry-run", "--also=MORE.CTL", "SET.CTL"},
        std::vector<std::string>{"--dry-run", "--also=MORE.CTL", "/A", "SET.CTL"},
        std::vector<std::string>{"--dry-run", "--also=SET.CTL", "MORE.CTL"}}) {
    RunResult preview = faults::run_tolva(args, no_wait);
    EXPECT_EQ(preview.exit_status, 75) << preview.output;
    EXPECT_EQ(preview.output,
              "tolva: MORE.CTL: another program holds its lock (a run waits 30 s for it, then "
              "gives up); try again later\n");
  }
  EXPECT_EQ(faults::wait_exit(real), 75);
  close(holder);
  EXPECT_EQ(read_file("echoorig.ctl"), old_echoorig);
  // Let go, every run goes through.
  EXPECT_EQ(faults::run_tolva({"--dry-run", "--also=MORE.CTL", "SET.CTL"}).exit_status, 0);
}

// ---- A full disk ------------------------------------------------------------

// echoorig.ctl on a file system that is full: the dry run measures the free
// space against what the run writes (a replace: the whole new file beside
// the old one; /A: the blocks the file grows by) and ends as the run does,
// 73 with the same cause where the run finds no room, 0 where an append
// still fits in the last block the file holds.
TEST_F(TolvaFaults, TheDryRunMeetsAFullDiskAsTheRunDoes) {
  const std::string more = origin_set_bytes(faults::make_set(2, 3, "more"));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> old_text;  // nullopt: no echoorig.ctl yet
    int status;
  };
  const Case cases[] = {
      {"replacing, no file yet", {"SET.CTL"}, std::nullopt, 73},
      {"replacing beside the old file", {"SET.CTL"}, old_echoorig, 73},
      {"several sets, replacing", {"--also=MORE.CTL", "SET.CTL"}, old_echoorig, 73},
      {"appending, no file yet", {"/A", "SET.CTL"}, std::nullopt, 73},
      {"appending past the last block held", {"/A", "SET.CTL"}, std::string(4050, 'o'), 73},
      {"several sets, appending past it",
       {"--also=MORE.CTL", "/A", "SET.CTL"},
       std::string(3900, 'o') + "\r\n",
       73},
      {"appending into the last block held", {"/A", "SET.CTL"}, old_echoorig, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmallFileSystem board(dir.path + "/board");
    if (!board.mounted) GTEST_SKIP() << "no file system of its own can be mounted here";
    ASSERT_EQ(chdir(board.path.c_str()), 0);
    write_file("SET.CTL", origin_set_bytes(set));
    write_file("MORE.CTL", more);
    if (c.old_text) write_file("echoorig.ctl", *c.old_text);
    board.fill();
    const std::vector<std::string> before = faults::folder_entries(".");
    RunResult preview = faults::run_tolva(dry(c.args));
    EXPECT_EQ(faults::folder_entries("."), before);
    if (c.old_text) {
      EXPECT_EQ(read_file("echoorig.ctl"), *c.old_text);
    }
    RunResult r = faults::run_tolva(c.args);
    EXPECT_EQ(r.exit_status, c.status) << r.output;
    EXPECT_EQ(preview.exit_status, c.status) << preview.output;
    EXPECT_EQ(cause_lines(preview.output), cause_lines(r.output));
    if (c.status != 0) {
      EXPECT_EQ(cause_lines(r.output),
                "tolva: echoorig.ctl: " + std::string(strerror(ENOSPC)) + "\n");
      if (c.old_text) {
        EXPECT_EQ(faults::folder_entries("."), before);  // no temporary left
        EXPECT_EQ(read_file("echoorig.ctl"), *c.old_text);
      } else if (c.args.size() > 1 && c.args[c.args.size() - 2] == "/A") {
        // /A made the file under its lock, and no byte went in.
        EXPECT_EQ(read_file("echoorig.ctl"), "");
      } else {
        EXPECT_EQ(faults::folder_entries("."), before);
      }
    }
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
  }
}

// ---- Links planted by the BBS user ------------------------------------------

/// The BBS user, by number alone: no passwd entry is needed to own files.
const uid_t bbs_user = unnamed_user();
const std::string bbs_owner = unnamed_user_text();
const std::string secret_text = "root:only root may read or write this\n";

/// Root's cron job in a board folder that belongs to the BBS user, beside a
/// folder only root may enter (with a file of root's in it) and a folder of
/// the BBS user's own (where the BBS reads echoorig.ctl).
struct PlantedLinks : ::testing::Test {
  ScopedTempDir secret;  // root's, 0700
  ScopedTempDir board;   // the current folder from here on
  EchoTable set = faults::make_set(3, 4, "new");
  std::string data;  // the BBS user's own folder

  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the rule is root's: the tests must run as root";
    write_file(secret.path + "/shadow", secret_text);
    ASSERT_EQ(chmod((secret.path + "/shadow").c_str(), 0600), 0);
    ASSERT_EQ(chmod(secret.path.c_str(), 0700), 0);
    data = board.path + "/data";
    ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
    write_file(data + "/echoorig.ctl", old_echoorig);
    for (const std::string& path : {board.path, data, data + "/echoorig.ctl"})
      ASSERT_EQ(chown(path.c_str(), bbs_user, bbs_user), 0);
    write_file("SET.CTL", origin_set_bytes(set));
  }
  /// A link planted by the BBS user.
  void plant_link(const std::string& target, const std::string& name) {
    ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
    ASSERT_EQ(lchown(name.c_str(), bbs_user, bbs_user), 0);
  }
};

struct Planted {
  const char* name;
  std::function<void(PlantedLinks&)> plant;
  std::vector<std::vector<std::string>> runs;  // tolva's arguments, each run refused alike
  int status;
  std::string cause;  // the line on standard error
};

// bbs makes echoorig.ctl (or the set) lead into root's folder; root's cron
// runs tolva there.  Every mode is refused, the dry run too, with a cause
// naming both owners, and nothing of root's is made or changed.
TEST_F(PlantedLinks, RootIsNotLedByTheBbsUsersLinks) {
  const std::vector<std::vector<std::string>> every_write = {
      {"SET.CTL"}, {"/A", "SET.CTL"}, {"--dry-run", "SET.CTL"}, {"--dry-run", "/A", "SET.CTL"}};
  const std::vector<Planted> cases = {
      {"echoorig.ctl a link to a file of root's",
       [](PlantedLinks& t) { t.plant_link(t.secret.path + "/shadow", "echoorig.ctl"); },
       every_write, 73,
       "tolva: echoorig.ctl: a link owned by " + bbs_owner +
           " to a file owned by root (0): not "
           "followed\n"},
      {"echoorig.ctl a link to a file not there yet in root's folder",
       [](PlantedLinks& t) { t.plant_link(t.secret.path + "/cron-job", "echoorig.ctl"); },
       every_write, 73,
       "tolva: echoorig.ctl: a link owned by " + bbs_owner +
           " to a file not there yet in a folder "
           "owned by root (0): not followed\n"},
      {"echoorig.ctl a link to a link of root's own",
       [](PlantedLinks& t) {
         ASSERT_EQ(symlink("shadow", (t.secret.path + "/alias").c_str()), 0);
         t.plant_link(t.secret.path + "/alias", "echoorig.ctl");
       },
       every_write, 73,
       "tolva: echoorig.ctl: a link owned by " + bbs_owner +
           " to a file owned by root (0): not "
           "followed\n"},
      {"echoorig.ctl a hard link to a file of root's",
       [](PlantedLinks& t) {
         ASSERT_EQ(link((t.secret.path + "/shadow").c_str(), "echoorig.ctl"), 0);
       },
       every_write, 73,
       "tolva: echoorig.ctl: a file with other hard links, owned by root (0), in a folder "
       "owned by " +
           bbs_owner + ": not written in place\n"},
      {"the set a link to a file of root's",
       [](PlantedLinks& t) {
         write_file(t.secret.path + "/SECRET.SET", origin_set_bytes(faults::make_set(1, 1, "x")));
         t.plant_link(t.secret.path + "/SECRET.SET", "LINK.SET");
       },
       {{"LINK.SET"}, {"/A", "LINK.SET"}, {"--dry-run", "LINK.SET"}},
       74,
       "tolva: LINK.SET: a link owned by " + bbs_owner +
           " to a file owned by root (0): not followed\n"},
      {"the set in a folder reached through a link to root's folder",
       [](PlantedLinks& t) {
         write_file(t.secret.path + "/SECRET.SET", origin_set_bytes(faults::make_set(1, 1, "x")));
         t.plant_link(t.secret.path, "SETS");
       },
       {{"SETS\\SECRET.SET"}, {"--dry-run", "SETS\\SECRET.SET"}},
       74,
       "tolva: SETS\\SECRET.SET: on the way, a link owned by " + bbs_owner +
           " to a folder owned by "
           "root (0): not followed\n"},
  };
  for (const Planted& c : cases) {
    SCOPED_TRACE(c.name);
    c.plant(*this);
    if (HasFatalFailure()) return;
    const std::vector<std::string> board_before = faults::folder_entries(".");
    const std::vector<std::string> secret_before = faults::folder_entries(secret.path);
    for (const std::vector<std::string>& args : c.runs) {
      SCOPED_TRACE(testing::PrintToString(args));
      RunResult r = faults::run_tolva(args);
      EXPECT_EQ(r.exit_status, c.status) << r.output;
      EXPECT_NE(r.output.find(c.cause), std::string::npos) << r.output;
      EXPECT_EQ(read_file(secret.path + "/shadow"), secret_text);
      EXPECT_EQ(stat_of(secret.path + "/shadow").st_uid, 0u);
      EXPECT_EQ(faults::folder_entries(secret.path), secret_before);
      EXPECT_EQ(faults::folder_entries("."), board_before);
    }
    for (const std::string& name : faults::folder_entries(".")) {
      if (name != "SET.CTL" && name != "data") unlink(name.c_str());
    }
    unlink((secret.path + "/SECRET.SET").c_str());
    unlink((secret.path + "/alias").c_str());
  }
}

// The supported case: the BBS user's own link (or hard link) to the BBS
// user's own file, written by root's cron, replaced and appended to.
TEST_F(PlantedLinks, TheBbsUsersOwnLinksAreStillWritten) {
  const std::string target = data + "/echoorig.ctl";
  struct Case {
    const char* name;
    bool hard_link;
    bool append;
  };
  for (const Case& c :
       {Case{"a link, replacing", false, false}, Case{"a link, appending", false, true},
        Case{"a hard link, replacing", true, false}, Case{"a hard link, appending", true, true}}) {
    SCOPED_TRACE(c.name);
    write_file(target, old_echoorig);
    if (c.hard_link) {
      ASSERT_EQ(link(target.c_str(), "echoorig.ctl"), 0);
    } else {
      plant_link("data/echoorig.ctl", "echoorig.ctl");
    }
    std::vector<std::string> args = {"SET.CTL"};
    if (c.append) args.insert(args.begin(), "/A");
    std::vector<std::string> dry_args = args;
    dry_args.insert(dry_args.begin(), "--dry-run");
    RunResult dry = faults::run_tolva(dry_args);
    EXPECT_EQ(dry.exit_status, 0) << dry.output;
    RunResult r = faults::run_tolva(args);
    EXPECT_EQ(r.exit_status, 0) << r.output;
    std::string text = read_file(target);
    EXPECT_TRUE(whole_output(c.append ? text.substr(old_echoorig.size()) : text, set)) << text;
    EXPECT_EQ(read_file("echoorig.ctl"), text);
    EXPECT_EQ(is_link("echoorig.ctl"), !c.hard_link);
    EXPECT_EQ(stat_of(target).st_uid, bbs_user);
    unlink("echoorig.ctl");
  }
  // A link of the BBS user's to a file not there yet in the BBS user's
  // folder: the file is made there.
  unlink(target.c_str());
  plant_link("data/echoorig.ctl", "echoorig.ctl");
  RunResult r = faults::run_tolva({"SET.CTL"});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_TRUE(whole_output(read_file(target), set));
  EXPECT_TRUE(is_link("echoorig.ctl"));
}

// ---- Several sets in one run, and quiet runs --------------------------------

// Pickers appending two sets each (--also) at once: each run's lines stand
// together, its first set's and then its second's, as one append writes
// them; no other run's lines come between.
TEST_F(TolvaFaults, AppendingRunsOfSeveralSetsKeepEachRunTogether) {
  constexpr int runs = 12;
  const EchoTable more = faults::make_set(2, 3, "more");
  write_file("MORE.CTL", origin_set_bytes(more));
  write_file("echoorig.ctl", old_echoorig + "\x1a");
  std::vector<int> pids;
  for (int i = 0; i < runs; ++i)
    pids.push_back(faults::start_tolva({"-q", "--also=MORE.CTL", "/A", "SET.CTL"}));
  for (int pid : pids) EXPECT_EQ(faults::wait_exit(pid), 0);

  std::string text = read_file("echoorig.ctl");
  ASSERT_EQ(text.substr(0, old_echoorig.size()), old_echoorig);
  std::vector<std::string> lines = split_lines(text.substr(old_echoorig.size()));
  const int per_run = set.echo_count + more.echo_count;
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(runs * per_run));
  for (int run = 0; run < runs; ++run) {
    std::string block;
    for (int i = 0; i < per_run; ++i) block += lines[run * per_run + i];
    ASSERT_TRUE(whole_output(block.substr(0, set.echo_count * 66), set)) << block;
    ASSERT_TRUE(whole_output(block.substr(set.echo_count * 66), more)) << block;
  }
}

// echoorig.ctl that cannot be written, with several sets and -q: the file
// is as it was, nothing of any set in it, and the one line on standard
// error names the cause.
TEST_F(TolvaFaults, SeveralSetsOntoAnEchoOrigThatCannotBeWrittenLeaveItWhole) {
  write_file("MORE.CTL", origin_set_bytes(faults::make_set(2, 3, "more")));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-q", "--also=MORE.CTL", "SET.CTL"},
        std::vector<std::string>{"-q", "--also=MORE.CTL", "/A", "SET.CTL"}}) {
    SCOPED_TRACE(args.size() == 3 ? "replacing" : "appending");
    write_file("echoorig.ctl", old_echoorig + "\x1a");
    RunOptions options;
    options.file_size_limit = static_cast<long long>(old_echoorig.size()) + 100;
    RunResult r = faults::run_tolva(args, options);
    EXPECT_EQ(r.exit_status, 73) << r.output;
    EXPECT_EQ(read_file("echoorig.ctl"), old_echoorig + "\x1a");
    EXPECT_TRUE(r.output.starts_with("tolva: echoorig.ctl: ")) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_EQ(faults::folder_entries("."),
              (std::vector<std::string>{"MORE.CTL", "SET.CTL", "echoorig.ctl"}));
  }
}

// A second set that is a folder, a pipe or holds a bad number stops the run
// before echoorig.ctl is opened, in both modes: the first failure's status.
TEST_F(TolvaFaults, ASecondSetThatCannotBeLoadedStopsTheRunBeforeAnyWrite) {
  ASSERT_EQ(mkdir("FOLDER.CTL", 0755), 0);
  ASSERT_EQ(mkfifo("PIPE.CTL", 0644), 0);
  write_file("BAD.CTL", "  1\r\n 12\r\n 99\r\n");  // 99 lines, beyond 35
  struct Case {
    const char* also;
    int status;
  };
  const Case cases[] = {{"--also=FOLDER.CTL", 64}, {"--also=PIPE.CTL", 64}, {"--also=BAD.CTL", 65}};
  for (const Case& c : cases) {
    for (bool append : {false, true}) {
      SCOPED_TRACE(std::string(c.also) + (append ? " /A" : ""));
      write_file("echoorig.ctl", old_echoorig);
      std::vector<std::string> args = {"-q", c.also};
      if (append) args.push_back("/A");
      args.push_back("SET.CTL");
      RunOptions options;
      options.hang_limit_seconds = 20;  // a pipe must never be waited on
      RunResult r = faults::run_tolva(args, options);
      EXPECT_EQ(r.exit_status, c.status) << r.output;
      EXPECT_EQ(read_file("echoorig.ctl"), old_echoorig);
      EXPECT_TRUE(r.output.starts_with("tolva: ")) << r.output;
    }
  }
}

}  // namespace
