/*
 * Runs check_remove and remove_file on real files, links, pipes and folders made by relative name
 * in a temporary folder. Refusals are told apart by failure kind, and listing the folder or
 * reading the file afterwards shows what stayed.
 */
#include "platform/dos/file_removal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/process/failure.h"
#include "tests/support/files/temp_folder.h"

namespace {

FailureKind kind_of_removal(std::string_view name) {
  try {
    dos::remove_file(name);
  } catch (const Failure& failure) {
    return failure.kind;
  }
  // Reached when nothing was thrown, even if remove_file returned false; not_found differs from
  // each kind the callers expect, so their comparison fails too.
  ADD_FAILURE() << "removed " << name;
  return FailureKind::not_found;
}

TEST(FileRemoval, RemovesTheFileByItsDosNameAndTellsWhetherOneWasThere) {
  ScopedTempDir dir;
  ASSERT_EQ(mkdir("ORIGINS", 0755), 0);
  write_file("ORIGINS/chat.SDX", "index");
  EXPECT_TRUE(dos::check_remove("origins\\CHAT.sdx"));
  EXPECT_TRUE(file_exists("ORIGINS/chat.SDX"));  // the check changes nothing
  EXPECT_TRUE(dos::remove_file("origins\\CHAT.sdx"));
  EXPECT_EQ(folder_entries("ORIGINS"), std::vector<std::string>{});
  // The folder still exists, so a missing file is a plain false, not a failure.
  EXPECT_FALSE(dos::check_remove("ORIGINS/CHAT.SDX"));
  EXPECT_FALSE(dos::remove_file("ORIGINS/CHAT.SDX"));
}

TEST(FileRemoval, ALinkGoesButNotWhatItLeadsTo) {
  ScopedTempDir dir;
  write_file("kept", "someone's data");
  ASSERT_EQ(symlink("kept", "chat.sdx"), 0);
  EXPECT_TRUE(dos::remove_file("chat.sdx"));
  EXPECT_EQ(folder_entries("."), std::vector<std::string>{"kept"});
  EXPECT_EQ(read_file("kept"), "someone's data");
  // A link that leads nowhere is a name there all the same.
  ASSERT_EQ(symlink("nowhere", "dangling.sdx"), 0);
  EXPECT_TRUE(dos::remove_file("dangling.sdx"));
  EXPECT_EQ(folder_entries("."), std::vector<std::string>{"kept"});
}

TEST(FileRemoval, WhatIsNoFileOrIsReadOnlyStays) {
  ScopedTempDir dir;
  ASSERT_EQ(mkdir("folder.sdx", 0755), 0);
  ASSERT_EQ(mkfifo("pipe.sdx", 0644), 0);
  write_file("ro.sdx", "kept");
  // With no write bit left the removal is refused for root too.
  ASSERT_EQ(chmod("ro.sdx", 0444), 0);
  for (const char* name : {"folder.sdx", "pipe.sdx", "ro.sdx"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(kind_of_removal(name), FailureKind::write_error);
    EXPECT_THROW(dos::check_remove(name), Failure);
  }
  EXPECT_EQ(folder_entries("."), (std::vector<std::string>{"folder.sdx", "pipe.sdx", "ro.sdx"}));
  // Both names fail in the lookup, before any file is judged, hence the different kind.
  EXPECT_EQ(kind_of_removal("a*.sdx"), FailureKind::unusable_name);
  EXPECT_EQ(kind_of_removal("NO/SUCH/FOLDER.SDX"), FailureKind::unusable_name);
}

TEST(FileRemoval, AFolderOnTheWayThroughAnotherUsersLinkIsNotEntered) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
  ScopedTempDir secret;
  write_file(secret.path + "/x.sdx", "root's");
  ScopedTempDir board;
  ASSERT_EQ(symlink(secret.path.c_str(), "SECRET"), 0);
  // lchown changes the link itself, not the folder behind it, so root meets a link owned by user
  // 1001.
  ASSERT_EQ(lchown("SECRET", 1001, 1001), 0);
  EXPECT_EQ(kind_of_removal("SECRET/X.SDX"), FailureKind::write_error);
  EXPECT_EQ(read_file(secret.path + "/x.sdx"), "root's");
}

}  // namespace
