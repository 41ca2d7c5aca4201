#pragma once
// The terminal type: whether the terminal that TERM names can show the
// screens, asked before curses starts.

#include <string>
#include <string_view>

/// A name from outside, fit to be shown: bytes outside printable ASCII as "?".
std::string printable(std::string_view name);

/// The terminfo string capability `name` of the current terminal into
/// `out`; false when the terminal has none (or an empty one).
bool capability(const char* name, std::string& out);

/// What keeps the terminal that TERM names (on `fd`) from showing the
/// screens, or empty.  Asked before curses starts, so that nothing is
/// written to a terminal that cannot take it and no key is read blind.
std::string terminal_type_problem(int fd);
