#include "platform/text/cp437.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

TEST(Cp437, GlyphsOfPcBytes) {
  struct Case {
    unsigned char byte;
    char32_t code;
  };
  const Case cases[] = {
      {0x00, U' '},   {0x01, 0x263A}, {0x02, 0x263B}, {0x07, 0x2022}, {0x0A, 0x25D9},
      {0x0D, 0x266A}, {0x1A, 0x2192}, {0x1B, 0x2190}, {0x1F, 0x25BC}, {0x20, U' '},
      {0x41, U'A'},   {0x7E, U'~'},   {0x7F, 0x2302}, {0x80, 0x00C7}, {0x9E, 0x20A7},
      {0xB0, 0x2591}, {0xB1, 0x2592}, {0xB2, 0x2593}, {0xB3, 0x2502}, {0xC4, 0x2500},
      {0xC9, 0x2554}, {0xCD, 0x2550}, {0xBB, 0x2557}, {0xDB, 0x2588}, {0xE1, 0x00DF},
      {0xE3, 0x03C0}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437_to_unicode(c.byte), c.code) << "byte " << int(c.byte);
    if (c.byte != 0) {
      EXPECT_EQ(unicode_to_cp437(c.code), c.byte) << "byte " << int(c.byte);
    }
  }
}

TEST(Cp437, EveryByteButNulRoundTripsAndGlyphsAreDistinct) {
  for (int b = 1; b < 256; ++b) {
    char32_t code = cp437_to_unicode(static_cast<unsigned char>(b));
    EXPECT_FALSE(code < 0x20 || (code >= 0x7F && code < 0xA0)) << "control glyph for " << b;
    EXPECT_EQ(unicode_to_cp437(code), b) << "byte " << b;
  }
}

TEST(Cp437, CharactersWithoutAGlyph) {
  for (char32_t code : {char32_t{0}, char32_t{0x0A}, char32_t{0x1B}, char32_t{0x7F}, char32_t{0x9B},
                        char32_t{0x20AC}, char32_t{0x00E3}, char32_t{0x1F600}, char32_t{0xFFFD}})
    EXPECT_EQ(unicode_to_cp437(code), -1) << std::hex << unsigned(code);
}

TEST(Cp437, NearTwinsTypeThePcGlyph) {
  EXPECT_EQ(unicode_to_cp437(0x03B2), 0xE1);  // beta for sharp s
  EXPECT_EQ(unicode_to_cp437(0x2126), 0xEA);  // ohm sign for omega
}

TEST(Utf8, DecodesOneCharacter) {
  struct Case {
    std::string bytes;
    int length;
    char32_t code;
  };
  const Case cases[] = {
      {"A", 1, U'A'},
      {"\xC3\xA9x", 2, 0x00E9},          // é
      {"\xE2\x96\x91", 3, 0x2591},       // ░
      {"\xF0\x9F\x98\x80", 4, 0x1F600},  // emoji
      {"\xC3", 0, 0},                    // more to come
      {"\xE2\x96", 0, 0},
      {"\x80", 1, 0xFFFD},              // stray continuation byte
      {"\xC0\xAF", 1, 0xFFFD},          // overlong lead
      {"\xE0\x80\xAF", 2, 0xFFFD},      // overlong three-byte form
      {"\xED\xA0\x80", 2, 0xFFFD},      // surrogate
      {"\xF4\x90\x80\x80", 2, 0xFFFD},  // beyond U+10FFFF
      {"\xC3"
       "A",
       1, 0xFFFD},  // the next character starts early
      {"\xFF", 1, 0xFFFD},
  };
  for (const Case& c : cases) {
    Utf8Step s = utf8_decode(c.bytes);
    EXPECT_EQ(s.length, c.length) << c.bytes;
    if (c.length > 0) {
      EXPECT_EQ(s.code, c.code) << c.bytes;
    }
  }
}

