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
    record[0] = static_cast<char>(std::min<std::size_t>(name.size(), 255));
    name.copy(record.data() + 1, std::min<std::size_t>(name.size(), 16));
    bytes += record;
  }
  return bytes;
}
