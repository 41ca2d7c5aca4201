// The test support's own fixtures: key scripts, config.bbs records and
// screen dumps, which every screen test relies on.
#include "tests/support/test_support.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {

// An extended key's text is two characters, a NUL and then the scan code. Building it from a
// character list keeps the NUL, where a plain string literal would end at it.
KeyText extended(int scan_code) { return KeyText{'\0', static_cast<char>(scan_code)}; }

}  // namespace

TEST(KeyScript, CharactersAndNamedKeys) {
  std::deque<KeyText> expected = {
      "a",           "\r",         "{",          extended(73), extended(81), "\b",
      "\x1b",        "\t",         extended(15), extended(59), extended(68), extended(104),
      extended(113), extended(16), extended(30), extended(44), extended(50), std::string(1, '\0'),
      "\x1a",        "\x7f",       "}",
  };
  // The doubled brace gives one '{', after which {PgUp} is read as a name. The last '}' stands
  // outside a name and is taken as itself.
  EXPECT_EQ(keys("a{Enter}{{{PgUp}{PgDn}{Bs}{Esc}{Tab}{ShiftTab}{F1}{F10}{AltF1}{AltF10}"
                 "{AltQ}{AltA}{AltZ}{AltM}{Nul}{CtrlZ}{x7F}}"),
            expected);
  EXPECT_TRUE(keys("").empty());
}

TEST(KeyScript, BadScriptsAreRefused) {
  // Three ways to be refused: a brace left open, an unknown name, and an x without hexadecimal
  // digits after it.
  EXPECT_THROW(keys("{Enter"), std::invalid_argument);
  EXPECT_THROW(keys("{Return}"), std::invalid_argument);
  EXPECT_THROW(keys("{xZZ}"), std::invalid_argument);
}

TEST(ConfigBbs, FillerThenOneRecordPerName) {
  const std::string long_name = "A very long area name here";  // 26 characters
  std::string bytes = config_bbs({"Net mail", long_name});
  // A record is 39 bytes: one length byte, 16 name characters and 22 zeros after a name that fills
  // its field.
  ASSERT_EQ(bytes.size(), 1911u + 2 * 39);
  EXPECT_EQ(bytes.substr(0, 1911), std::string(1911, '\xEE'));
  EXPECT_EQ(bytes.substr(1911, 39), std::string("\x08Net mail", 9) + std::string(30, '\0'));
  // The second record starts at 1911 + 39 = 1950. Its length byte keeps the full 26 although only
  // 16 characters of the name are stored.
  EXPECT_EQ(bytes[1950], '\x1a');
  EXPECT_EQ(bytes.substr(1951, 16), long_name.substr(0, 16));
  EXPECT_EQ(bytes.substr(1967), std::string(22, '\0'));
}

TEST(ScreenDump, LettersInOrderOfFirstUseAndTheCursor) {
  Screen s;
  s.cells[0][0] = Cell{'\x01', colour::yellow, colour::blue};
  s.cells[0][1] = Cell{0xB0, colour::light_red + colour::blink, 0};
  s.row = 4;
  s.column = 17;
  std::string dump = screen_dump(s);
  EXPECT_NE(dump.find("\n 1 |\u263A\u2591" + std::string(78, ' ') + "|\n"), std::string::npos);
  // The colour grid gives a and b to the two cells set above and c to the other 78 of the row.
  EXPECT_NE(dump.find("\n 1 |abc" + std::string(77, 'c') + "|\n"), std::string::npos);
  EXPECT_NE(dump.find("\n25 |" + std::string(80, 'c') + "|\n"), std::string::npos);
  // The blink bit is part of the foreground number, so light_red + blink is listed as 28.
  EXPECT_NE(dump.find("\na = 14 on 1\nb = 28 on 0\nc = 7 on 0\ncursor: row 4, column 17\n"),
            std::string::npos);
}

// Only this test uses console_mismatch_base, a blank screen of a fresh
// start, so no other test races it for the .actual.txt file.
TEST(ExpectScreen, MismatchNamesTheRowsAndWritesTheNewDump) {
  Screen s;
  expect_screen(s, "console_mismatch_base");
  // The skip stands before the changes to the screen, since an update run would store the changed
  // screen as the expected one.
  if (std::getenv("KEST_UPDATE_SCREENS") != nullptr) GTEST_SKIP() << "would rewrite the dump";
  place_cursor(s, 5, 3);
  set_colour(s, colour::yellow, colour::black);
  print(s, "changed");
  const std::string actual =
      std::string(KEST_SOURCE_DIR) + "/tests/screens/console_mismatch_base.actual.txt";
  // The macro wants exactly one failure that holds the given text, so the call is repeated for
  // each part of the message. Printing seven letters from column 3 leaves the cursor at 3 + 7 =
  // 10.
  EXPECT_NONFATAL_FAILURE(expect_screen(s, "console_mismatch_base"), "text row 5:");
  EXPECT_NONFATAL_FAILURE(expect_screen(s, "console_mismatch_base"), "colour row 5:");
  EXPECT_NONFATAL_FAILURE(expect_screen(s, "console_mismatch_base"), "cursor: row 5, column 10");
  ASSERT_TRUE(file_exists(actual));
  EXPECT_EQ(read_file(actual), screen_dump(s));
  // A match clears the stale new dump away.
  expect_screen(Screen{}, "console_mismatch_base");
  EXPECT_FALSE(file_exists(actual));
}

TEST(ScopedTempDir, IsTheCurrentFolderAndIsRemovedWithItsFiles) {
  const std::string before = std::filesystem::current_path().string();
  std::string path;
  {
    // The inner block ends the folder's life before the last two checks, and path is a copy that
    // outlives it.
    ScopedTempDir dir;
    path = dir.path;
    EXPECT_EQ(std::filesystem::current_path().string(), path);
    write_file("KEST.CTL", "New\r\nNew\r\n");
    EXPECT_TRUE(file_exists(path + "/KEST.CTL"));
    EXPECT_EQ(read_file("KEST.CTL"), "New\r\nNew\r\n");
    EXPECT_FALSE(file_exists("missing.ctl"));
  }
  EXPECT_FALSE(file_exists(path));
  EXPECT_EQ(std::filesystem::current_path().string(), before);
}
