/*
 * Sets up the surroundings of a test, feeds it input and checks the screen it ends with. A key
 * script is split into keys, with braced names looked up in a table that is built once. A screen
 * is turned into text with a fixed line layout, and that text is compared byte for byte with a
 * stored dump. The report of differences finds its row names from line positions alone, so it
 * depends on the order in which the dump is written. File errors and screen mismatches are
 * recorded as non-fatal test failures, while a bad key script throws.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "platform/files/cp437.h"

namespace fs = std::filesystem;

// ---- Temporary folders and files ------------------------------------------

ScopedTempDir::ScopedTempDir() {
  // Taken before the move below, so that the destructor can go back.
  old_cwd = fs::current_path().string();
  // mkdtemp replaces the X's in place, so the pattern must be a writable string; afterwards it
  // holds the real folder name.
  std::string pattern = (fs::temp_directory_path() / "kest-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = pattern;
  // Done last: if an earlier step throws, no destructor runs, and the current directory is still
  // the old one.
  fs::current_path(path);
}

ScopedTempDir::~ScopedTempDir() {
  // The error_code overloads report file system errors instead of throwing, which would end the
  // program from a destructor. The folder is left before it is removed.
  std::error_code ignored;
  fs::current_path(old_cwd, ignored);
  fs::remove_all(path, ignored);
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream bad too, so this one check covers both the open and the write.
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return "";
  }
  std::ostringstream bytes;
  // An empty file sets only the fail bit of bytes, and str() still gives "".
  bytes << in.rdbuf();
  return bytes.str();
}

bool file_exists(const std::string& path) { return fs::exists(path); }

// ---- Key scripts -----------------------------------------------------------

namespace {

KeyText extended(int scan_code) { return KeyText{'\0', static_cast<char>(scan_code)}; }

// Scan codes of the letter keys A to Z, as Alt+letter delivers them.
constexpr std::array<int, 26> letter_scan_codes = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,
};

const std::map<std::string, KeyText>& named_keys() {
  // Filled on the first call and shared by later ones, so the returned reference stays valid.
  static const std::map<std::string, KeyText> names = [] {
    std::map<std::string, KeyText> m = {
        {"Enter", "\r"},
        {"Esc", "\x1b"},
        {"Bs", "\b"},
        {"Tab", "\t"},
        {"ShiftTab", extended(15)},
        {"Up", extended(72)},
        {"Down", extended(80)},
        {"Left", extended(75)},
        {"Right", extended(77)},
        {"Ins", extended(82)},
        {"Del", extended(83)},
        {"Home", extended(71)},
        {"End", extended(79)},
        {"PgUp", extended(73)},
        {"PgDn", extended(81)},
        {"Nul", std::string(1, '\0')},
        {"CtrlZ", "\x1a"},
    };
    for (int i = 1; i <= 10; ++i) {
      // F1 is 59 and F10 is 68; with Alt they are 104 and 113.
      m["F" + std::to_string(i)] = extended(58 + i);
      m["AltF" + std::to_string(i)] = extended(103 + i);
    }
    for (int i = 0; i < 26; ++i) {
      // The std::string comes first because adding a char to the bare literal would move a
      // pointer. For i = 12 this gives AltM with code 50.
      m[std::string("Alt") + static_cast<char>('A' + i)] = extended(letter_scan_codes[i]);
    }
    return m;
  }();
  return names;
}

int hex_digit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Names are matched exactly, case included, before the hex form is tried. The hex form needs
// exactly two digits: "x7F" is 7 * 16 + 15 = 127, while "x7" is refused.
KeyText named_key(const std::string& name) {
  auto found = named_keys().find(name);
  if (found != named_keys().end()) return found->second;
  if (name.size() == 3 && name[0] == 'x' && hex_digit(name[1]) >= 0 && hex_digit(name[2]) >= 0) {
    return std::string(1, static_cast<char>(hex_digit(name[1]) * 16 + hex_digit(name[2])));
  }
  throw std::invalid_argument("unknown key name in key script: {" + name + "}");
}

}  // namespace

std::deque<KeyText> keys(std::string_view script) {
  std::deque<KeyText> result;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '{') {
      result.push_back(std::string(1, script[i]));
      continue;
    }
    // Tested before a name is sought, so a doubled brace never opens one. The extra ++i skips the
    // second brace.
    if (i + 1 < script.size() && script[i + 1] == '{') {
      result.push_back("{");
      ++i;
      continue;
    }
    // A name ends at the first "}", and "{}" gives an empty name, which named_key refuses.
    std::size_t close = script.find('}', i + 1);
    if (close == std::string_view::npos) {
      throw std::invalid_argument("unclosed \"{\" in key script: " + std::string(script));
    }
    result.push_back(named_key(std::string(script.substr(i + 1, close - i - 1))));
    // The loop's own ++i then steps past the closing brace.
    i = close;
  }
  return result;
}

// ---- config.bbs fixtures ---------------------------------------------------

std::string config_bbs(const std::vector<std::string>& area_names) {
  // A filler that is not zero, so a record read at a wrong offset shows.
  std::string bytes(1911, '\xEE');
  for (const std::string& name : area_names) {
    std::string record(39, '\0');
    // A name of 20 characters stores 20 here, but only its first 16 are copied below. Two names
    // make a file of 1911 + 2 * 39 = 1989 bytes.
    record[0] = static_cast<char>(std::min<std::size_t>(name.size(), 255));
    name.copy(record.data() + 1, std::min<std::size_t>(name.size(), 16));
    bytes += record;
  }
  return bytes;
}

// ---- Screen dumps ----------------------------------------------------------

std::string row_text(const Screen& s, int row) {
  std::string text;
  // Rows count from 1 but cells from 0, so a row outside the range must be stopped before the
  // index below.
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

// Pads to two places so that the bars line up: 3 becomes " 3". The row must have at most two
// digits, since 2 - size() is unsigned and would wrap.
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
  // A pair's position here is also its position in pair_letters, so the rows and the legend agree.
  std::vector<std::pair<int, int>> pairs;
  out += "colours:\n";
  for (int r = 1; r <= screen_rows; ++r) {
    out += row_label(r) + " |";
    for (const Cell& cell : s.cells[r - 1]) {
      std::pair<int, int> pair{cell.fg, cell.bg};
      std::size_t index = 0;
      while (index < pairs.size() && pairs[index] != pair) ++index;
      // After a search without a match, index equals the old size, which is just where the new
      // pair lands.
      if (index == pairs.size()) pairs.push_back(pair);
      // There are 74 letters; later pairs all show as "." here and in the legend, where their
      // numbers still tell them apart.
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

// The newline that ends a dump does not produce an extra empty line.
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
  // Running to the longer length reports added or dropped legend lines as "(missing)" on one side.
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

void expect_screen(const Screen& s, const std::string& name) {
  const std::string stored = std::string(KEST_SOURCE_DIR) + "/tests/screens/" + name + ".txt";
  const std::string actual_path =
      std::string(KEST_SOURCE_DIR) + "/tests/screens/" + name + ".actual.txt";
  const std::string actual = screen_dump(s);
  const char* update = std::getenv("KEST_UPDATE_SCREENS");
  // The null test must come first, as a std::string cannot be built from null. Values other than
  // "1" leave the stored dump alone.
  if (update != nullptr && std::string(update) == "1") {
    write_file(stored, actual);
    std::error_code ignored;
    fs::remove(actual_path, ignored);
    return;
  }
  if (!fs::exists(stored)) {
    write_file(actual_path, actual);
    ADD_FAILURE() << "no stored screen " << stored << "; the screen is in " << actual_path
                  << " (run with KEST_UPDATE_SCREENS=1 to store it, then review it)";
    return;
  }
  const std::string expected = read_file(stored);
  if (expected == actual) {
    std::error_code ignored;
    // Clears what an earlier mismatch left behind; a file that is not there is no error.
    fs::remove(actual_path, ignored);
    return;
  }
  // Written before the failure is reported, so the path in the message already holds the new dump.
  write_file(actual_path, actual);
  ADD_FAILURE() << "screen " << name << " differs from " << stored << "; the new screen is in "
                << actual_path << "\n"
                << describe_differences(expected, actual);
}
