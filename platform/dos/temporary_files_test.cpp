#include "platform/dos/temporary_files.h"

#include <gtest/gtest.h>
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
  ASSERT_EQ(name.size(), std::string(".SETS.CTL.").size() + 8);
  EXPECT_EQ(name.rfind(".SETS.CTL.", 0), 0u);
  EXPECT_TRUE(is_temporary_file_name(name));
  EXPECT_EQ(temporary_file_name("dir/", "X").rfind("dir/.X.", 0), 0u);
}

TEST(TemporaryFileName, KnowsOnlyItsOwnForm) {
  struct Case {
    const char* entry;
    bool temporary;
  } cases[] = {
      {".SETS.CTL.Ab3dEf9Z", true},
      {".echoorig.ctl.ABCDEFGH", true},
      {".X.rescue.12345678", true},
      {"SETS.CTL.Ab3dEf9Z", false},   // no leading dot
      {".SETS.CTL.Ab3dEf9", false},   // seven letters
      {".SETS.CTLxAb3dEf9Z", false},  // no dot before them
      {".SETS.CTL.Ab3d-f9Z", false},
      {"..ABCDEFGH", false},  // no name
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
  const std::string old_temporary = ".SETS.CTL.Ab3dEf9Z", old_rescue = ".S.rescue.ABCDEFGH",
                    fresh = ".SETS.CTL.QQQQQQQQ", set = "SETS.CTL", dotfile = ".profile.ABCDEFG",
                    folder = ".D.ABCDEFGH", link = ".L.ABCDEFGH";
  for (const std::string& f : {old_temporary, old_rescue, fresh, set, dotfile})
    write_file(dir.path + "/" + f, "bytes");
  ASSERT_EQ(::mkdir((dir.path + "/" + folder).c_str(), 0755), 0);
  ASSERT_EQ(::symlink(set.c_str(), (dir.path + "/" + link).c_str()), 0);
  for (const std::string& f : {old_temporary, old_rescue, set, dotfile, folder})
    age_file(dir.path + "/" + f, 3600);
  age_file(dir.path + "/" + fresh, 10);

  EXPECT_EQ(remove_stale_temporary_files(dir.path, std::time(nullptr)), 2);
  std::vector<std::string> left = {folder, link, dotfile, fresh, set};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(folder_entries(dir.path), left);
  // "" is the current folder; a minute on, the fresh one is stale too.
  EXPECT_EQ(remove_stale_temporary_files("", std::time(nullptr) + 61), 1);
  EXPECT_FALSE(file_exists(dir.path + "/" + fresh));
}

TEST(StaleTemporaryFiles, AnotherUsersFileStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  ScopedTempDir dir;
  const std::string path = dir.path + "/.SETS.CTL.Ab3dEf9Z";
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
