/*
 * Checks the key names table, the upper-casing and queue order of key_wait, and that
 * wait_for_answer takes only one-byte keys. The tests put key texts into the pending queue,
 * directly or through keys(), and then look at last_key and at what is left in the queue. No
 * terminal is attached, so reading from an empty queue throws KeysExhausted.
 */
#include "editor/console/keys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "editor/console/console.h"
#include "tests/support/screens/key_script.h"

namespace {

// The brace list builds a string of exactly two bytes; a plain C string starting with NUL would
// come out empty. Codes above 127, such as 133, keep their byte value through the cast.
KeyText extended(int scan_code) { return KeyText{'\0', static_cast<char>(scan_code)}; }

}  // namespace

// The scan codes are written out as numbers, so a changed scan_code constant fails here. F1 to F10
// run from 59 to 68 without a gap.
TEST(KeySetUp, FillsTheKeyNamesTable) {
  Console c;
  key_set_up(c);
  const KeyNames& k = c.key_names;
  EXPECT_EQ(k.enter, "\r");
  EXPECT_EQ(k.backspace, "\b");
  EXPECT_EQ(k.esc, "\x1b");
  EXPECT_EQ(k.tab, "\t");
  EXPECT_EQ(k.shift_tab, extended(15));
  EXPECT_EQ(k.asterisk, "*");
  EXPECT_EQ(k.up, extended(72));
  EXPECT_EQ(k.down, extended(80));
  EXPECT_EQ(k.left, extended(75));
  EXPECT_EQ(k.right, extended(77));
  EXPECT_EQ(k.ins, extended(82));
  EXPECT_EQ(k.del, extended(83));
  EXPECT_EQ(k.home, extended(71));
  EXPECT_EQ(k.end, extended(79));
  EXPECT_EQ(k.pg_up, extended(73));
  EXPECT_EQ(k.pg_dn, extended(81));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(k.f[i], extended(59 + i)) << "F" << i + 1;
}

struct UpperCaseCase {
  KeyText typed;
  KeyText arrives;
  friend void PrintTo(const UpperCaseCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.typed);
  }
};

class KeyWaitUpperCasing : public testing::TestWithParam<UpperCaseCase> {};

TEST_P(KeyWaitUpperCasing, StoresTheUpperCasedKeyInLastKey) {
  Console c;
  key_set_up(c);
  c.pending.push_back(GetParam().typed);
  key_wait(c);
  EXPECT_EQ(c.last_key, GetParam().arrives);
}

// Upper-casing subtracts 32 from bytes 97 to 122: 105 becomes 73, and the range's ends 97 and 122
// become 65 and 90. The bytes next to the range, "`" (96) and "{" (123), must stay, as must \xE9
// outside ASCII.
INSTANTIATE_TEST_SUITE_P(Cases, KeyWaitUpperCasing,
                         testing::Values(UpperCaseCase{"y", "Y"}, UpperCaseCase{"a", "A"},
                                         UpperCaseCase{"z", "Z"}, UpperCaseCase{"Q", "Q"},
                                         UpperCaseCase{"7", "7"}, UpperCaseCase{"*", "*"},
                                         UpperCaseCase{"`", "`"}, UpperCaseCase{"{", "{"},
                                         UpperCaseCase{"\r", "\r"}, UpperCaseCase{"\xE9", "\xE9"},
                                         // The scan code is upper-cased too: Alt+F2 pages like
                                         // PgUp, Alt+F10 like PgDn.
                                         UpperCaseCase{extended(105), extended(73)},
                                         UpperCaseCase{extended(113), extended(81)},
                                         UpperCaseCase{extended(97), extended(65)},
                                         UpperCaseCase{extended(122), extended(90)},
                                         UpperCaseCase{extended(59), extended(59)},
                                         UpperCaseCase{extended(73), extended(73)},
                                         UpperCaseCase{extended(123), extended(123)}));

TEST(KeyWait, TypedAheadKeysArriveOldestFirst) {
  Console c;
  key_set_up(c);
  c.pending = keys("n{PgDn}q");
  key_wait(c);
  EXPECT_EQ(c.last_key, "N");
  key_wait(c);
  EXPECT_EQ(c.last_key, c.key_names.pg_dn);
  key_wait(c);
  EXPECT_EQ(c.last_key, "Q");
  EXPECT_TRUE(c.pending.empty());
}

TEST(KeyWait, SkipsEmptyKeyTexts) {
  Console c;
  // One key_wait call consumes all three texts, because it loops until a text is not empty.
  c.pending = {"", "", "e"};
  key_wait(c);
  EXPECT_EQ(c.last_key, "E");
}

TEST(KeyWait, LastKeyKeepsItsValueUntilTheNextKeyWait) {
  Console c;
  c.pending = keys("ab");
  key_wait(c);
  EXPECT_EQ(read_key(c), "b");  // read_key neither upper-cases nor stores
  EXPECT_EQ(c.last_key, "A");
}

TEST(ReadKey, WithoutTerminalAnEmptyQueueEndsTheScript) {
  Console c;
  EXPECT_THROW(read_key(c), KeysExhausted);
  EXPECT_THROW(key_wait(c), KeysExhausted);
  c.last_key = "Y";
  // The empty text is read and skipped, then the next read throws. key_wait stores last_key only
  // after its loop, so "Y" is still there.
  c.pending = {""};
  EXPECT_THROW(key_wait(c), KeysExhausted);
  EXPECT_EQ(c.last_key, "Y");
}

// No question takes an extended key for a letter, not even one whose scan
// code is the letter's code (Shift-F6 is NUL 89, "Y" in the second place) or
// becomes it by upper-casing (Alt-F7 is NUL 110, "n").
TEST(WaitForAnswer, NoExtendedKeyAnswers) {
  Console c;
  key_set_up(c);
  // The first four are two bytes long, so the size check rejects them although 89 is "Y" and 110
  // upper-cases to 78, "N". The plain "n" arrives as "N" and ends the wait.
  c.pending = {extended(89), extended(110), extended(133), extended(21), "n"};
  EXPECT_EQ(wait_for_answer(c, "YN"), 'N');
  EXPECT_TRUE(c.pending.empty());
}