TEST(Utf8, EncodeRoundTripsThroughDecode) {
  for (char32_t code :
       {char32_t{0x41}, char32_t{0xE9}, char32_t{0x7FF}, char32_t{0x800}, char32_t{0x2554},
        char32_t{0xFFFF}, char32_t{0x10000}, char32_t{0x10FFFF}}) {
    std::string bytes = utf8_encode(code);
    Utf8Step s = utf8_decode(bytes);
    EXPECT_EQ(s.length, static_cast<int>(bytes.size()));
    EXPECT_EQ(s.code, code);
  }
  EXPECT_EQ(utf8_encode(0xD800), "\xEF\xBF\xBD");
  EXPECT_EQ(utf8_encode(0x2591), "\xE2\x96\x91");
}

TEST(Cp437, TextBecomesGlyphsByteForByte) {
  EXPECT_EQ(cp437_to_utf8(""), "");
  EXPECT_EQ(cp437_to_utf8("Caf\x82 \xb0"), "Café ░");
  // Control bytes never reach a reader as themselves: NUL a blank, CR LF ♪◙.
  EXPECT_EQ(cp437_to_utf8(std::string("\0\x1b\r\n\x1a", 5)), " ←♪◙→");
}

TEST(Cp437, ControlBytesOfQuotedTextBecomeGlyphs) {
  EXPECT_EQ(control_glyphs("2:280/464"), "2:280/464");
  EXPECT_EQ(control_glyphs("\x1b]0;x\x07 café\x7f"), "←]0;x• café⌂");
  // C1 controls (U+009B is CSI) and bytes that are no UTF-8 never pass raw.
  EXPECT_EQ(control_glyphs("\u009B2J\u009D \x9b"
                           "6n caf\xe9"),
            "¢2J¥ ¢6n cafΘ");
}

TEST(Cp437Text, BytesAsTheirGlyphsInUtf8) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"SETS.CTL", "SETS.CTL"},
      {"CAF\x82.CTL", "CAF\xC3\xA9.CTL"},  // é
      {"\2332J", "\302\2422J"},            // 0x9B: the PC's cent sign, never CSI
      {"\x1b[2J", "\xE2\x86\x90[2J"},      // ESC as its arrow
      {"a\rb\nc",
       "a\xE2\x99\xAA"
       "b\xE2\x97\x99"
       "c"},                                                 // line ends as glyphs
      {"\x7f\xb0\xff", "\xE2\x8C\x82\xE2\x96\x91\xC2\xA0"},  // house, shade, no-break blank
      {std::string(1, '\0'), " "},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437_to_utf8(c.bytes), c.text) << c.text;
  }
}

TEST(Cp437Text, Utf8TextAsPcBytes) {
  struct Case {
    std::string text;
    std::optional<std::string> bytes;  // nullopt: a character the PC lacks
  };
  const Case cases[] = {
      {"SETS.CTL", "SETS.CTL"},
      {"caf\xC3\xA9.ctl", "caf\x82.ctl"},
      {"\xE2\x96\x91", "\xB0"},
      {"A\tB\x01", "A\tB\x01"},  // ASCII bytes stand for themselves
      {"", ""},
      {"\xE2\x82\xAC", std::nullopt},  // the euro sign
      {"\302\2332J", std::nullopt},    // C1 CSI
      {"\xE6\x97\xA5", std::nullopt},  // a CJK character
      {"caf\xE9", std::nullopt},       // not UTF-8 at all
      {"\xC3", std::nullopt},          // cut in the middle
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_to_cp437(c.text), c.bytes) << c.text;
  }
  for (int b = 0x20; b < 256; ++b) {
    std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(utf8_to_cp437(cp437_to_utf8(byte)), byte) << b;
  }
}

// Printable ASCII is taken in runs of several bytes at a time: every byte,
// at every place in a text longer than two such runs, gives the same glyph
// as it gives alone, and the bytes around it theirs.
TEST(Cp437Text, EveryByteAnywhereInARunOfAscii) {
  const std::string plain = "Origin: a BBS ~ 1";  // 17 bytes, 32 and 126 among them
  for (int b = 0; b < 256; ++b) {
    for (std::size_t at = 0; at < plain.size(); ++at) {
      std::string bytes = plain;
      bytes[at] = static_cast<char>(b);
      std::string want;
      for (char c : bytes) want += cp437_to_utf8(std::string(1, c));
      ASSERT_EQ(cp437_to_utf8(bytes), want) << "byte " << b << " at " << at;
    }
  }
}

