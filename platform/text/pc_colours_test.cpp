#include "platform/text/pc_colours.h"

#include <gtest/gtest.h>

// Without colours, the bars (a background that is not black) are reverse
// video and the keys, values, headings and warnings (12-15) bold, blinking
// or not; the text colours stay plain.
TEST(PcColours, TerminalWithoutColoursShowsBarsAndHighlights) {
  struct Case {
    int fg, bg;
    MonoLook look;
  };
  const Case cases[] = {
      {7, 0, {false, false}}, {11, 0, {false, false}}, {3, 0, {false, false}},
      {8, 0, {false, false}}, {10, 0, {false, false}}, {14, 0, {true, false}},
      {15, 0, {true, false}}, {13, 0, {true, false}},  {12, 0, {true, false}},
      {28, 0, {true, false}}, {14, 1, {true, true}},   {15, 1, {true, true}},
      {0, 7, {false, true}},  {7, 4, {false, true}},   {30, 4, {true, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(mono_look(c.fg, c.bg), c.look) << c.fg << " on " << c.bg;
}

TEST(PcColours, AnsiColoursArePcNumbersRedFirst) {
  EXPECT_EQ(ansi_colours(15, 4), "\x1b[0;97;41m");
  EXPECT_EQ(ansi_colours(1, 0), "\x1b[0;34;40m");
  EXPECT_EQ(ansi_colours(16 + 14, 1), "\x1b[0;5;93;44m");
}
