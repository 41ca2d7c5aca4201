#include "tests/support/screens/screen_dump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text/cp437.h"
#include "tests/support/files/temp_folder.h"

namespace fs = std::filesystem;

std::string row_text(const Screen& s, int row) {
  std::string text;
  if (row < 1 || row > screen_rows) {
    ADD_FAILURE() << "row_text: no row " << row;
    return text;
  }
  for (const Cell& cell : s.cells[row - 1]) text += static_cast<char>(cell.ch);
  return text;
}

namespace {

// Letters that name colour pairs in a dump, in order of use.
constexpr std::string_view pair_letters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&*+=?@^~";

std::string row_label(int row) {
  std::string label = std::to_string(row);
  return std::string(2 - label.size(), ' ') + label;
}

}  // namespace

// Layout:
//   text:       25 lines "NN |<80 glyphs>|"
//   colours:    25 lines "NN |<80 letters>|", one letter per colour pair
//   a legend line per letter, "a = 11 on 0" (a blinking foreground is 16 +)
//   "cursor: row R, column C"
// Letters are given in order of first appearance, row by row, so a dump
// stays the same as long as the screen does.
std::string screen_dump(const Screen& s) {
  std::string out = "text:\n";
  for (int r = 1; r <= screen_rows; ++r) {
    out += row_label(r) + " |";
    for (const Cell& cell : s.cells[r - 1]) out += utf8_encode(cp437_to_unicode(cell.ch));
    out += "|\n";
  }
  std::vector<std::pair<int, int>> pairs;
  out += "colours:\n";
  for (int r = 1; r <= screen_rows; ++r) {
    out += row_label(r) + " |";
    for (const Cell& cell : s.cells[r - 1]) {
      std::pair<int, int> pair{cell.fg, cell.bg};
      std::size_t index = 0;
      while (index < pairs.size() && pairs[index] != pair) ++index;
      if (index == pairs.size()) pairs.push_back(pair);
      out += index < pair_letters.size() ? pair_letters[index] : '.';
    }
    out += "|\n";
  }
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    out += i < pair_letters.size() ? pair_letters[i] : '.';
    out += " = " + std::to_string(pairs[i].first) + " on " + std::to_string(pairs[i].second) + "\n";
  }
  out += "cursor: row " + std::to_string(s.row) + ", column " + std::to_string(s.column) + "\n";
  return out;
}

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What differs between two dumps, line by line, named as a reader of the
// screen would: "text row 3", "colour row 3", the legend, the cursor.
std::string describe_differences(const std::string& expected, const std::string& actual) {
  std::vector<std::string> want = lines_of(expected);
  std::vector<std::string> got = lines_of(actual);
  std::string report;
  std::size_t n = std::max(want.size(), got.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::string w = i < want.size() ? want[i] : "(missing)";
    std::string g = i < got.size() ? got[i] : "(missing)";
    if (w == g) continue;
    std::string name;
    if (i >= 1 && i <= 25) {
      name = "text row " + std::to_string(i);
    } else if (i >= 27 && i <= 51) {
      name = "colour row " + std::to_string(i - 26);
    } else {
      name = "line " + std::to_string(i + 1);
    }
    report += name + ":\n  expected: " + w + "\n  actual:   " + g + "\n";
  }
  return report;
}

}  // namespace

std::string actual_screen_path(const std::string& name) {
  return std::string(KEST_BINARY_DIR) + "/tests/screens/" + name + ".actual.txt";
}

namespace {

// The new dump, for a reviewer to read beside the stored one.
void write_actual(const std::string& path, const std::string& dump) {
  std::error_code ignored;
  fs::create_directories(fs::path(path).parent_path(), ignored);
  write_file(path, dump);
}

}  // namespace

void expect_screen(const Screen& s, const std::string& name) {
  const std::string stored = std::string(KEST_SOURCE_DIR) + "/tests/screens/" + name + ".txt";
  const std::string actual_path = actual_screen_path(name);
  const std::string actual = screen_dump(s);
  const char* update = std::getenv("KEST_UPDATE_SCREENS");
  if (update != nullptr && std::string(update) == "1") {
    write_file(stored, actual);
    std::error_code ignored;
    fs::remove(actual_path, ignored);
    return;
  }
  if (!fs::exists(stored)) {
    write_actual(actual_path, actual);
    ADD_FAILURE() << "no stored screen " << stored << "; the screen is in " << actual_path
                  << " (run with KEST_UPDATE_SCREENS=1 to store it, then review it)";
    return;
  }
  const std::string expected = read_file(stored);
  if (expected == actual) {
    std::error_code ignored;
    fs::remove(actual_path, ignored);
    return;
  }
  write_actual(actual_path, actual);
  ADD_FAILURE() << "screen " << name << " differs from " << stored << "; the new screen is in "
                << actual_path << "\n"
                << describe_differences(expected, actual);
}
