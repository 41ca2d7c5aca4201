#include "platform/terminal/line_drawing.h"

#include <gtest/gtest.h>

#include "platform/text/cp437.h"

namespace {

/// The glyph a VT100 shows for a letter of its line-drawing set.
char32_t vt100_glyph(char letter) {
  switch (letter) {
    case 'q': return U'\u2500';
    case 'x': return U'\u2502';
    case 'l': return U'\u250c';
    case 'k': return U'\u2510';
    case 'm': return U'\u2514';
    case 'j': return U'\u2518';
    case 't': return U'\u251c';
    case 'u': return U'\u2524';
    case 'w': return U'\u252c';
    case 'v': return U'\u2534';
    case 'n': return U'\u253c';
    case 'a': return U'\u2592';
    case '0': return U'\u2588';
    default: return 0;
  }
}

}  // namespace

// A single line is itself; a double or mixed one is the single line of its
// shape; shades are the checkerboard.
TEST(LineDrawing, EachBoxByteShowsItsShape) {
  struct Case {
    unsigned char byte;
    char32_t shown;
  };
  const Case cases[] = {
      {0xC4, U'\u2500'}, {0xCD, U'\u2500'}, {0xB3, U'\u2502'}, {0xBA, U'\u2502'}, {0xDA, U'\u250c'},
      {0xC9, U'\u250c'}, {0xD5, U'\u250c'}, {0xD6, U'\u250c'}, {0xBF, U'\u2510'}, {0xBB, U'\u2510'},
      {0xB8, U'\u2510'}, {0xB7, U'\u2510'}, {0xC0, U'\u2514'}, {0xC8, U'\u2514'}, {0xD4, U'\u2514'},
      {0xD3, U'\u2514'}, {0xD9, U'\u2518'}, {0xBC, U'\u2518'}, {0xBE, U'\u2518'}, {0xBD, U'\u2518'},
      {0xC3, U'\u251c'}, {0xCC, U'\u251c'}, {0xC6, U'\u251c'}, {0xC7, U'\u251c'}, {0xB4, U'\u2524'},
      {0xB9, U'\u2524'}, {0xB5, U'\u2524'}, {0xB6, U'\u2524'}, {0xC2, U'\u252c'}, {0xCB, U'\u252c'},
      {0xD1, U'\u252c'}, {0xD2, U'\u252c'}, {0xC1, U'\u2534'}, {0xCA, U'\u2534'}, {0xCF, U'\u2534'},
      {0xD0, U'\u2534'}, {0xC5, U'\u253c'}, {0xCE, U'\u253c'}, {0xD8, U'\u253c'}, {0xD7, U'\u253c'},
      {0xB0, U'\u2592'}, {0xB1, U'\u2592'}, {0xB2, U'\u2592'}, {0xDB, U'\u2588'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vt100_glyph(line_drawing_letter(c.byte)), c.shown) << "byte " << int(c.byte);
  // The single lines of the PC are the set's own glyphs.
  for (unsigned char b : {0xB3, 0xB4, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xD9, 0xDA})
    EXPECT_EQ(vt100_glyph(line_drawing_letter(b)), cp437_to_unicode(b)) << "byte " << int(b);
}

TEST(LineDrawing, OtherBytesHaveNoLikeness) {
  for (int b = 0; b < 256; ++b) {
    if (b >= 0xB0 && b <= 0xDB) continue;
    EXPECT_EQ(line_drawing_letter(static_cast<unsigned char>(b)), 0) << "byte " << b;
  }
}
