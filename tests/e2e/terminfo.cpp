// Terminfo look-ups, apart from the rest: <term.h> defines macros named
// like ordinary words (lines, columns, tab) that would clash elsewhere.

// clang-format off
#include "tests/e2e/harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <utility>

#include <curses.h>
#include <term.h>  // last: its macros must not reach the headers above
// clang-format on

std::string terminfo_string(const std::string& term, const char* name) {
  static std::map<std::pair<std::string, std::string>, std::string> known;
  auto key = std::make_pair(term, std::string(name));
  if (auto found = known.find(key); found != known.end()) return found->second;
  TERMINAL* before = cur_term;
  int error = 0;
  if (setupterm(term.c_str(), STDERR_FILENO, &error) != OK) {
    ADD_FAILURE() << "no terminfo entry for " << term;
    return {};
  }
  char* s = tigetstr(name);
  std::string value;
  if (s != nullptr && s != reinterpret_cast<char*>(-1)) value = s;
  del_curterm(cur_term);
  set_curterm(before);
  known[key] = value;
  return value;
}
