// The editor's whole run (run_editor, in a child process) under faults:
// saving an origin set and the settings write onto a full disk, into a
// read-only or missing folder and over a read-only file; saves killed at
// random points; a read-only, short or huge config.bbs and a huge origin set.
// Each failure ends in the error exit with its message and exit status, and
// the user's files are byte for byte as they were.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/failure.h"
#include "shared/origin_set.h"
#include "tests/faults/fault_support.h"
#include "tests/support/test_support.h"

namespace {

using faults::RunOptions;
using faults::RunResult;
using faults::screen_row;

constexpr char illegal_name[] = "That is not a legal file name!";
constexpr char aborting[] = "Aborting program!";
constexpr long long one_gib = 1LL << 30;
// A process that read a 1 GiB file into memory would hold far more.
constexpr long bounded_memory_kb = 256 * 1024;

mode_t mode_of(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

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

void expect_error_exit(const RunResult& r, const std::string& message, FailureKind kind) {
  EXPECT_EQ(screen_row(r, 1), message) << r.output;
  EXPECT_EQ(screen_row(r, 2), "");
  EXPECT_EQ(screen_row(r, 3), aborting);
  EXPECT_EQ(r.exit_status, exit_status(kind));
}

struct EditorFaults : ::testing::Test {
  ScopedTempDir dir;
  const std::string kest_ctl = faults::settings("Sky BBS", "config.bbs");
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
  const char* target;          // the name typed in the file name dialog
  const char* users_file;      // the file the user had there, or "" for none
  long long file_size_limit;   // -1: none
  const char* read_only;       // "" or the file or folder made read-only (tolva without root)
  FailureKind kind;
};

TEST_F(EditorFaults, FailedSaveReportsItAndLeavesTheFilesWhole) {
  const std::vector<SaveFault> cases = {
      {"full disk", "SET.CTL", "SET.CTL", 10000, "", FailureKind::write_error},
      {"full disk, no room at all", "SET.CTL", "SET.CTL", 0, "", FailureKind::write_error},
      {"read-only folder", "RO\\SET.CTL", "RO/SET.CTL", -1, "RO", FailureKind::write_error},
      {"missing folder", "NO\\SET.CTL", "", -1, "", FailureKind::unusable_name},
      {"read-only file", "SET.CTL", "SET.CTL", -1, "SET.CTL", FailureKind::write_error},
  };
  for (const SaveFault& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.read_only && !faults::can_run_unprivileged()) {
      GTEST_SKIP() << "cannot drop root, so read-only files and folders stay writable";
    }
    mkdir("RO", 0755);
    chmod("RO", 0755);
    chmod("SET.CTL", 0644);
    chmod(".", 0700);
    if (*c.users_file) write_file(c.users_file, users_set);
    RunOptions options;
    options.file_size_limit = c.file_size_limit;
    if (*c.read_only) {
      chmod(".", 0777);
      chmod("RO", 0777);
      chmod(c.read_only, std::string(c.read_only) == "RO" ? 0555 : 0444);
      options.unprivileged = true;
    }
    // Open the big set, then save it under the target name.
    RunResult r = faults::run_editor_keys(
        std::string("EBIG.CTL{Enter}QN") + c.target + "{Enter}YQ", options);
    expect_error_exit(r, illegal_name, c.kind);
    expect_file("BIG.CTL", big);
    if (*c.users_file) expect_file(c.users_file, users_set);
    EXPECT_EQ(faults::folder_entries("RO").size(), std::string(c.users_file) == "RO/SET.CTL" ? 1u : 0u)
        << "a temporary file was left in RO";
    std::vector<std::string> here = faults::folder_entries(".");
    std::vector<std::string> expected = {"BIG.CTL", "KEST.CTL", "RO", "config.bbs"};
    if (std::string(c.users_file) == "SET.CTL") expected.push_back("SET.CTL");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(here, expected) << "a file was created or left behind";
    chmod("RO", 0755);
    unlink("RO/SET.CTL");
    chmod("SET.CTL", 0644);
    unlink("SET.CTL");
  }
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
// a mix or an empty file.  The child saves two different sets in turn, over
// and over, so that the kills land inside the replacing.
TEST_F(EditorFaults, SaveKilledAtARandomPointLeavesOldOrNewFile) {
  const EchoTable a = faults::make_set(max_echoes, max_origin_lines, "first");
  const EchoTable b = faults::make_set(max_echoes, max_origin_lines - 1, "second");
  const std::string a_bytes = origin_set_bytes(a), b_bytes = origin_set_bytes(b);
  write_file("SET.CTL", users_set);

  std::mt19937 random(19880101);
  std::uniform_int_distribution<int> delay_us(0, 20000);
  int kills = 0, old_kept = 0, saved = 0;
  for (int i = 0; i < 150; ++i) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int n = 0;; ++n) {
        try {
          save_origin_set("SET.CTL", n % 2 ? b : a);
        } catch (const Failure&) {
          _exit(1);
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself";
    ++kills;
    std::string text = read_file("SET.CTL");
    if (text == users_set) {
      ++old_kept;
    } else {
      ASSERT_TRUE(text == a_bytes || text == b_bytes)
          << "kill " << i << " left " << text.size() << " bytes that are neither set";
      ++saved;
    }
    write_file("SET.CTL", users_set);
  }
  std::printf("%d kills during saves: %d left the old file, %d a whole new one\n", kills,
              old_kept, saved);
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
  for (const SettingsFault& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.read_only && !faults::can_run_unprivileged()) {
      GTEST_SKIP() << "cannot drop root, so read-only files and folders stay writable";
    }
    RunOptions options;
    options.file_size_limit = c.file_size_limit;
    if (*c.read_only) {
      chmod(".", 0777);
      chmod(c.read_only, std::string(c.read_only) == "." ? 0555 : 0444);
      options.unprivileged = true;
    }
    RunResult r = faults::run_editor_keys("COther BBS{Enter}YQ", options);
    chmod(".", 0700);
    expect_error_exit(r, illegal_name, FailureKind::write_error);
    EXPECT_EQ(read_file("KEST.CTL"), kest_ctl);
    if (std::string(c.read_only) == "KEST.CTL") {
      EXPECT_EQ(mode_of("KEST.CTL"), 0444u);
    }
    EXPECT_EQ(faults::folder_entries("."),
              (std::vector<std::string>{"BIG.CTL", "KEST.CTL", "config.bbs"}));
    chmod("KEST.CTL", 0644);
  }
}

// ---- config.bbs and huge files -----------------------------------------------

TEST_F(EditorFaults, ReadOnlyConfigBbsGivesTheAreaNames) {
  if (!faults::can_run_unprivileged()) {
    GTEST_SKIP() << "cannot drop root, so a read-only config.bbs stays writable";
  }
  const std::string config = read_file("config.bbs");
  write_file("SET.CTL", users_set);  // areas 7 and 14
  write_file("config.bbs", config_bbs({"", "", "", "", "", "", "General Chat", "", "", "", "",
                                       "", "", "Sysop Lounge"}));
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
  std::string head = config_bbs({"", "", "", "", "", "", "General Chat", "", "", "", "", "", "",
                                 "Sysop Lounge"});
  sparse_file("config.bbs", head, one_gib);
  RunResult chooser = faults::run_editor_keys("ESET.CTL{Enter}E");
  EXPECT_EQ(chooser.exit_status, 125) << chooser.output;
  EXPECT_NE(chooser.output.find("General Chat"), std::string::npos) << chooser.output;
  EXPECT_NE(chooser.output.find("Sysop Lounge"), std::string::npos) << chooser.output;
  EXPECT_LT(chooser.max_rss_kb, bounded_memory_kb);
  EXPECT_EQ(size_of("config.bbs"), one_gib);
}

TEST_F(EditorFaults, HugeOriginSetTakesBoundedMemory) {
  struct Case {
    const char* name;
    std::string head;  // the rest of the 1 GiB are zero bytes
    std::string message;
    int status;
  };
  const std::vector<Case> cases = {
      // One origin line of a gigabyte of NULs: NULs are left out, the line is blank.
      {"a huge NUL line", "  1\r\n  7\r\n  1\r\n", "", 0},
      // A number a gigabyte long is no decimal number.
      {"a huge number", "", illegal_name, exit_status(FailureKind::bad_data)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sparse_file("HUGE.CTL", c.head, one_gib);
    RunResult r = faults::run_editor_keys("EHUGE.CTL{Enter}QDQ");
    if (c.status == 0) {
      EXPECT_EQ(r.exit_status, 0) << r.output;
    } else {
      expect_error_exit(r, c.message, FailureKind::bad_data);
    }
    EXPECT_LT(r.max_rss_kb, bounded_memory_kb);
    EXPECT_EQ(size_of("HUGE.CTL"), one_gib);
  }
}

}  // namespace
