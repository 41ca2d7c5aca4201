// The names a set may not take: the empty one and every name that leads to
// the settings file, however it is spelt or reached.

#include "editor/file_name_field.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/files/bbs_files.h"
#include "tests/support/files/temp_folder.h"

namespace {

TEST(RefusedFileName, EveryNameOfTheSettingsFile) {
  ScopedTempDir dir;
  write_file("KEST.CTL", first_run_settings);
  write_file("SETS.CTL", "  0\r\n");
  ::mkdir("SUB", 0755);
  ASSERT_EQ(::symlink("KEST.CTL", "LINK.CTL"), 0);
  ASSERT_EQ(::symlink("../KEST.CTL", "SUB/UP.CTL"), 0);
  ASSERT_EQ(::link("KEST.CTL", "HARD.CTL"), 0);
  ::setenv("DOS_DRIVE_K", dir.path.c_str(), 1);
  struct Case {
    std::string name;  // as the field gives it: upper-cased, no trailing blanks
    bool refused;
  };
  const Case cases[] = {
      {"", true},
      {"KEST.CTL", true},
      {".\\KEST.CTL", true},
      {"./KEST.CTL", true},
      {".\\\\KEST.CTL", true},
      {"SUB\\..\\KEST.CTL", true},
      {"K:KEST.CTL", true},
      {"K:\\KEST.CTL", true},
      {dir.path + "/KEST.CTL", true},
      {"LINK.CTL", true},
      {"SUB\\UP.CTL", true},
      {"HARD.CTL", true},
      {" KEST.CTL", false},  // a name of its own
      {"SETS.CTL", false},
      {"NEW.CTL", false},
      {"SUB\\KEST.CTL", false},
      {"NODIR\\KEST.CTL", false},  // unusable: left for the save to fail on
      {"KEST.CT?", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refused_file_name(c.name), c.refused) << c.name;
  }
  ::unsetenv("DOS_DRIVE_K");
}

// Before the first settings write a KEST.CTL may be missing (the editor
// would not have started, but the file can go while it runs): its name is
// still refused in every spelling of this folder.
TEST(RefusedFileName, TheSettingsFileGoneIsStillRefused) {
  ScopedTempDir dir;
  EXPECT_TRUE(refused_file_name("KEST.CTL"));
  EXPECT_TRUE(refused_file_name(".\\KEST.CTL"));
  EXPECT_TRUE(refused_file_name("./KEST.CTL"));
  EXPECT_FALSE(refused_file_name("SETS.CTL"));
}

}  // namespace
