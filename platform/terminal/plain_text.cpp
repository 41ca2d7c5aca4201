#include "platform/terminal/plain_text.h"

#include "platform/text/cp437.h"

std::string plain_text(const Grid& grid) {
  const bool utf8 = locale_is_utf8();
  std::string text;
  std::size_t printed = 0;  // text.size() after the last row with text
  for (const auto& row : grid) {
    std::string line;
    std::size_t used = 0;  // line.size() after its last glyph that is not a blank
    for (const Cell& cell : row) {
      line += utf8_encode(shown_glyph(cell.ch, utf8));
      if (cell.ch != ' ' && cell.ch != 0) used = line.size();
    }
    line.resize(used);
    if (used == 0 && printed == 0) continue;  // blank rows above the text
    text += line + "\n";
    if (used > 0) printed = text.size();
  }
  text.resize(printed);
  return text;
}
