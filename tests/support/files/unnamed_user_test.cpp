#include "tests/support/files/unnamed_user.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>

namespace {

// Whatever users the machine has, the one found has no name to be told by.
TEST(UnnamedUser, HasNoPasswdNorGroupEntry) {
  const uid_t user = unnamed_user();
  EXPECT_GE(user, 1001u);
  EXPECT_EQ(::getpwuid(user), nullptr);
  EXPECT_EQ(::getgrgid(static_cast<gid_t>(user)), nullptr);
  EXPECT_EQ(unnamed_user(), user);  // one for the run
  EXPECT_EQ(unnamed_user_text(), "user " + std::to_string(user));
}

}  // namespace
