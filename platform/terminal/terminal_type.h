#pragma once
// The terminal type: whether the terminal that TERM names can show the
// screens.

#include <string>
#include <string_view>

/// A name from outside, fit to be shown: bytes outside printable ASCII as "?".
std::string printable(std::string_view name);

/// The terminfo string capability `name` of the current terminal into
/// `out`; false when the terminal has none (or an empty one).
bool capability(const char* name, std::string& out);
/// Empties the string capability `name` of the current terminal: curses
/// sends nothing for it from now on.
void drop_capability(const char* name);

/// What is wrong with TERM itself (unset or empty), or empty: asked before
/// curses starts.
std::string terminal_name_problem();
/// What keeps the terminal that TERM names (on `fd`) from showing the
/// screens, or empty: TERM unset or empty, a type without a description
/// (or no descriptions at all), a type that cannot place the cursor.  Its
/// description is loaded for the question and dropped again; curses itself
/// loads it once more, so this is asked only when curses could not start
/// or lacks the cursor motion.
std::string terminal_type_problem(int fd);