TEST(Cp437Text, TellsUtf8FromOtherBytes) {
  EXPECT_TRUE(is_utf8(""));
  EXPECT_TRUE(is_utf8("plain"));
  EXPECT_TRUE(is_utf8("CAF\xC3\xA9"));
  EXPECT_TRUE(is_utf8("\xEF\xBF\xBD"));  // U+FFFD itself
  EXPECT_FALSE(is_utf8("CAF\x82"));
  EXPECT_FALSE(is_utf8("\xC3"));
  EXPECT_FALSE(is_utf8("\xC0\xAF"));
}

// Without UTF-8 a Latin letter keeps its letter and loses its marks, one
// cell for one cell; what has no ASCII letter is "?", never a control.
TEST(Cp437Shown, WithoutUtf8LettersFoldToAscii) {
  struct Case {
    unsigned char byte;
    char shown;
  };
  const Case cases[] = {
      {0x41, 'A'}, {0x7E, '~'}, {0x20, ' '}, {0x00, ' '}, {0xFF, ' '},  // blanks stay blanks
      {0x80, 'C'}, {0x81, 'u'}, {0x82, 'e'}, {0x87, 'c'}, {0x8E, 'A'}, {0x8F, 'A'}, {0x90, 'E'},
      {0x91, 'a'}, {0x92, 'A'}, {0x98, 'y'}, {0x99, 'O'}, {0x9A, 'U'}, {0x9F, 'f'}, {0xA0, 'a'},
      {0xA4, 'n'}, {0xA5, 'N'}, {0xA6, 'a'}, {0xA7, 'o'}, {0xE1, 's'},  // ß: one cell
      {0x9B, '?'}, {0x9C, '?'}, {0x9D, '?'}, {0x9E, '?'},               // currency signs
      {0x01, '?'}, {0x1B, '?'}, {0x7F, '?'}, {0xA8, '?'}, {0xB0, '?'}, {0xC9, '?'}, {0xDB, '?'},
      {0xE0, '?'}, {0xE3, '?'}, {0xFE, '?'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ascii_fold(c.byte), c.shown) << "byte " << int(c.byte);
    EXPECT_EQ(shown_glyph(c.byte, false), static_cast<char32_t>(c.shown)) << "byte " << int(c.byte);
  }
  for (int b = 0; b < 256; ++b) {
    char shown = ascii_fold(static_cast<unsigned char>(b));
    EXPECT_TRUE(shown >= 0x20 && shown < 0x7F) << "byte " << b;
  }
  // With UTF-8 every byte is its glyph.
  EXPECT_EQ(shown_glyph(0x82, true), U'\u00e9');
  EXPECT_EQ(shown_glyph(0x00, true), U' ');
  EXPECT_EQ(shown_text("Caf\x82 \xb0 Stra\xe1"
                       "e \x01",
                       false),
            "Cafe ? Strase ?");
  EXPECT_EQ(shown_text("Caf\x82 \xb0", true), "Caf\u00e9 \u2591");
}

// A failure line on a terminal without UTF-8 is ASCII, as the screen is:
// each character as the ASCII of its PC glyph, "?" for the rest.
TEST(Cp437Shown, AFailureLineFoldsWithoutUtf8) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"tolva: CAF\xc3\xa9.CTL: No such file\n", "tolva: CAFe.CTL: No such file\n"},
      {"Stra\xc3\x9f"
       "e \xe2\x96\x91\t\xe2\x98\xba",
       "Strase ?\t?"},                       // ß, a shade, a tab, ☺
      {"\xe4\xb8\xad \x1b[31m", "? ?[31m"},  // no PC glyph; no escape reaches the terminal
      {"\xff\xc3", "??"},                    // no UTF-8 at all
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown_line(c.text, false), c.shown) << c.text;
    EXPECT_EQ(shown_line(c.text, true), c.text);
  }
}
