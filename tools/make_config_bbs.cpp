// Writes a config.bbs holding the area records of a readable list, for the
// demo BBS and for trying the editor by hand.  Usage:
//   make_config_bbs LIST OUTPUT
// LIST has one area per line: its number, a blank and its name; blank lines
// and lines starting with '#' are skipped.  The first 1911 bytes of the file
// (the BBS's own settings, which the editor never reads) are zero; area n's
// record, 39 bytes, starts at byte 1911 + 39 * (n - 1): a length byte, the
// first 16 characters of the name, and 22 unused bytes.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "platform/process/exit_status.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_config_bbs LIST OUTPUT\n";
    return exit_code::usage;
  }
  std::ifstream list(argv[1]);
  if (!list) {
    std::cerr << "make_config_bbs: cannot read " << argv[1] << "\n";
    return exit_code::no_input;
  }
  std::map<int, std::string> areas;
  std::string line;
  int line_number = 0;
  while (std::getline(list, line)) {
    ++line_number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    int number = 0;
    if (!(in >> number) || number < 1 || number > 200) {
      std::cerr << argv[1] << ":" << line_number << ": expected an area number 1-200\n";
      return exit_code::data_error;
    }
    std::string name;
    std::getline(in >> std::ws, name);
    areas[number] = name;
  }
  int last = areas.empty() ? 0 : areas.rbegin()->first;
  std::string bytes(1911 + 39 * last, '\0');
  for (const auto& [number, name] : areas) {
    std::size_t at = 1911 + 39 * (number - 1);
    bytes[at] = static_cast<char>(name.size() > 255 ? 255 : name.size());
    bytes.replace(at + 1, name.size() < 16 ? name.size() : 16, name.substr(0, 16));
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    std::cerr << "make_config_bbs: cannot write " << argv[2] << "\n";
    return exit_code::cant_create;
  }
  return exit_code::ok;
}
