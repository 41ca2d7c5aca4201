// The outputs in place of echoorig.ctl (one file per echo, Synchronet's
// msgs.ini) on a bad day: a full disk, a file size limit, links the BBS
// user planted for root's cron.  Each time the status tells the failure and
// every file the user had is byte for byte as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "shared/origin_set.h"
#include "tests/faults/fault_support.h"
#include "tests/support/files/small_file_system.h"
#include "tests/support/files/temp_folder.h"
#include "tests/support/files/unnamed_user.h"

namespace {

using faults::RunOptions;
using faults::RunResult;

const std::string tags = "7 SEVEN\n14 FOURTEEN\n21 TWENTYONE\n";
const std::string msgs_ini =
    "; subs\n[sub:FIDO:SEVEN]\n\tname=Seven\n\tfidonet_origin=old seven\n\n"
    "[sub:FIDO:FOURTEEN]\n\tname=Fourteen\n[sub:FIDO:TWENTYONE]\n\tname=Twenty-one\n";
const std::string synchronet_tags = "7 FIDO:SEVEN\n14 FIDO:FOURTEEN\n21 FIDO:TWENTYONE\n";

/// The per-echo files a run with `each` would write, by their host names.
const std::vector<std::string> each_files = {"o/fourteen.org", "o/seven.org", "o/twentyone.org"};
const std::vector<std::string> each_run = {"--tags=tags.txt", "--lines=all",
                                           "--each=o/{tag_lower}.org", "SET.CTL"};
const std::vector<std::string> synchronet_run = {"--tags=subs.txt", "--synchronet=msgs.ini",
                                                 "SET.CTL"};

std::vector<std::string> dry(std::vector<std::string> args) {
  args.insert(args.begin(), "--dry-run");
  return args;
}

/// Leaves `pages` blocks of 4 KiB free on a file system fill() filled.
void free_pages(const SmallFileSystem& fs, int pages) {
  struct stat st {};
  ASSERT_EQ(::stat((fs.path + "/filler").c_str(), &st), 0);
  ASSERT_EQ(::truncate((fs.path + "/filler").c_str(), st.st_size - 4096L * pages), 0);
}

struct EchoOutputFaults : ::testing::Test {
  ScopedTempDir dir;
  EchoTable set = faults::make_set(3, 4, "new");
  void SetUp() override {
    write_file("SET.CTL", origin_set_bytes(set));
    write_file("tags.txt", tags);
    write_file("subs.txt", synchronet_tags);
    write_file("msgs.ini", msgs_ini);
  }
};

// ---- A full disk and a file size limit ----------------------------------------

TEST_F(EchoOutputFaults, AFullDiskLeavesEveryFileAsItWas) {
  SmallFileSystem o(dir.path + "/o");
  if (!o.mounted) GTEST_SKIP() << "no small file system to fill (needs root)";
  for (const std::string& name : each_files) write_file(name, "old lines of " + name + "\n");
  write_file("o/seven.sdx", "index");
  o.fill();
  RunResult r = faults::run_tolva(each_run);
  EXPECT_EQ(r.exit_status, 73) << r.output;
  EXPECT_NE(r.output.find("tolva: o/seven.org: No space left on device"), std::string::npos)
      << r.output;
  for (const std::string& name : each_files)
    EXPECT_EQ(read_file(name), "old lines of " + name + "\n");
  EXPECT_EQ(faults::folder_entries("o"),
            (std::vector<std::string>{"filler", "fourteen.org", "seven.org", "seven.sdx",
                                      "twentyone.org"}));
}

// A disk that fills part way: each file is whole, the first new, the next
// never made, and nothing is left behind.
TEST_F(EchoOutputFaults, ADiskThatFillsPartWayLeavesEachFileWhole) {
  SmallFileSystem o(dir.path + "/o");
  if (!o.mounted) GTEST_SKIP() << "no small file system to fill (needs root)";
  o.fill();
  free_pages(o, 1);
  RunResult r = faults::run_tolva(each_run);
  EXPECT_EQ(r.exit_status, 73) << r.output;
  EXPECT_NE(r.output.find("tolva: o/fourteen.org: No space left on device"), std::string::npos)
      << r.output;
  EXPECT_EQ(read_file("o/seven.org"),
            "new echo 1 line 1\nnew echo 1 line 2\nnew echo 1 line 3\nnew echo 1 line 4\n");
  EXPECT_EQ(faults::folder_entries("o"), (std::vector<std::string>{"filler", "seven.org"}));
}

TEST_F(EchoOutputFaults, MsgsIniOnAFullDiskStaysAsItWas) {
  SmallFileSystem ctrl(dir.path + "/ctrl");
  if (!ctrl.mounted) GTEST_SKIP() << "no small file system to fill (needs root)";
  write_file("ctrl/msgs.ini", msgs_ini);
  ctrl.fill();
  RunResult r = faults::run_tolva({"--tags=subs.txt", "--synchronet=ctrl/msgs.ini", "SET.CTL"});
  EXPECT_EQ(r.exit_status, 73) << r.output;
  EXPECT_EQ(read_file("ctrl/msgs.ini"), msgs_ini);
  EXPECT_EQ(faults::folder_entries("ctrl"), (std::vector<std::string>{"filler", "msgs.ini"}));
}

// The dry run of an output meets a full disk as the run does: the room for
// each file (beside the old one) measured, the same status and cause, and
// nothing written.
TEST_F(EchoOutputFaults, TheDryRunOfAnOutputMeetsAFullDiskAsTheRunDoes) {
  SmallFileSystem o(dir.path + "/o");
  if (!o.mounted) GTEST_SKIP() << "no small file system to fill (needs root)";
  write_file("o/msgs.ini", msgs_ini);
  for (const std::string& name : each_files) write_file(name, "old lines of " + name + "\n");
  o.fill();
  const std::vector<std::string> before = faults::folder_entries("o");
  const std::vector<std::string> synchronet_there = {"--tags=subs.txt", "--synchronet=o/msgs.ini",
                                                     "SET.CTL"};
  for (const auto& args : {each_run, synchronet_there}) {
    SCOPED_TRACE(testing::PrintToString(args));
    RunResult preview = faults::run_tolva(dry(args));
    EXPECT_EQ(faults::folder_entries("o"), before);
    RunResult r = faults::run_tolva(args);
    EXPECT_EQ(r.exit_status, 73) << r.output;
    EXPECT_EQ(preview.exit_status, 73) << preview.output;
    const std::size_t cause = r.output.find("tolva: o/");
    ASSERT_NE(cause, std::string::npos) << r.output;
    EXPECT_NE(preview.output.find(r.output.substr(cause)), std::string::npos) << preview.output;
    EXPECT_EQ(faults::folder_entries("o"), before);
    EXPECT_EQ(read_file("o/msgs.ini"), msgs_ini);
  }
}

// A set, the tags file or msgs.ini that another program keeps locked: the
// dry run of an output tries the lock once and ends with 75 at once, where
// the run waits half a minute and gives up with 75.
TEST_F(EchoOutputFaults, TheDryRunOfAnOutputTriesEveryLockOnce) {
  ASSERT_EQ(mkdir("o", 0755), 0);
  RunOptions no_wait;
  no_wait.hang_limit_seconds = 20;  // a wait of 30 s fails here
  for (const char* locked : {"SET.CTL", "tags.txt", "subs.txt", "msgs.ini"}) {
    SCOPED_TRACE(locked);
    int holder = open(locked, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    for (const auto& args : {each_run, synchronet_run}) {
      const bool reads_it = std::string(locked) == "SET.CTL" ||
                            (std::string(locked) == "tags.txt") == (args == each_run);
      if (!reads_it) continue;
      RunResult preview = faults::run_tolva(dry(args), no_wait);
      EXPECT_EQ(preview.exit_status, 75) << preview.output;
      EXPECT_NE(preview.output.find("another program holds its lock (a run waits 30 s for it, "
                                    "then gives up); try again later\n"),
                std::string::npos)
          << preview.output;
    }
    close(holder);
  }
  EXPECT_EQ(read_file("msgs.ini"), msgs_ini);
  EXPECT_EQ(faults::folder_entries("o"), std::vector<std::string>{});
}

TEST_F(EchoOutputFaults, AFileSizeLimitStopsTheWriteAndLeavesTheFilesWhole) {
  ASSERT_EQ(mkdir("o", 0755), 0);
  for (const std::string& name : each_files) write_file(name, "old\n");
  RunOptions limit;
  limit.file_size_limit = 40;  // less than one file of four lines, less than msgs.ini
  RunResult r = faults::run_tolva(each_run, limit);
  EXPECT_EQ(r.exit_status, 73) << r.output;
  for (const std::string& name : each_files) EXPECT_EQ(read_file(name), "old\n");
  EXPECT_EQ(faults::folder_entries("o"),
            (std::vector<std::string>{"fourteen.org", "seven.org", "twentyone.org"}));
  r = faults::run_tolva(synchronet_run, limit);
  EXPECT_EQ(r.exit_status, 73) << r.output;
  EXPECT_EQ(read_file("msgs.ini"), msgs_ini);
  EXPECT_EQ(faults::folder_entries("."),
            (std::vector<std::string>{"SET.CTL", "msgs.ini", "o", "subs.txt", "tags.txt"}));
}

// The first file fits under the limit, a later one does not: the run stops
// before the first is written, its dry run with it.
TEST_F(EchoOutputFaults, AFileSizeLimitALaterFilePassesStopsTheRunBeforeAnyWrite) {
  EchoTable uneven = set;
  uneven.slots[1].origin_count = 1;  // 18 bytes; the others 72
  write_file("SET.CTL", origin_set_bytes(uneven));
  ASSERT_EQ(mkdir("o", 0755), 0);
  RunOptions limit;
  limit.file_size_limit = 40;
  for (const auto& args : {each_run, dry(each_run)}) {
    SCOPED_TRACE(testing::PrintToString(args));
    RunResult r = faults::run_tolva(args, limit);
    EXPECT_EQ(r.exit_status, 73) << r.output;
    EXPECT_NE(r.output.find("tolva: o/fourteen.org: File too large"), std::string::npos)
        << r.output;
    EXPECT_EQ(faults::folder_entries("o"), std::vector<std::string>{});
  }
  RunResult r = faults::run_tolva(each_run);  // without the limit
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(read_file("o/seven.org"), "new echo 1 line 1\n");
}

// ---- Links the BBS user planted -------------------------------------------------

/// The BBS user: a uid with no passwd entry, so that it is "user N" here.
const uid_t bbs_user = unnamed_user();
const std::string secret_text = "root:only root may read or write this\n";

struct PlantedForOutputs : EchoOutputFaults {
  ScopedTempDir secret;  // root's; the board stays the current folder
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the rule is root's: the tests must run as root";
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    EchoOutputFaults::SetUp();
    write_file(secret.path + "/shadow", secret_text);
    ASSERT_EQ(chmod((secret.path + "/shadow").c_str(), 0600), 0);
    ASSERT_EQ(chmod(secret.path.c_str(), 0700), 0);
    ASSERT_EQ(mkdir("o", 0755), 0);
    for (const char* path : {".", "o", "msgs.ini"}) ASSERT_EQ(chown(path, bbs_user, bbs_user), 0);
  }
  void plant_link(const std::string& target, const std::string& name) {
    ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
    ASSERT_EQ(lchown(name.c_str(), bbs_user, bbs_user), 0);
  }
};

/// What tolva says of `name`, the BBS user's link to root's file.
std::string refused_link(const std::string& name) {
  return "tolva: " + name + ": a link owned by " + unnamed_user_text() +
         " to a file owned by root (0): not followed";
}

TEST_F(PlantedForOutputs, AFileOfAnEchoLeadingToRootsFileStopsTheRunBeforeAnyWrite) {
  plant_link(secret.path + "/shadow", "o/twentyone.org");
  for (const auto& args : {each_run, dry(each_run)}) {
    SCOPED_TRACE(testing::PrintToString(args));
    RunResult r = faults::run_tolva(args);
    EXPECT_EQ(r.exit_status, 73) << r.output;
    EXPECT_NE(r.output.find(refused_link("o/twentyone.org")), std::string::npos) << r.output;
    EXPECT_EQ(read_file(secret.path + "/shadow"), secret_text);
    // The files before it in the run are not written either.
    EXPECT_EQ(faults::folder_entries("o"), std::vector<std::string>{"twentyone.org"});
  }
}

TEST_F(PlantedForOutputs, MsgsIniOrTheTagsFileLeadingToRootsFileIsNotRead) {
  unlink("msgs.ini");
  plant_link(secret.path + "/shadow", "msgs.ini");
  for (const auto& args : {synchronet_run, dry(synchronet_run)}) {
    RunResult r = faults::run_tolva(args);
    EXPECT_EQ(r.exit_status, 74) << r.output;
    EXPECT_NE(r.output.find(refused_link("msgs.ini")), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("root:only"), std::string::npos) << r.output;
  }
  unlink("tags.txt");
  plant_link(secret.path + "/shadow", "tags.txt");
  RunResult r = faults::run_tolva(each_run);
  EXPECT_EQ(r.exit_status, 74) << r.output;
  EXPECT_EQ(r.output.find("root:only"), std::string::npos) << r.output;
  EXPECT_EQ(read_file(secret.path + "/shadow"), secret_text);
  EXPECT_EQ(faults::folder_entries("o"), std::vector<std::string>{});
}

TEST_F(PlantedForOutputs, AnIndexLinkGoesAndWhatItLeadsToStays) {
  plant_link(secret.path + "/shadow", "o/seven.sdx");
  RunResult r = faults::run_tolva(each_run);
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(read_file(secret.path + "/shadow"), secret_text);
  EXPECT_EQ(faults::folder_entries("o"),
            (std::vector<std::string>{"fourteen.org", "seven.org", "twentyone.org"}));
}

TEST_F(PlantedForOutputs, TheBbsUsersFilesKeepTheirOwnerAndMode) {
  write_file("o/seven.org", "old\n");
  ASSERT_EQ(chown("o/seven.org", bbs_user, bbs_user), 0);
  ASSERT_EQ(chmod("o/seven.org", 0640), 0);
  ASSERT_EQ(chmod("msgs.ini", 0660), 0);
  RunResult r = faults::run_tolva(each_run);
  EXPECT_EQ(r.exit_status, 0) << r.output;
  r = faults::run_tolva(synchronet_run);
  EXPECT_EQ(r.exit_status, 0) << r.output;
  struct stat st {};
  ASSERT_EQ(stat("o/seven.org", &st), 0);
  EXPECT_EQ(st.st_uid, bbs_user);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(stat("msgs.ini", &st), 0);
  EXPECT_EQ(st.st_uid, bbs_user);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_NE(read_file("msgs.ini"), msgs_ini);
}

}  // namespace
