#include "platform/dos/temporary_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "tests/support/files/temp_folder.h"

namespace {

TEST(TemporaryFileName, HasTheFormItIsKnownBy) {
  std::string name = temporary_file_name("", "SETS.CTL");
  ASSERT_EQ(name.size(), std::string(".SETS.CTL.~kest~").size() + 10);
  EXPECT_EQ(name.rfind(".SETS.CTL.~kest~", 0), 0u);
  EXPECT_TRUE(is_temporary_file_name(name));
  EXPECT_EQ(temporary_file_name("dir/", "X").rfind("dir/.X.~kest~", 0), 0u);
  // The check letters are the mark's own: a changed letter loses it.
  std::string changed = name;
  changed[changed.size() - 3] = changed[changed.size() - 3] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(is_temporary_file_name(changed));
}

// A user's own dated copies and backups look like the old form of ours; they
// are never taken for a temporary file, nor is one that only has the tag.
TEST(TemporaryFileName, KnowsOnlyItsOwnForm) {
  const std::string ours = temporary_file_name("", "SETS.CTL");
  const std::string tail = ours.substr(std::string(".SETS.CTL").size());
  struct Case {
    std::string entry;
    bool temporary;
  } cases[] = {
      {ours, true},
      {".echoorig.ctl" + tail, true},
      {"SETS.CTL" + tail, false},  // no leading dot
      {".config.bbs.20261229", false},
      {".SETS.CTL.backup01", false},
      {".profile.original", false},
      {".bash_history.20261229", false},
      {".SETS.CTL.Ab3dEf9Z", false},        // the old form
      {".SETS.CTL.~kest~Ab3dEf9Z", false},  // no check letters
      {".SETS.CTL.~kest~Ab3dEf9Z!!", false},
      {"." + tail, false},  // no name
      {".bashrc", false},
      {".", false},
      {"..", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_temporary_file_name(c.entry), c.temporary) << c.entry;
}

/// Sets a file's times `age` seconds back from now.
void age_file(const std::string& path, int age) {
  timeval times[2];
  gettimeofday(&times[0], nullptr);
  times[0].tv_sec -= age;
  times[1] = times[0];
  ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

TEST(StaleTemporaryFiles, OnlyOldOnesOfTheirOwnFormAreRemoved) {
  ScopedTempDir dir;
  const std::string old_temporary = temporary_file_name("", "SETS.CTL"),
                    old_rescue = temporary_file_name("", "S.rescue"),
                    fresh = temporary_file_name("", "ECHO.CTL"), set = "SETS.CTL",
                    backup = ".SETS.CTL.backup01", dated = ".config.bbs.20261229",
                    folder = temporary_file_name("", "D"), link = temporary_file_name("", "L"),
                    held = temporary_file_name("", "H.rescue");
  for (const std::string& f : {old_temporary, old_rescue, fresh, set, backup, dated, held})
    write_file(dir.path + "/" + f, "bytes");
  ASSERT_EQ(::mkdir((dir.path + "/" + folder).c_str(), 0755), 0);
  ASSERT_EQ(::symlink(set.c_str(), (dir.path + "/" + link).c_str()), 0);
  for (const std::string& f : {old_temporary, old_rescue, set, backup, dated, folder, held})
    age_file(dir.path + "/" + f, 3600);
  age_file(dir.path + "/" + fresh, 10);
  // A running editor holds its spare under a shared lock for its life.
  int spare = ::open((dir.path + "/" + held).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(spare, 0);
  ASSERT_EQ(::flock(spare, LOCK_SH), 0);

  EXPECT_EQ(remove_stale_temporary_files(dir.path, std::time(nullptr)), 2);
  std::vector<std::string> left = {folder, link, backup, dated, fresh, set, held};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(folder_entries(dir.path), left);
  // Through a folder handle; a minute on, the fresh one is stale too.
  int folder_fd = ::open(dir.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder_fd, 0);
  EXPECT_EQ(remove_stale_temporary_files(folder_fd, std::time(nullptr) + 61), 1);
  EXPECT_FALSE(file_exists(dir.path + "/" + fresh));
  // Its editor gone, the spare is one left behind.
  ::close(spare);
  EXPECT_EQ(remove_stale_temporary_files(folder_fd, std::time(nullptr)), 1);
  EXPECT_FALSE(file_exists(dir.path + "/" + held));
  ::close(folder_fd);
}

TEST(StaleTemporaryFiles, AnotherUsersFileStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  ScopedTempDir dir;
  const std::string path = dir.path + "/" + temporary_file_name("", "SETS.CTL");
  write_file(path, "theirs");
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  age_file(path, 3600);
  EXPECT_EQ(remove_stale_temporary_files(dir.path, std::time(nullptr)), 0);
  EXPECT_TRUE(file_exists(path));
}

TEST(StaleTemporaryFiles, AMissingFolderRemovesNothing) {
  EXPECT_EQ(remove_stale_temporary_files("/nonexistent/folder", std::time(nullptr)), 0);
}

}  // namespace
