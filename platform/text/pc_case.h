#pragma once
// Upper and lower case as DOS knew them: for the ASCII letters only.  Every
// other byte, the PC's accented letters included, stays as it is, so a key
// answer and a file name compare as they did on the PC.

#include <string>
#include <string_view>

namespace dos {

/// a-z as A-Z; any other byte unchanged.
constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// The text with a-z turned into A-Z, every other byte unchanged.
inline std::string ascii_upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = ascii_upper(c);
  return upper;
}

}  // namespace dos
