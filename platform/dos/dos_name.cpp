/*
 * Turns typed and host-supplied text into DOS names, joins them to folders and converts them back
 * for display, leaving the character tables to the cp437 and case helpers.
 */
#include "platform/dos/dos_name.h"

#include "platform/text/cp437.h"

namespace dos {

std::string_view without_trailing_blanks(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

std::string typed_name(std::string_view typed) {
  return ascii_upper(without_trailing_blanks(typed));
}

std::string name_in_folder(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  // The empty test comes first because back() on an empty string is undefined.
  if (joined.empty() || !is_separator(joined.back())) joined += '\\';
  return joined + std::string(name);
}

std::optional<std::string> name_from_host_text(std::string_view text) {
  if (!is_utf8(text)) return std::string(text);
  return utf8_to_cp437(text);
}

std::string shown_name(std::string_view dos_name) { return cp437_to_utf8(dos_name); }

}  // namespace dos
