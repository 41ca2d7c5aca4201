#pragma once
// A PC text screen as memory: what the editor draws and the terminal shows.

#include <array>
#include <cstdint>

inline constexpr int screen_rows = 25;
inline constexpr int screen_columns = 80;

/// One character cell, as in the PC's video memory.
struct Cell {
  std::uint8_t ch = ' ';  ///< byte in the PC character set (code page 437)
  std::uint8_t fg = 7;    ///< foreground 0-15, plus 16 when blinking
  std::uint8_t bg = 0;    ///< background 0-7
  bool operator==(const Cell&) const = default;
};

/// cells[r][c] is row r + 1, column c + 1.
using Grid = std::array<std::array<Cell, screen_columns>, screen_rows>;
