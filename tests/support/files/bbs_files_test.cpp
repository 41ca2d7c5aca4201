// The config.bbs builder, which the area name tests read their names from.
#include "tests/support/files/bbs_files.h"

#include <gtest/gtest.h>

#include <string>

TEST(ConfigBbs, FillerThenOneRecordPerName) {
  const std::string long_name = "A very long area name here";  // 26 characters
  std::string bytes = config_bbs({"Net mail", long_name});
  ASSERT_EQ(bytes.size(), 1911u + 2 * 39);
  EXPECT_EQ(bytes.substr(0, 1911), std::string(1911, '\xEE'));
  EXPECT_EQ(bytes.substr(1911, 39), std::string("\x08Net mail", 9) + std::string(30, '\0'));
  EXPECT_EQ(bytes[1950], '\x1a');
  EXPECT_EQ(bytes.substr(1951, 16), long_name.substr(0, 16));
  EXPECT_EQ(bytes.substr(1967), std::string(22, '\0'));
}
