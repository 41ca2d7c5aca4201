#include "platform/dos/dos_name.h"

#include <gtest/gtest.h>

#include <optional>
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

TEST(DosName, ShownNameIsGlyphsOnly) {
  EXPECT_EQ(dos::shown_name("C:\\QBBS\\config.bbs"), "C:\\QBBS\\config.bbs");
  EXPECT_EQ(dos::shown_name("CAF\x82.CTL"), "CAF\xC3\xA9.CTL");
  // Control bytes and C1 look-alikes reach a terminal only as their glyphs.
  // Octal escapes: \233 is the byte 0x9B, \302\242 the UTF-8 of the cent sign.
  std::string shown = dos::shown_name("\x1b[2J\23331m\x07");
  EXPECT_EQ(shown, "\xE2\x86\x90[2J\302\24231m\xE2\x80\xA2");
  for (char c : shown) {
    unsigned char u = static_cast<unsigned char>(c);
    EXPECT_FALSE(u < 0x20 || u == 0x7F) << int(u);
  }
}

TEST(DosName, NameFromHostTextIsThePcNameThatShowsTheSame) {
  struct Case {
    std::string text;
    std::optional<std::string> name;  // nullopt: a character the PC lacks
  };
  const Case cases[] = {
      {"sets.ctl", "sets.ctl"},
      {"caf\xC3\xA9.ctl", "caf\x82.ctl"},
      {"C:\\\xE2\x96\x91", "C:\\\xB0"},
      {"caf\x82.ctl", "caf\x82.ctl"},  // no UTF-8: PC bytes already
      {"\xE2\x82\xAC", std::nullopt},  // the euro sign
      {"\302\233", std::nullopt},      // the C1 control CSI (\233 is 0x9B)
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos::name_from_host_text(c.text), c.name) << c.text;
  }
}

TEST(DosName, NameInFolderAddsOneSeparatorWhereNoneEnds) {
  struct Case {
    const char* folder;
    const char* name;
  };
  const Case cases[] = {
      {"C:\\BBS", "C:\\BBS\\config.bbs"},
      {"C:\\BBS\\", "C:\\BBS\\config.bbs"},
      {"C:", "C:\\config.bbs"},
      {"", "\\config.bbs"},
      {"/srv/bbs/", "/srv/bbs/config.bbs"},  // a Linux folder ends in /
      {"/srv/bbs", "/srv/bbs\\config.bbs"},
      {"qbbs//", "qbbs//config.bbs"},  // kept as typed; the run reads as one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos::name_in_folder(c.folder, "config.bbs"), c.name) << c.folder;
  }
}

}  // namespace
