#include "platform/files/dos_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DosName, OnlyAsciiLettersChangeCase) {
  struct Case {
    char in, out;
  };
  for (Case c : {Case{'a', 'A'}, Case{'z', 'Z'}, Case{'A', 'A'}, Case{'Z', 'Z'}, Case{'@', '@'},
                 Case{'[', '['}, Case{'`', '`'}, Case{'{', '{'}, Case{'1', '1'}, Case{'\0', '\0'},
                 Case{'\x82', '\x82'},  // PC e acute: DOS left it as it was
                 Case{'\xe1', '\xe1'}, Case{'\xff', '\xff'}}) {
    EXPECT_EQ(dos::ascii_upper(c.in), c.out) << static_cast<int>(c.in);
  }
  EXPECT_EQ(dos::ascii_upper("Sets.ctl \x82x\tq"), "SETS.CTL \x82X\tQ");
}

TEST(DosName, TypedNameDropsTrailingBlanksAndUpperCases) {
  struct Case {
    const char* typed;
    std::string name;
  };
  const Case cases[] = {
      {"sets.ctl", "SETS.CTL"},
      {"a.b   ", "A.B"},
      {" kest.ctl", " KEST.CTL"},  // a leading blank stays
      {"my set ", "MY SET"},       // a blank inside stays
      {"   ", ""},
      {"", ""},
      {"x\t", "X\t"},  // only blanks are trailing blanks
      {"c:\\bbs\\caf\x82.ctl", "C:\\BBS\\CAF\x82.CTL"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos::typed_name(c.typed), c.name) << '"' << c.typed << '"';
  }
}

}  // namespace
