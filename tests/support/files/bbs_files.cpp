/*
 * Builds file contents as strings in memory and touches no disk, leaving the writing to the
 * caller.
 */
#include "tests/support/files/bbs_files.h"

#include <algorithm>

std::string settings(std::string_view bbs_name, std::string_view config_file_name) {
  return std::string(bbs_name) + "\r\n" + std::string(config_file_name) + "\r\n";
}

std::string config_bbs(const std::vector<std::string>& area_names) {
  // A filler that is not zero, so a record read at a wrong offset shows.
  std::string bytes(1911, '\xEE');
  for (const std::string& name : area_names) {
    std::string record(39, '\0');
    // A 26-character name stores 26 here while 16 characters are copied; the cap keeps the length
    // within one byte.
    record[0] = static_cast<char>(std::min<std::size_t>(name.size(), 255));
    name.copy(record.data() + 1, std::min<std::size_t>(name.size(), 16));
    bytes += record;
  }
  return bytes;
}

std::vector<std::string> every_storable_byte() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) {
    if (b != '\n' && b != '\r' && b != 0x1A) bytes += static_cast<char>(b);
  }
  std::vector<std::string> lines;
  // 253 bytes remain, so this gives four lines of 60 and a last of 13.
  for (std::size_t i = 0; i < bytes.size(); i += 60) lines.push_back(bytes.substr(i, 60));
  return lines;
}
