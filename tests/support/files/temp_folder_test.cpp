// The scoped temporary folder, which every test that touches the disk
// runs in.
#include "tests/support/files/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(ScopedTempDir, IsTheCurrentFolderAndIsRemovedWithItsFiles) {
  const std::string before = std::filesystem::current_path().string();
  // Declared outside the block, so the removal can be checked once the object is gone.
  std::string path;
  {
    ScopedTempDir dir;
    path = dir.path;
    EXPECT_EQ(std::filesystem::current_path().string(), path);
    write_file("KEST.CTL", "New\r\nNew\r\n");
    // Written by relative name but looked up by absolute path, which shows that relative names
    // land in the temporary folder.
    EXPECT_TRUE(file_exists(path + "/KEST.CTL"));
    EXPECT_EQ(read_file("KEST.CTL"), "New\r\nNew\r\n");
    EXPECT_FALSE(file_exists("missing.ctl"));
  }
  EXPECT_FALSE(file_exists(path));
  EXPECT_EQ(std::filesystem::current_path().string(), before);
}
