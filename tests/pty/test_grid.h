#pragma once
// The known screen the pseudo-terminal test draws and then reads back.

#include <string_view>

#include "platform/terminal/grid.h"

namespace test_grid {

inline constexpr int title_row = 1;        ///< white on blue across the width
inline constexpr int first_glyph_row = 2;  ///< bytes 0-255, 64 to a row, rows 2-5
inline constexpr int foreground_row = 7;   ///< colour n at columns 5n+1 to 5n+5
inline constexpr int background_row = 8;   ///< background n at columns 10n+1 to 10n+10
inline constexpr int blink_row = 9;        ///< blinking yellow on red at columns 1-5
inline constexpr int last_row = 23;        ///< the editor's last row
inline constexpr int cursor_row = 12;      ///< where the program keeps the cursor
inline constexpr int changed_column = 40;  ///< where a typed "x" puts an X on cursor_row
inline constexpr std::string_view title = "PC screen through the terminal backend";
inline constexpr std::string_view farewell = "Goodbye";

inline void put(Grid& g, int row, int column, std::string_view text, int fg, int bg) {
  for (char ch : text) {
    g[row - 1][column - 1] = Cell{static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(fg),
                                  static_cast<std::uint8_t>(bg)};
    ++column;
  }
}

inline Grid make() {
  Grid g{};
  for (int c = 1; c <= screen_columns; ++c) put(g, title_row, c, " ", 15, 1);
  put(g, title_row, 3, title, 15, 1);
  for (int b = 0; b < 256; ++b)
    g[first_glyph_row - 1 + b / 64][b % 64] = Cell{static_cast<std::uint8_t>(b), 7, 0};
  for (int n = 0; n < 16; ++n) {
    char label[] = {'F', 'g', static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10),
                    ' '};
    put(g, foreground_row, 5 * n + 1, std::string_view(label, 5), n, 0);
  }
  for (int n = 0; n < 8; ++n) {
    char label[] = {'B', 'g', static_cast<char>('0' + n), ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    put(g, background_row, 10 * n + 1, std::string_view(label, 10), 15, n);
  }
  put(g, blink_row, 1, "BLINK", 16 + 14, 4);
  put(g, last_row, 1, "last row", 10, 0);
  return g;
}

}  // namespace test_grid
