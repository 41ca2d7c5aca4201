// Screen dumps and their comparison with the stored ones, which every
// screen test relies on.
#include "tests/support/screens/screen_dump.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/files/temp_folder.h"

TEST(ScreenDump, LettersInOrderOfFirstUseAndTheCursor) {
  Screen s;
  s.cells[0][0] = Cell{'\x01', colour::yellow, colour::blue};
  s.cells[0][1] = Cell{0xB0, colour::light_red + colour::blink, 0};
  s.row = 4;
  s.column = 17;
  std::string dump = screen_dump(s);
  EXPECT_NE(dump.find("\n 1 |\u263A\u2591" + std::string(78, ' ') + "|\n"), std::string::npos);
  EXPECT_NE(dump.find("\n 1 |abc" + std::string(77, 'c') + "|\n"), std::string::npos);
  EXPECT_NE(dump.find("\n25 |" + std::string(80, 'c') + "|\n"), std::string::npos);
  EXPECT_NE(dump.find("\na = 14 on 1\nb = 28 on 0\nc = 7 on 0\ncursor: row 4, column 17\n"),
            std::string::npos);
}

// Only this test uses console_mismatch_base, a blank screen of a fresh
// start, so no other test races it for the .actual.txt file.
TEST(ExpectScreen, MismatchNamesTheRowsAndWritesTheNewDump) {
  Screen s;
  expect_screen(s, "console_mismatch_base");
  if (std::getenv("KEST_UPDATE_SCREENS") != nullptr) GTEST_SKIP() << "would rewrite the dump";
  place_cursor(s, 5, 3);
  set_colour(s, colour::yellow, colour::black);
  print(s, "changed");
  const std::string actual = actual_screen_path("console_mismatch_base");
  EXPECT_NONFATAL_FAILURE(expect_screen(s, "console_mismatch_base"), "text row 5:");
  EXPECT_NONFATAL_FAILURE(expect_screen(s, "console_mismatch_base"), "colour row 5:");
  EXPECT_NONFATAL_FAILURE(expect_screen(s, "console_mismatch_base"), "cursor: row 5, column 10");
  ASSERT_TRUE(file_exists(actual));
  EXPECT_EQ(read_file(actual), screen_dump(s));
  // The source tree may be read-only: nothing is written beside the stored dump.
  EXPECT_FALSE(file_exists(std::string(KEST_SOURCE_DIR) +
                           "/tests/screens/console_mismatch_base.actual.txt"));
  // A match clears the stale new dump away.
  expect_screen(Screen{}, "console_mismatch_base");
  EXPECT_FALSE(file_exists(actual));
}
