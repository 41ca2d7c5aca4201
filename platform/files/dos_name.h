#pragma once
// How typed text becomes a DOS name.  DOS knew upper and lower case only for
// the ASCII letters; every other byte, the PC's accented letters included,
// stays as it is.

#include <string>
#include <string_view>

namespace dos {

/// a-z as A-Z; any other byte unchanged.
constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
/// The text with a-z turned into A-Z, every other byte unchanged.
std::string ascii_upper(std::string_view text);

/// The text without its trailing blanks; leading blanks stay.  A DOS name
/// cannot end in a blank.
std::string_view without_trailing_blanks(std::string_view text);

/// A typed name as the DOS name it stands for: trailing blanks dropped and
/// upper-cased.  A leading blank is kept, so " KEST.CTL" is a name of its own.
std::string typed_name(std::string_view typed);

}  // namespace dos
