/*
 * Finds the window's size and passes it to curses, bounded, through LINES and COLUMNS. The size
 * from reported_size goes to bound_size_for_start before curses starts; what that returns goes to
 * restore_size_environment afterwards. The environment is shared by the whole process.
 */
#include "platform/terminal/window_size.h"

#include <stdlib.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/terminal/curses_library.h"

namespace {

constexpr int largest_side = 1000;

std::optional<std::string> environment_value(const char* name) {
  const char* s = std::getenv(name);
  if (s == nullptr) return std::nullopt;
  return std::string(s);
}

void put_environment(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

long number_from_environment(const char* name, long largest) {
  const char* s = std::getenv(name);
  if (s == nullptr || *s == '\0') return -1;
  char* end = nullptr;
  errno = 0;
  long n = std::strtol(s, &end, 10);
  // "80x" and "-5" give -1; a number too long for a long gives `largest`.
  if (*end != '\0' || n < 0) return -1;
  return errno == ERANGE ? largest : std::min(n, largest);
}

WindowSize reported_size(int fd) {
  WindowSize size;
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0) {
    size.rows = ws.ws_row;
    size.cols = ws.ws_col;
  }
  // Each side falls back on its own, and max turns the -1 of an unusable variable into 0.
  if (size.rows <= 0)
    size.rows = static_cast<int>(std::max(0L, number_from_environment("LINES", 65535)));
  if (size.cols <= 0)
    size.cols = static_cast<int>(std::max(0L, number_from_environment("COLUMNS", 65535)));
  return size;
}

int bounded(int side) { return std::min(side, largest_side); }

SizeForStart bound_size_for_start(const WindowSize& size) {
  // Saved before the writes below; an unset variable stays distinct from an empty one, so
  // restoring unsets it again.
  SizeForStart saved{environment_value("LINES"), environment_value("COLUMNS")};
  auto side = [](int n) -> std::optional<std::string> {
    if (n <= 0) return std::nullopt;  // curses takes the terminal type's own
    return std::to_string(bounded(n));
  };
  // 50000 rows put "1000" in LINES; 0 rows unset it.
  put_environment("LINES", side(size.rows));
  put_environment("COLUMNS", side(size.cols));
  curses.use_env(TRUE);
  curses.use_tioctl(FALSE);
  return saved;
}

void restore_size_environment(const SizeForStart& saved) {
  put_environment("LINES", saved.old_lines);
  put_environment("COLUMNS", saved.old_columns);
}
