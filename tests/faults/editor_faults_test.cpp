// The editor's whole run (run_editor, in a child process) under faults:
// saving an origin set and the settings write onto a full disk, into a
// read-only or missing folder and over a read-only file; saves killed at
// random points; a read-only, short or huge config.bbs and a huge origin set.
// Each failure ends in the error exit with its message and exit status, and
// the user's files are byte for byte as they were.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "editor/editor.h"
#include "platform/dos/temporary_files.h"
#include "platform/process/exit_status.h"
#include "platform/process/failure.h"
#include "shared/origin_set.h"
#include "tests/faults/fault_support.h"
#include "tests/support/files/bbs_files.h"
#include "tests/support/files/child_process.h"
#include "tests/support/files/temp_folder.h"
#include "tests/support/files/unnamed_user.h"

namespace {

using faults::RunOptions;
using faults::RunResult;
using faults::screen_row;

constexpr char illegal_name[] = "That is not a legal file name!";
constexpr char aborting[] = "Aborting program!";
constexpr long long one_gib = 1LL << 30;
// A process that read a 1 GiB file into memory would hold far more.
constexpr long bounded_memory_kb = 256 * 1024;

long long size_of(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_size;
}

/// A sparse file of `size` bytes that begins with `head`.
void sparse_file(const std::string& path, const std::string& head, long long size) {
  write_file(path, head);
  ASSERT_EQ(truncate(path.c_str(), size), 0);
}

/// The file holds exactly `bytes`; on a mismatch only the sizes are shown.
void expect_file(const std::string& path, const std::string& bytes) {
  std::string actual = read_file(path);
  EXPECT_TRUE(actual == bytes) << path << " changed: " << actual.size() << " bytes, expected "
                               << bytes.size();
}

void expect_error_exit(const RunResult& r, const std::string& message, int status) {
  EXPECT_EQ(screen_row(r, 1), message) << r.output;
  EXPECT_EQ(screen_row(r, 2), "");
  EXPECT_EQ(screen_row(r, 3), aborting);
  EXPECT_EQ(r.exit_status, status);
}

/// Why permission bits cannot be tried here: root passes them all.
constexpr char no_unprivileged_child[] =
    "cannot drop root, or the test folder is out of an unprivileged user's reach";

/// Sorts the cases of a table that make a file or folder read-only: they need
/// a child without root, the others run in any case.  The cases it passes
/// over make the test end skipped once the others have run.
class ReadOnlyCases {
 public:
  /// Whether a case that makes `read_only` read-only ("" for none) can run;
  /// one that cannot is remembered.
  bool can_run(std::string_view read_only) {
    if (read_only.empty() || unprivileged_) return true;
    passed_over_ = true;
    return false;
  }
  /// At the end of the test: marks it skipped when a case was passed over.
  void skip_if_any_passed_over() const {
    if (passed_over_) {
      GTEST_SKIP() << "read-only cases: " << no_unprivileged_child
                   << ", so read-only files and folders stay writable";
    }
  }

