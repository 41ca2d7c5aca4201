/*
 * Looks up terminfo capabilities and words what is wrong with the terminal type as text, empty
 * when nothing is. The lookups ask whichever terminal curses has current, so setupterm or newterm
 * must have run first. TERM's value is masked before a message quotes it.
 */
#include "platform/terminal/terminal_type.h"

#include <cstdlib>

#include "platform/terminal/curses_library.h"

std::string printable(std::string_view name) {
  std::string s(name);
  // A signed char from 0x80 up is negative and fails the first test, an unsigned one the second.
  for (char& c : s)
    if (c < 0x20 || c > 0x7E) c = '?';
  return s;
}

namespace {

/// The terminal's own copy of a string capability, or null where it has none.
char* string_capability(const char* name) {
  char* s = curses.tigetstr(name);
  return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

}  // namespace

bool capability(const char* name, std::string& out) {
  const char* s = string_capability(name);
  if (s == nullptr || *s == '\0') return false;
  out = s;
  return true;
}

void drop_capability(const char* name) {
  // Cuts the string in curses' loaded entry itself, so capability then returns false for it.
  if (char* s = string_capability(name)) *s = '\0';
}

std::string terminal_name_problem() {
  const char* type = std::getenv("TERM");
  if (type == nullptr)
    return "TERM is not set: it must name the type of this terminal, such as xterm";
  if (*type == '\0') return "TERM is empty: it must name the type of this terminal, such as xterm";
  return {};
}

std::string terminal_type_problem(int fd) {
  if (std::string problem = terminal_name_problem(); !problem.empty()) return problem;
  const char* type = std::getenv("TERM");
  const std::string name = printable(type);
  int status = 0;
  // Given a status pointer, setupterm returns on failure instead of printing a message and
  // exiting.
  if (curses.setupterm(type, fd, &status) != OK) {
    if (status < 0) return "no terminal types are known here (the terminfo database is missing)";
    return "unknown terminal type \"" + name + "\"";
  }
  std::string cup;
  bool addressable = capability("cup", cup);
  curses.del_curterm(*curses.cur_term);
  if (!addressable) return "the terminal \"" + name + "\" cannot place the cursor";
  return {};
}
