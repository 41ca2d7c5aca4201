/*
 * Turns a readable script into the queue of keys a test console hands out. A plain character
 * becomes one key, "{{" a literal brace, and {Name} is looked up in a table or read as a hex byte.
 * A malformed script throws std::invalid_argument, so a typing slip cannot pass as a key.
 */
#include "tests/support/screens/key_script.h"

#include <array>
#include <map>
#include <stdexcept>
#include <string>

namespace {

KeyText extended(int scan_code) { return KeyText{'\0', static_cast<char>(scan_code)}; }

// Scan codes of the letter keys A to Z, as Alt+letter delivers them.
constexpr std::array<int, 26> letter_scan_codes = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,
};

// Built once, on first use. Nul needs the counted string constructor, because a "\0" literal would
// convert to an empty string.
const std::map<std::string, KeyText>& named_keys() {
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
      // F1 to F10 get 59 to 68; with Alt they get 104 to 113.
      m["F" + std::to_string(i)] = extended(58 + i);
      m["AltF" + std::to_string(i)] = extended(103 + i);
    }
    for (int i = 0; i < 26; ++i) {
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

KeyText named_key(const std::string& name) {
  auto found = named_keys().find(name);
  if (found != named_keys().end()) return found->second;
  // Exactly two hex digits: {x1b} gives 1 * 16 + 11 = 27, the same key as {Esc}.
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
    if (i + 1 < script.size() && script[i + 1] == '{') {
      result.push_back("{");
      ++i;
      continue;
    }
    // "{}" yields an empty name, which named_key rejects; a "}" outside braces is an ordinary key.
    std::size_t close = script.find('}', i + 1);
    if (close == std::string_view::npos) {
      throw std::invalid_argument("unclosed \"{\" in key script: " + std::string(script));
    }
    result.push_back(named_key(std::string(script.substr(i + 1, close - i - 1))));
    // Stops on the closing brace; the loop's own increment steps past it.
    i = close;
  }
  return result;
}
