// Key scripts, which every screen test types its keys with.
#include "tests/support/screens/key_script.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// The zero byte leads and the scan code follows; {Nul} is a zero byte alone, so the two differ in
// length.
KeyText extended(int scan_code) { return KeyText{'\0', static_cast<char>(scan_code)}; }

}  // namespace

TEST(KeyScript, CharactersAndNamedKeys) {
  // In "{{{PgUp}" the first two braces give one literal "{" and the third opens the name. The last
  // "}" closes nothing, so it is a key of its own.
  std::deque<KeyText> expected = {
      "a",           "\r",         "{",          extended(73), extended(81), "\b",
      "\x1b",        "\t",         extended(15), extended(59), extended(68), extended(104),
      extended(113), extended(16), extended(30), extended(44), extended(50), std::string(1, '\0'),
      "\x1a",        "\x7f",       "}",
  };
  EXPECT_EQ(keys("a{Enter}{{{PgUp}{PgDn}{Bs}{Esc}{Tab}{ShiftTab}{F1}{F10}{AltF1}{AltF10}"
                 "{AltQ}{AltA}{AltZ}{AltM}{Nul}{CtrlZ}{x7F}}"),
            expected);
  EXPECT_TRUE(keys("").empty());
}

TEST(KeyScript, BadScriptsAreRefused) {
  // No closing brace, a name not in the table, and an x without two hex digits.
  EXPECT_THROW(keys("{Enter"), std::invalid_argument);
  EXPECT_THROW(keys("{Return}"), std::invalid_argument);
  EXPECT_THROW(keys("{xZZ}"), std::invalid_argument);
}
