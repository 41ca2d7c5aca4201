#include "platform/terminal/line_drawing.h"

#include <string_view>

namespace {

// Bytes B0h-DAh, the PC's shades and lines, each as the letter of its
// shape.
// clang-format off
constexpr std::string_view shapes =
    "aaax"       // B0-B3  ░ ▒ ▓ │
    "uuuk"       // B4-B7  ┤ ╡ ╢ ╖
    "kuxkj"      // B8-BC  ╕ ╣ ║ ╗ ╝
    "jjk"        // BD-BF  ╜ ╛ ┐
    "mvwtqn"     // C0-C5  └ ┴ ┬ ├ ─ ┼
    "ttmlvwtqn"  // C6-CE  ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬
    "vvwwmmll"   // CF-D6  ╧ ╨ ╤ ╥ ╙ ╘ ╒ ╓
    "nnjl";      // D7-DA  ╫ ╪ ┘ ┌
// clang-format on
static_assert(shapes.size() == 0xDB - 0xB0);

}  // namespace

char line_drawing_letter(unsigned char byte) {
  if (byte >= 0xB0 && byte < 0xDB) return shapes[byte - 0xB0];
  if (byte == 0xDB) return '0';  // █
  return 0;
}