 private:
  bool unprivileged_ = faults::can_run_unprivileged();
  bool passed_over_ = false;
};

struct EditorFaults : ::testing::Test {
  ScopedTempDir dir;
  const std::string kest_ctl = settings("Sky BBS", "config.bbs");
  const std::string big = origin_set_bytes(faults::make_set(max_echoes, max_origin_lines, "big"));
  const std::string users_set = origin_set_bytes(faults::make_set(2, 3, "users"));
  void SetUp() override {
    write_file("KEST.CTL", kest_ctl);
    write_file("BIG.CTL", big);
    write_file("config.bbs", config_bbs({"General Chat", "Sysop Lounge"}));
  }
};

// ---- Saving an origin set --------------------------------------------------

struct SaveFault {
  const char* name;
  const char* target;         // the name typed in the file name dialog
  const char* users_file;     // the file the user had there, or "" for none
  long long file_size_limit;  // -1: none
  const char* read_only;      // "" or the file or folder made read-only (tolva without root)
  int status;
  const char* kept_in;  // where the rescue copy goes: ".", "home", or "" where none can be written
};

TEST_F(EditorFaults, FailedSaveReportsItKeepsTheSetAndLeavesTheFilesWhole) {
  const std::vector<SaveFault> cases = {
      {"full disk", "SET.CTL", "SET.CTL", 10000, "", 73, ""},
      {"full disk, no room at all", "SET.CTL", "SET.CTL", 0, "", 73, ""},
      {"read-only folder", "RO\\SET.CTL", "RO/SET.CTL", -1, "RO", 73, "."},
      {"missing folder", "NO\\SET.CTL", "", -1, "", 64, "."},
      {"read-only file", "SET.CTL", "SET.CTL", -1, "SET.CTL", 73, "."},
      {"read-only current folder", "SET.CTL", "", -1, ".", 73, "home"},
  };
  // The home and the temporary folder of the run are the test's.
  mkdir("home", 0777);
  mkdir("tmp", 0777);
  chmod("home", 0777);
  chmod("tmp", 0777);
  const std::string here = dir.path;
  ReadOnlyCases read_only_cases;
  for (const SaveFault& c : cases) {
    SCOPED_TRACE(c.name);
    if (!read_only_cases.can_run(c.read_only)) continue;
    mkdir("RO", 0755);
    chmod("RO", 0755);
    chmod("SET.CTL", 0644);
    chmod(".", 0700);
    if (*c.users_file) write_file(c.users_file, users_set);
    RunOptions options;
    options.file_size_limit = c.file_size_limit;
    options.environment = {{"HOME", here + "/home"}, {"TMPDIR", here + "/tmp"}};
    if (*c.read_only) {
      chmod(".", 0777);
      chmod("RO", 0777);
      chmod(c.read_only, std::string(c.read_only) == "SET.CTL" ? 0444 : 0555);
      options.unprivileged = true;
    }
    // Open the big set, then save it under the target name.
    RunResult r =
        faults::run_editor_keys(std::string("EBIG.CTL{Enter}QN") + c.target + "{Enter}YQ", options);
    chmod(".", 0700);
    expect_error_exit(r, illegal_name, c.status);
    expect_file("BIG.CTL", big);
    if (*c.users_file) expect_file(c.users_file, users_set);
    EXPECT_EQ(faults::folder_entries("RO").size(),
              std::string(c.users_file) == "RO/SET.CTL" ? 1u : 0u)
        << "a temporary file was left in RO";

    // The cause, then where the set was kept, for standard error.
    ASSERT_EQ(r.last_words.size(), 2u) << r.output;
    EXPECT_NE(r.last_words[0].find("SET.CTL"), std::string::npos) << r.last_words[0];
    const std::string kept = std::string(c.kept_in) == "." ? here : here + "/" + c.kept_in;
    if (*c.kept_in) {
      EXPECT_EQ(r.last_words[1], "the open set was kept as " + kept + "/SET.CTL.rescue");
      expect_file(kept + "/SET.CTL.rescue", big);
    } else {
      EXPECT_EQ(
          r.last_words[1].rfind(
              "the open set could not be kept: " + here + "/SET.CTL.rescue: File too large; ", 0),
          0u)
          << r.last_words[1];
    }
    std::vector<std::string> expected = {"BIG.CTL", "KEST.CTL", "RO", "config.bbs", "home", "tmp"};
    if (std::string(c.users_file) == "SET.CTL") expected.push_back("SET.CTL");
    if (std::string(c.kept_in) == ".") expected.push_back("SET.CTL.rescue");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(faults::folder_entries("."), expected) << "a file was created or left behind";
    EXPECT_EQ(faults::folder_entries("home"), std::string(c.kept_in) == "home"
                                                  ? std::vector<std::string>{"SET.CTL.rescue"}
                                                  : std::vector<std::string>{});
    EXPECT_EQ(faults::folder_entries("tmp"), std::vector<std::string>{});
    chmod("RO", 0755);
    unlink("RO/SET.CTL");
    chmod("SET.CTL", 0644);
    unlink("SET.CTL");
    unlink("SET.CTL.rescue");
    unlink("home/SET.CTL.rescue");
  }
  read_only_cases.skip_if_any_passed_over();
}

TEST_F(EditorFaults, SaveWithoutFaultReplacesTheFile) {
  // The same run as above without a fault: the save happens, so the faults
  // above are what made the difference.
  write_file("SET.CTL", users_set);
  RunResult r = faults::run_editor_keys("EBIG.CTL{Enter}QNSET.CTL{Enter}YQ");
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(screen_row(r, 1), "Thank you for using KEST");
  expect_file("SET.CTL", big);
}

// A save killed at a random point leaves the old file or the new one, never
// a mix or an empty file.  The child writes two different versions in turn,
// over and over, so that the kills land inside the replacing: an origin set
// saved as the save dialog does it, and KEST.CTL by the settings write.
TEST_F(EditorFaults, SaveKilledAtARandomPointLeavesOldOrNewFile) {
  const EchoTable a = faults::make_set(max_echoes, max_origin_lines, "first");
  const EchoTable b = faults::make_set(max_echoes, max_origin_lines - 1, "second");
  auto editor = std::make_unique<Editor>();
  editor->settings.config_file_name = "C:\\BBS\\config.bbs";
  struct Case {
    const char* file;
    std::string old_bytes, a_bytes, b_bytes;
    std::function<void(int)> save;  // saves version n % 2
  };
  const std::vector<Case> cases = {
      {"SET.CTL", users_set, origin_set_bytes(a), origin_set_bytes(b),
       [&](int n) { save_origin_set("SET.CTL", n % 2 ? b : a); }},
      {"KEST.CTL", kest_ctl, settings("First BBS", "C:\\BBS\\config.bbs"),
       settings(std::string(60, 'S'), "C:\\BBS\\config.bbs"),
       [&](int n) {
         editor->settings.bbs_name = n % 2 ? std::string(60, 'S') : "First BBS";
         settings_write(editor->settings);
       }},
  };
  std::mt19937 random(19880101);
  std::uniform_int_distribution<int> delay_us(0, 20000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    int old_kept = 0, saved = 0;
    constexpr int kills = 150;
    for (int i = 0; i < kills; ++i) {
      write_file(c.file, c.old_bytes);
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        try {
          for (int n = 0;; ++n) c.save(n);
        } catch (const Failure&) {
          _exit(1);
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
      kill(pid, SIGKILL);
      int status = 0;
      waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself";
      std::string text = read_file(c.file);
      if (text == c.old_bytes) {
        ++old_kept;
      } else {
        ASSERT_TRUE(text == c.a_bytes || text == c.b_bytes)
            << "kill " << i << " left " << text.size() << " bytes that are neither version";
        ++saved;
      }
    }
    // A kill between naming the temporary file and renaming it leaves the
    // temporary behind (hidden, beside the file); the file itself is whole.
    // While it is written it has no name (where the file system allows).
    int left_over = 0;
    for (const std::string& name : faults::folder_entries("."))
      if (name.rfind(std::string(".") + c.file, 0) == 0) ++left_over, unlink(name.c_str());
    std::printf(
        "%s: %d kills during saves: %d left the old file, %d a whole new one, "
        "%d temporary files left behind\n",
        c.file, kills, old_kept, saved, left_over);
  }
}

// ---- The settings write ------------------------------------------------------

struct SettingsFault {
  const char* name;
  long long file_size_limit;
  const char* read_only;  // "" , "." (the folder) or "KEST.CTL"
};

TEST_F(EditorFaults, FailedSettingsWriteReportsItAndLeavesKestCtlWhole) {
  const std::vector<SettingsFault> cases = {
      {"full disk", 10, ""},
      {"read-only folder", -1, "."},
      {"read-only KEST.CTL", -1, "KEST.CTL"},
  };
  // KEST.CTL always lives in the current folder, which exists as long as the
  // editor runs in it: a missing folder cannot arise for the settings write.
  ReadOnlyCases read_only_cases;
  for (const SettingsFault& c : cases) {
    SCOPED_TRACE(c.name);
    if (!read_only_cases.can_run(c.read_only)) continue;
    RunOptions options;
    options.file_size_limit = c.file_size_limit;
    if (*c.read_only) {
      chmod(".", 0777);
      chmod(c.read_only, std::string(c.read_only) == "." ? 0555 : 0444);
      options.unprivileged = true;
    }
    RunResult r = faults::run_editor_keys("COther BBS{Enter}YQ", options);
    chmod(".", 0700);
    expect_error_exit(r, illegal_name, 73);
    EXPECT_EQ(read_file("KEST.CTL"), kest_ctl);
    if (std::string(c.read_only) == "KEST.CTL") {
      EXPECT_EQ(mode_of("KEST.CTL"), 0444u);
    }
    EXPECT_EQ(faults::folder_entries("."),
              (std::vector<std::string>{"BIG.CTL", "KEST.CTL", "config.bbs"}));
    chmod("KEST.CTL", 0644);
  }
  read_only_cases.skip_if_any_passed_over();
}

// ---- Files where the sysop has them -------------------------------------------

struct stat stat_of(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st;
}

// Root edits the sets and settings of a BBS that runs as another user: the
// files stay that user's after every save.
TEST_F(EditorFaults, RootKeepsTheOwnerOfSetsAndSettings) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  write_file("SET.CTL", users_set);
  for (const char* file : {"SET.CTL", "KEST.CTL"}) {
    ASSERT_EQ(chown(file, 4321, 8765), 0);
    ASSERT_EQ(chmod(file, 0640), 0);
  }
  RunResult r = faults::run_editor_keys("EBIG.CTL{Enter}QNSET.CTL{Enter}YCOther BBS{Enter}YQ");
  EXPECT_EQ(r.exit_status, 0) << r.output;
  expect_file("SET.CTL", big);
  EXPECT_EQ(read_file("KEST.CTL"), settings("Other BBS", "config.bbs"));
  for (const char* file : {"SET.CTL", "KEST.CTL"}) {
    SCOPED_TRACE(file);
    struct stat st = stat_of(file);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
}

// A file without write bits is read-only, also for root: the save and the
// settings write end in the error exit and the file stays as it was.
TEST_F(EditorFaults, ReadOnlyFilesStayAsTheyAreForRootToo) {
  write_file("SET.CTL", users_set);
  chmod("SET.CTL", 0444);
  RunOptions options;
  options.environment = {{"HOME", dir.path}, {"TMPDIR", dir.path}};
  RunResult save = faults::run_editor_keys("EBIG.CTL{Enter}QNSET.CTL{Enter}YQ", options);
  expect_error_exit(save, illegal_name, 73);
  ASSERT_FALSE(save.last_words.empty());
  EXPECT_EQ(save.last_words[0], "SET.CTL: the file is read-only");
  expect_file("SET.CTL", users_set);
  expect_file("SET.CTL.rescue", big);  // the open set, kept by the error exit
  unlink("SET.CTL.rescue");
  chmod("KEST.CTL", 0444);
  RunResult settings_write = faults::run_editor_keys("COther BBS{Enter}YQ", options);
  expect_error_exit(settings_write, illegal_name, 73);
  ASSERT_FALSE(settings_write.last_words.empty());
  EXPECT_EQ(settings_write.last_words[0], "kest.ctl: the file is read-only");
  EXPECT_EQ(read_file("KEST.CTL"), kest_ctl);
  EXPECT_EQ(mode_of("KEST.CTL"), 0444u);
  EXPECT_EQ(faults::folder_entries("."),
            (std::vector<std::string>{"BIG.CTL", "KEST.CTL", "SET.CTL", "config.bbs"}));
}

// A folder the user may not create files in, with files the user may
// write: the save and the settings write write them in place, and the
// session goes on to its farewell.
TEST_F(EditorFaults, SavesInAFolderThatTakesNoNewFileWriteInPlace) {
  chmod(".", 0777);
  if (!faults::can_run_unprivileged()) GTEST_SKIP() << no_unprivileged_child;
  write_file("SET.CTL", users_set);
  for (const char* file : {"SET.CTL", "KEST.CTL", "BIG.CTL", "config.bbs"}) chmod(file, 0666);
  chmod(".", 0555);
  RunOptions options;
  options.unprivileged = true;
  RunResult r =
      faults::run_editor_keys("EBIG.CTL{Enter}QNSET.CTL{Enter}YCOther BBS{Enter}YQ", options);
  chmod(".", 0777);
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(screen_row(r, 1), "Thank you for using KEST");
  expect_file("SET.CTL", big);
  EXPECT_EQ(read_file("KEST.CTL"), settings("Other BBS", "config.bbs"));
  EXPECT_EQ(faults::folder_entries("."),
            (std::vector<std::string>{"BIG.CTL", "KEST.CTL", "SET.CTL", "config.bbs"}));
}

// A set, KEST.CTL or config.bbs that is a pipe or a device never ends (or
// never opens): each is refused at once and the run ends in the error exit
// instead of a blank screen for ever.  The alarm only turns a hang into a
// failure.
TEST_F(EditorFaults, FilesThatNeverEndAreRefusedAtOnce) {
  write_file("SET.CTL", users_set);
  ASSERT_EQ(mkfifo("PIPE", 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", "ZERO"), 0);
  struct Case {
    const char* name;
    std::string kest_ctl;
    std::string keys;
  };
  const std::vector<Case> cases = {
      {"a set that is a pipe", kest_ctl, "EPIPE{Enter}"},
      {"a set that is /dev/zero", kest_ctl, "EZERO{Enter}"},
      {"a set named \\dev\\zero", kest_ctl, "E\\dev\\zero{Enter}"},
      {"config.bbs a pipe", settings("Sky BBS", "PIPE"), "ESET.CTL{Enter}"},
      {"config.bbs /dev/zero", settings("Sky BBS", "\\dev\\zero"), "ESET.CTL{Enter}"},
  };
  RunOptions options;
  options.hang_limit_seconds = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("KEST.CTL", c.kest_ctl);
    RunResult r = faults::run_editor_keys(c.keys + "QDQ", options);
    EXPECT_EQ(r.signal, 0) << "hung";
    expect_error_exit(r, illegal_name, 64);
  }
  // KEST.CTL itself a pipe: the start-up ends at once.
  unlink("KEST.CTL");
  ASSERT_EQ(mkfifo("KEST.CTL", 0644), 0);
  RunResult r = faults::run_editor_keys("Q", options);
  EXPECT_EQ(r.signal, 0) << "hung";
  expect_error_exit(r, illegal_name, 64);
}

// No name that leads to the settings file saves a set over it: each is
// refused as "KEST.CTL" is, and the dialog waits for another name.
TEST_F(EditorFaults, NoNameOfTheSettingsFileSavesOverIt) {
  ASSERT_EQ(symlink("KEST.CTL", "LINK.CTL"), 0);
  RunResult r = faults::run_editor_keys(
      "EBIG.CTL{Enter}QN.\\kest.ctl{Enter}./KEST.CTL{Enter}.\\\\KEST.CTL{Enter}link.ctl{Enter}");
  EXPECT_EQ(r.exit_status, 125) << r.output;  // still asking for a name
  EXPECT_EQ(screen_row(r, 1), "File name to change is LINK.CTL");
  EXPECT_EQ(read_file("KEST.CTL"), kest_ctl);
}

// A set saved through a link whose file is not there yet: the file is made
// where the link points, and the link stays.
TEST_F(EditorFaults, SaveThroughALinkWithoutItsFileMakesTheFile) {
  ASSERT_EQ(mkdir("SHARED", 0755), 0);
  ASSERT_EQ(symlink("SHARED/SET.CTL", "SET.CTL"), 0);
  RunResult r = faults::run_editor_keys("EBIG.CTL{Enter}QNSET.CTL{Enter}YQ");
  EXPECT_EQ(r.exit_status, 0) << r.output;
  expect_file("SHARED/SET.CTL", big);
  struct stat st {};
  ASSERT_EQ(lstat("SET.CTL", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// ---- config.bbs and huge files -----------------------------------------------

TEST_F(EditorFaults, ReadOnlyConfigBbsGivesTheAreaNames) {
  if (!faults::can_run_unprivileged()) {
    GTEST_SKIP() << no_unprivileged_child << ", so a read-only config.bbs stays writable";
  }
  const std::string config = read_file("config.bbs");
  write_file("SET.CTL", users_set);  // areas 7 and 14
  write_file("config.bbs", config_bbs({"", "", "", "", "", "", "General Chat", "", "", "", "", "",
                                       "", "Sysop Lounge"}));
  const std::string names = read_file("config.bbs");
  chmod("config.bbs", 0444);
  chmod(".", 0777);
  RunOptions options;
  options.unprivileged = true;

  RunResult chooser = faults::run_editor_keys("ESET.CTL{Enter}E", options);
  EXPECT_EQ(chooser.exit_status, 125) << chooser.output;  // waiting in the echo chooser
  EXPECT_NE(chooser.output.find("General Chat"), std::string::npos) << chooser.output;
  EXPECT_NE(chooser.output.find("Sysop Lounge"), std::string::npos) << chooser.output;

  RunResult whole = faults::run_editor_keys("ESET.CTL{Enter}EQQDQ", options);
  EXPECT_EQ(whole.exit_status, 0) << whole.output;
  EXPECT_EQ(read_file("config.bbs"), names);
  EXPECT_EQ(mode_of("config.bbs"), 0444u);
  EXPECT_EQ(read_file("SET.CTL"), users_set);
}

// A config file name that cannot be used ends the run when the first area
// name is looked up; the set on disk is untouched.
TEST_F(EditorFaults, UnusableConfigFileNameEndsInTheErrorExit) {
  write_file("SET.CTL", users_set);
  ASSERT_EQ(mkdir("BBSDIR", 0755), 0);
  ASSERT_EQ(mkdir("BBSDIR/config.bbs", 0755), 0);
  for (const char* config_file_name :
       {"BBSDIR\\config.bbs", "NODIR\\config.bbs", "BB*\\config.bbs"}) {
    SCOPED_TRACE(config_file_name);
    write_file("KEST.CTL", settings("Sky BBS", config_file_name));
    RunResult r = faults::run_editor_keys("ESET.CTL{Enter}QDQ");
    expect_error_exit(r, illegal_name, 64);
    expect_file("SET.CTL", users_set);
    EXPECT_EQ(faults::folder_entries("BBSDIR/config.bbs"), std::vector<std::string>{});
    EXPECT_FALSE(file_exists("NODIR"));
  }
}

// A set saved under the name of a folder, a pipe or a device is refused as
// an unusable name (64), as opening it is and as --import refuses it: one
// status for a set that is no file, however it is met.
TEST_F(EditorFaults, ASaveOntoAFolderOrPipeIsAnUnusableName) {
  ASSERT_EQ(mkdir("FOLDER", 0755), 0);
  ASSERT_EQ(mkfifo("PIPE", 0644), 0);
  for (const char* name : {"FOLDER", "PIPE"}) {
    SCOPED_TRACE(name);
    RunResult r = faults::run_editor_keys(std::string("N") + name + "{Enter}QY");
    expect_error_exit(r, illegal_name, 64);
  }
  EXPECT_EQ(faults::folder_entries("FOLDER"), std::vector<std::string>{});
}

TEST_F(EditorFaults, ConfigBbsShorterThanItsFirstRecordGivesBlankNames) {
  write_file("SET.CTL", users_set);
  for (std::size_t size : {0, 1, 1000, 1910, 1911, 1911 + 38}) {
    SCOPED_TRACE(size);
    const std::string config(size, 'X');
    write_file("config.bbs", config);
    RunResult chooser = faults::run_editor_keys("ESET.CTL{Enter}E");
    EXPECT_EQ(chooser.exit_status, 125) << chooser.output;
    EXPECT_EQ(chooser.output.find("XXXX"), std::string::npos) << chooser.output;
    RunResult whole = faults::run_editor_keys("ESET.CTL{Enter}QDQ");
    EXPECT_EQ(whole.exit_status, 0) << whole.output;
    EXPECT_EQ(read_file("config.bbs"), config);
  }
}

TEST_F(EditorFaults, HugeConfigBbsTakesBoundedMemory) {
  write_file("SET.CTL", users_set);  // areas 7 and 14
  std::string head =
      config_bbs({"", "", "", "", "", "", "General Chat", "", "", "", "", "", "", "Sysop Lounge"});
  sparse_file("config.bbs", head, one_gib);
  RunResult chooser = faults::run_editor_keys("ESET.CTL{Enter}E");
  EXPECT_EQ(chooser.exit_status, 125) << chooser.output;
  EXPECT_NE(chooser.output.find("General Chat"), std::string::npos) << chooser.output;
  EXPECT_NE(chooser.output.find("Sysop Lounge"), std::string::npos) << chooser.output;
  EXPECT_LT(chooser.max_rss_kb, bounded_memory_kb);
  EXPECT_EQ(size_of("config.bbs"), one_gib);
}

TEST_F(EditorFaults, LargestOriginSetTakenTakesBoundedMemory) {
  struct Case {
    const char* name;
    std::string head;  // the rest of the largest set taken are zero bytes
    std::string message;
    int status;
  };
  const std::vector<Case> cases = {
      // One origin line of NULs: NULs are left out, the line is blank.
      {"a huge NUL line", "  1\r\n  7\r\n  1\r\n", "", 0},
      // A number a fifth of a megabyte long is no decimal number.
      {"a huge number", "", illegal_name, 65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sparse_file("HUGE.CTL", c.head, most_set_file_bytes);
    RunResult r = faults::run_editor_keys("EHUGE.CTL{Enter}QDQ");
    if (c.status == 0) {
      EXPECT_EQ(r.exit_status, 0) << r.output;
    } else {
      expect_error_exit(r, c.message, 65);
    }
    EXPECT_LT(r.max_rss_kb, bounded_memory_kb);
    EXPECT_EQ(size_of("HUGE.CTL"), most_set_file_bytes);
  }
}

// ---- Links planted by the BBS user ------------------------------------------

/// The real veltran's batch modes, as a script runs them.
struct BatchEnd {
  int status = -1;
  std::string out;  ///< standard output
  std::string err;  ///< standard error
};

/// Reads `fd` to its end.
std::string drain(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

/// Runs the real veltran with `args` in the current folder, `input` (kept in
/// a file outside it) as its standard input.
BatchEnd run_veltran(const std::vector<std::string>& args, const std::string& input = "") {
  char input_path[] = "/tmp/veltran-input.XXXXXX";
  int in = mkstemp(input_path);
  EXPECT_GE(in, 0);
  EXPECT_EQ(write(in, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  lseek(in, 0, SEEK_SET);
  unlink(input_path);
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    std::vector<std::string> copies = args;
    std::vector<char*> argv = {const_cast<char*>(VELTRAN_PATH)};
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(VELTRAN_PATH, argv.data());
    _exit(127);
  }
  close(in);
  close(out[1]);
  close(err[1]);
  BatchEnd end;
  end.err = drain(err[0]);  // the messages are short: no pipe fills while the other waits
  end.out = drain(out[0]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) end.status = WEXITSTATUS(status);
  return end;
}

/// The BBS user, by number alone: no passwd entry is needed to own files.
const uid_t bbs_user = unnamed_user();
const std::string bbs_owner = unnamed_user_text();
const std::string secret_text = "root:only root may read or write this\n";

/// A board folder that belongs to the BBS user (the current folder, with
/// KEST.CTL and config.bbs), beside a folder only root may enter, with a
/// file of root's and a set of root's in it.
struct BoardOfTheBbsUser : ::testing::Test {
  ScopedTempDir secret;
  ScopedTempDir board;
  const std::string secret_set = origin_set_bytes(faults::make_set(1, 1, "root's own"));
  const std::string import_text = "12\tan imported line\n";

  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the rule is root's: the tests must run as root";
    write_file(secret.path + "/shadow", secret_text);
    write_file(secret.path + "/SECRET.SET", secret_set);
    ASSERT_EQ(chmod(secret.path.c_str(), 0700), 0);
    write_file("KEST.CTL", settings("Sky BBS", "config.bbs"));
    write_file("SET.CTL", origin_set_bytes(faults::make_set(2, 3, "users")));
    ASSERT_EQ(chown(board.path.c_str(), bbs_user, bbs_user), 0);
  }
  void plant_link(const std::string& target, const std::string& name) {
    ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
    ASSERT_EQ(lchown(name.c_str(), bbs_user, bbs_user), 0);
  }
  /// The secret folder holds `entries` still, its two files as they were.
  void expect_secret_untouched_but(const std::vector<std::string>& entries) {
    EXPECT_EQ(read_file(secret.path + "/shadow"), secret_text);
    EXPECT_EQ(read_file(secret.path + "/SECRET.SET"), secret_set);
    EXPECT_EQ(faults::folder_entries(secret.path), entries);
  }
  void expect_secret_untouched() {
    EXPECT_EQ(read_file(secret.path + "/shadow"), secret_text);
    EXPECT_EQ(read_file(secret.path + "/SECRET.SET"), secret_set);
    EXPECT_EQ(faults::folder_entries(secret.path),
              (std::vector<std::string>{"SECRET.SET", "shadow"}));
  }
};

// veltran --import, run by root, through a link the BBS user planted: to a
// file of root's, or to a file not there yet in root's folder.
TEST_F(BoardOfTheBbsUser, ImportIsNotLedIntoRootsFiles) {
  struct Case {
    const char* target;
    std::string cause;
  };
  for (const Case& c :
       {Case{"/shadow",
             "a link owned by " + bbs_owner + " to a file owned by root (0): not followed"},
        Case{"/cron-job", "a link owned by " + bbs_owner +
                              " to a file not there yet in a folder owned by root (0): "
                              "not followed"}}) {
    SCOPED_TRACE(c.target);
    plant_link(secret.path + c.target, "Q.SET");
    BatchEnd end = run_veltran({"--import", "Q.SET"}, import_text);
    EXPECT_EQ(end.status, 73);
    EXPECT_EQ(end.err, std::string("veltran: Q.SET: ") + c.cause + "\n");
    expect_secret_untouched();
    unlink("Q.SET");
  }
}

// The editor's save, run by root, through such a link ends in the error
// exit, with the cause among its last words.
TEST_F(BoardOfTheBbsUser, SaveIsNotLedIntoRootsFiles) {
  plant_link(secret.path + "/shadow", "Q.SET");
  RunResult r = faults::run_editor_keys("ESET.CTL{Enter}QNQ.SET{Enter}YQ");
  expect_error_exit(r, illegal_name, 73);
  EXPECT_EQ(r.last_words.empty() ? "" : r.last_words.front(),
            "Q.SET: a link owned by " + bbs_owner + " to a file owned by root (0): not followed");
  expect_secret_untouched();
}

// Root's --export of a set named by the BBS user's link to root's set gives
// nothing of it; the editor refuses to open it alike.
TEST_F(BoardOfTheBbsUser, ASetNamedByAPlantedLinkIsNotRead) {
  plant_link(secret.path + "/SECRET.SET", "LINK.SET");
  BatchEnd end = run_veltran({"--export", "LINK.SET"});
  EXPECT_EQ(end.status, 74);
  EXPECT_EQ(end.out, "");
  EXPECT_EQ(end.err, "veltran: LINK.SET: a link owned by " + bbs_owner +
                         " to a file owned by root (0): not "
                         "followed\n");
  RunResult r = faults::run_editor_keys("ELINK.SET{Enter}");
  expect_error_exit(r, illegal_name, 74);
  EXPECT_EQ(r.output.find("root's own"), std::string::npos) << r.output;
  expect_secret_untouched();
}

// config.bbs as a link that leads nowhere is a missing config.bbs whose
// file is never made: not by --export, not by the editor's lookup, and
// neither in root's folder nor in the BBS user's own.
TEST_F(BoardOfTheBbsUser, ADanglingConfigBbsLinkMakesNoFile) {
  ASSERT_EQ(mkdir("data", 0755), 0);
  ASSERT_EQ(chown("data", bbs_user, bbs_user), 0);
  for (std::string target : {secret.path + "/config.bbs", std::string("data/config.bbs")}) {
    SCOPED_TRACE(target);
    plant_link(target, "config.bbs");
    BatchEnd end = run_veltran({"--export", "SET.CTL"});
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_TRUE(end.out.starts_with("# origin set SET.CTL\n")) << end.out;
    RunResult r = faults::run_editor_keys("ESET.CTL{Enter}QDQ");
    EXPECT_EQ(r.exit_status, 0) << r.output;
    EXPECT_FALSE(file_exists(target));
    expect_secret_untouched();
    unlink("config.bbs");
  }
}

// The supported case: the BBS user's own link to the BBS user's own set,
// written by root's --import and save, read by root's --export.
TEST_F(BoardOfTheBbsUser, TheBbsUsersOwnLinkIsStillWrittenAndRead) {
  ASSERT_EQ(mkdir("data", 0755), 0);
  write_file("data/Q.SET", "");
  for (const char* path : {"data", "data/Q.SET"}) ASSERT_EQ(chown(path, bbs_user, bbs_user), 0);
  plant_link("data/Q.SET", "Q.SET");
  BatchEnd imported = run_veltran({"--import", "Q.SET"}, import_text);
  EXPECT_EQ(imported.status, 0) << imported.err;
  BatchEnd exported = run_veltran({"--export", "Q.SET"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(exported.out.find("12\tan imported line"), std::string::npos) << exported.out;
  struct stat st {};
  ASSERT_EQ(lstat("Q.SET", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(stat_of("data/Q.SET").st_uid, bbs_user);

  RunResult r = faults::run_editor_keys("ESET.CTL{Enter}QNQ.SET{Enter}YQ");
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(read_file("data/Q.SET"), read_file("SET.CTL"));
  EXPECT_EQ(stat_of("data/Q.SET").st_uid, bbs_user);
}

// A set larger than the format can hold is refused before it is read, by
// the screens' open and --export alike: 65 at once, even for a
// sparse terabyte.
TEST_F(EditorFaults, OriginSetLargerThanTheFormatHoldsIsRefusedAtOnce) {
  for (long long size : {static_cast<long long>(most_set_file_bytes) + 1, 2LL << 30, 1LL << 40}) {
    SCOPED_TRACE(size);
    sparse_file("HUGE.CTL", "  1\r\n  7\r\n  1\r\n", size);
    const std::string cause = "HUGE.CTL: " + std::to_string(size) + " bytes, more than";
    RunOptions options;
    options.hang_limit_seconds = 20;  // a read of the whole file fails here at once
    RunResult r = faults::run_editor_keys("EHUGE.CTL{Enter}QDQ", options);
    EXPECT_EQ(r.exit_status, 65) << r.output;
    ASSERT_FALSE(r.last_words.empty()) << r.output;
    EXPECT_NE(r.last_words.back().find(cause), std::string::npos) << r.last_words.back();
    BatchEnd end = run_veltran({"--export", "HUGE.CTL"});
    EXPECT_EQ(end.status, 65) << end.err;
    EXPECT_NE(end.err.find(cause), std::string::npos) << end.err;
  }
}

// ---- Safe by handle, not by name ---------------------------------------------

/// A set of the BBS user's with one echo, area 1, whose line says `tag`.
std::string one_echo_set(const std::string& tag) {
  EchoTable t = faults::make_set(1, 1, tag);
  t.slots[1].area_number = 1;
  return origin_set_bytes(t);
}

/// Runs `program` with `args` under strace, every openat and newfstatat
/// held `delay_us` microseconds, so that a folder swapped by another
/// process meets the run between any check and any use.
ChildRun run_held(const char* program, const std::vector<std::string>& args,
                  const std::string& input, int delay_us) {
  ChildStreams streams;
  streams.input = input;
  streams.silence_limit_seconds = 60;
  return run_child(
      [&] {
        const std::string inject =
            "inject=openat,newfstatat,open,stat,lstat:delay_enter=" + std::to_string(delay_us);
        std::vector<std::string> all = {
            "/usr/bin/strace", "-qq", "-o", "/dev/null", "-e", inject, program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        return 127;
      },
      streams);
}

// A folder on the way swapped, again and again, for the BBS user's link to a
// folder only root may enter, while root's runs walk through it, each
// lookup held for a moment: whatever moment the swap meets, nothing of
// root's is read, printed, created or changed: not by tolva's replace, /A
// and their dry runs, --check, --export or --import.  A run may be refused
// (it met the link) or read the BBS user's own set; never root's.
TEST_F(BoardOfTheBbsUser, AFolderSwappedOnTheWayLeadsNowhere) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "no strace here";
  ASSERT_EQ(mkdir("sub", 0755), 0);
  write_file("sub/X.SET", one_echo_set("users"));
  write_file("sub/echoorig.ctl", "");
  write_file(secret.path + "/X.SET", one_echo_set("root's own"));
  for (const char* path : {"sub", "sub/X.SET", "sub/echoorig.ctl"})
    ASSERT_EQ(chown(path, bbs_user, bbs_user), 0);
  plant_link(secret.path, "swap");
  // echoorig.ctl is the BBS user's own link into that folder, as a board
  // may keep it: followed, through "sub" whatever it is at the moment.
  plant_link("sub/echoorig.ctl", "echoorig.ctl");
  const std::vector<std::string> secret_entries = faults::folder_entries(secret.path);
  const std::string secret_x = read_file(secret.path + "/X.SET");
  // The BBS user's loop: "sub" and the link trade places every few ms.
  pid_t swapper = start_child([] {
    if (setgid(bbs_user) != 0 || setuid(bbs_user) != 0) return 1;
    for (;;) {
      syscall(SYS_renameat2, AT_FDCWD, "sub", AT_FDCWD, "swap", RENAME_EXCHANGE);
      usleep(7000);
    }
  });
  struct Run {
    const char* program;
    std::vector<std::string> args;
    std::string input;
  };
  const std::vector<Run> runs = {
      {TOLVA_PATH, {"sub\\X.SET"}, ""},
      {TOLVA_PATH, {"--dry-run", "sub\\X.SET"}, ""},
      {TOLVA_PATH, {"--check=1:2/3", "sub\\X.SET"}, ""},
      {TOLVA_PATH, {"/A", "sub\\X.SET"}, ""},
      {TOLVA_PATH, {"--dry-run", "/A", "sub\\X.SET"}, ""},
      {VELTRAN_PATH, {"--export", "sub\\X.SET"}, ""},
      {VELTRAN_PATH, {"--import", "sub\\X.SET"}, import_text},
  };
  for (int round = 0; round < 3; ++round) {
    for (const Run& run : runs) {
      SCOPED_TRACE(run.args.front() + " round " + std::to_string(round));
      ChildRun r = run_held(run.program, run.args, run.input, 3000 + round * 2000);
      EXPECT_EQ(r.out.find("root's own"), std::string::npos) << r.out;
      EXPECT_EQ(r.err.find("root's own"), std::string::npos) << r.err;
      EXPECT_EQ(faults::folder_entries(secret.path), secret_entries);
      EXPECT_EQ(read_file(secret.path + "/X.SET"), secret_x);
      for (const char* side : {"sub", "swap"}) {
        const std::string orig = std::string(side) + "/echoorig.ctl";
        struct stat st {};
        if (lstat(side, &st) == 0 && S_ISDIR(st.st_mode) && file_exists(orig)) {
          EXPECT_EQ(read_file(orig).find("root's own"), std::string::npos);
        }
      }
      if (file_exists("echoorig.ctl")) {
        EXPECT_EQ(read_file("echoorig.ctl").find("root's own"), std::string::npos);
      }
    }
  }
  kill(swapper, SIGKILL);
  wait_child(swapper);
  expect_secret_untouched_but(secret_entries);
}

// KEST.CTL is the BBS user's: the config.bbs it names leads root's editor
// and --export only where the BBS user could lead.  A file of root's alone
// gives no area names; no file is made in a folder of root's.
TEST_F(BoardOfTheBbsUser, AConfigBbsNamedInKestCtlIsHeldToItsOwnersRule) {
  write_file("SET.CTL", one_echo_set("users"));
  write_file(secret.path + "/config.bbs", config_bbs({"Root Secret Area"}));
  ASSERT_EQ(chown("KEST.CTL", bbs_user, bbs_user), 0);
  for (const std::string& named : {secret.path + "/config.bbs", secret.path + "/new-file"}) {
    SCOPED_TRACE(named);
    write_file("KEST.CTL", settings("Sky BBS", named));
    BatchEnd end = run_veltran({"--export", "SET.CTL"});
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_EQ(end.out.find("Root Secret"), std::string::npos) << end.out;
    RunResult r = faults::run_editor_keys("ESET.CTL{Enter}QDQ");
    EXPECT_EQ(r.output.find("Root Secret"), std::string::npos) << r.output;
    EXPECT_FALSE(file_exists(secret.path + "/new-file"));
  }
  // The BBS user's own config.bbs, and one made in the board's own folder,
  // are read as ever.
  write_file("config.bbs", config_bbs({"Users Area"}));
  ASSERT_EQ(chown("config.bbs", bbs_user, bbs_user), 0);
  write_file("KEST.CTL", settings("Sky BBS", "config.bbs"));
  BatchEnd end = run_veltran({"--export", "SET.CTL"});
  EXPECT_EQ(end.status, 0) << end.err;
  EXPECT_NE(end.out.find("Users Area"), std::string::npos) << end.out;
  unlink("config.bbs");
  RunResult r = faults::run_editor_keys("ESET.CTL{Enter}QDQ");
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_TRUE(file_exists("config.bbs"));
}

// A hard link in the board to root's set (which root's own ln could make,
// and any user where fs.protected_hardlinks is off) is not read as root:
// not by tolva, --check or --export.  In a folder open to all the refusal
// says so.
TEST_F(BoardOfTheBbsUser, AHardLinkToRootsSetIsNotRead) {
  ASSERT_EQ(link((secret.path + "/SECRET.SET").c_str(), "LINKED.SET"), 0);
  for (mode_t mode : {0755, 01777}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(chmod(".", mode), 0);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"LINKED.SET"}, {"--check=1:2/3", "LINKED.SET"}}) {
      RunResult r = faults::run_tolva(args);
      EXPECT_EQ(r.exit_status, 74) << r.output;
      EXPECT_NE(r.output.find("LINKED.SET: a file with other hard links"), std::string::npos)
          << r.output;
      EXPECT_EQ(r.output.find("open to all") != std::string::npos, mode == 01777) << r.output;
      EXPECT_EQ(r.output.find("root's own"), std::string::npos) << r.output;
    }
    EXPECT_FALSE(file_exists("echoorig.ctl"));
    BatchEnd end = run_veltran({"--export", "LINKED.SET"});
    EXPECT_EQ(end.status, 74) << end.err;
    EXPECT_EQ(end.out.find("root's own"), std::string::npos) << end.out;
  }
  ASSERT_EQ(chmod(".", 0755), 0);
}

// The dry run's /A preview looks at echoorig.ctl through the append's own
// checks: through the BBS user's link to root's file it reads nothing, and
// the run ends as the real one would.
TEST_F(BoardOfTheBbsUser, TheAppendPreviewReadsNothingTheAppendRefuses) {
  write_file(secret.path + "/ECHO.CTL", std::string("line\r\n\x1a") + "eleven byte");
  plant_link(secret.path + "/ECHO.CTL", "echoorig.ctl");
  RunResult real = faults::run_tolva({"/A", "SET.CTL"});
  RunResult dry = faults::run_tolva({"--dry-run", "/A", "SET.CTL"});
  EXPECT_EQ(real.exit_status, 73) << real.output;
  EXPECT_EQ(dry.exit_status, 73) << dry.output;
  EXPECT_EQ(dry.output.find("would drop"), std::string::npos) << dry.output;
  EXPECT_EQ(read_file(secret.path + "/ECHO.CTL"), std::string("line\r\n\x1a") + "eleven byte");
}

// Files a user keeps under names like a temporary file's (dated copies,
// backups) are theirs: no run removes them, however old.  A real temporary
// file a kill left beside echoorig.ctl goes at the next write there.
TEST_F(EditorFaults, TheUsersLookAlikeFilesStayAndOnlyOurTemporariesGo) {
  write_file("SET.CTL", users_set);
  const std::vector<std::string> kept = {".SETS.CTL.backup01", ".config.bbs.20261229",
                                         ".profile.original", ".bash_history.20261229"};
  const std::string left = temporary_file_name("", "echoorig.ctl");
  for (const std::string& f : kept) write_file(f, "the user's own");
  write_file(left, "a kill left this");
  timeval old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
  for (const std::string& f : kept) ASSERT_EQ(utimes(f.c_str(), old), 0);
  ASSERT_EQ(utimes(left.c_str(), old), 0);
  BatchEnd exported = run_veltran({"--export", "SET.CTL"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_TRUE(file_exists(left)) << "a run that writes nothing reads no folder";
  RunResult r = faults::run_tolva({"SET.CTL"});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  for (const std::string& f : kept) EXPECT_EQ(read_file(f), "the user's own") << f;
  EXPECT_FALSE(file_exists(left));
}
}  // namespace
