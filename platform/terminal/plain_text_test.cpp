/*
 * Compares the whole string that plain_text returns with the expected one, for grids filled byte
 * by byte through put. Where the glyphs matter, InLocale pins LC_ALL for its scope. Its destructor
 * restores or unsets the variable, so no test hands its locale on to the next.
 */
#include "platform/terminal/plain_text.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

void put(Grid& g, int row, int column, std::string_view text) {
  for (char ch : text) g[row - 1][column++ - 1].ch = static_cast<std::uint8_t>(ch);
}

/// Runs the test body with the environment naming the locale `name`, then
/// puts the old value back.
struct InLocale {
  explicit InLocale(const char* name) {
    // Copied before setenv, which may invalidate the string getenv points to.
    if (const char* value = std::getenv("LC_ALL")) old = value;
    setenv("LC_ALL", name, 1);
  }
  ~InLocale() {
    if (old) {
      setenv("LC_ALL", old->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }
  std::optional<std::string> old;
};

}  // namespace

TEST(PlainText, IsTheRowsWithTextTrimmedAtTheirEnds) {
  InLocale utf8("C.UTF-8");
  Grid g{};
  put(g, 2, 1, "KEST.CTL was not found.");
  put(g, 4, 1, "Aborting program!");
  g[4 - 1][40 - 1] = Cell{0, 12, 4};  // byte 0 shows as a blank, colours or not
  EXPECT_EQ(plain_text(g), "KEST.CTL was not found.\n\nAborting program!\n");
}

TEST(PlainText, ShowsBytesAsTheirGlyphsNeverAsControls) {
  struct Case {
    const char* locale;
    std::string text;
  };
  Grid g{};
  put(g, 1, 1, "\x1b[2J\x01\x9b\xb0\x82");
  // The eight bytes above fill columns 1-8, so columns 9-79 are the 71 blanks expected: only
  // blanks after a row's last glyph are dropped.
  put(g, 1, 80, "x");
  for (const Case& c :
       {Case{"C.UTF-8", "\u2190[2J\u263a\u00a2\u2591\u00e9"}, Case{"C", "?[2J???e"}}) {
    InLocale in(c.locale);
    EXPECT_EQ(plain_text(g), c.text + std::string(71, ' ') + "x\n") << c.locale;
  }
}

TEST(PlainText, OfABlankGridIsEmpty) { EXPECT_EQ(plain_text(Grid{}), ""); }
