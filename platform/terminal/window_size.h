#pragma once
// The window size: what the terminal reports, bounded before it reaches
// curses.

#include <optional>
#include <string>

/// A window size as the terminal reports it; 0 where it says nothing.
struct WindowSize {
  int rows = 0;
  int cols = 0;  // not "columns": <term.h> makes that a macro
};

/// The size the terminal on `fd` reports: the kernel's window size, else
/// LINES and COLUMNS from the environment.
WindowSize reported_size(int fd);

/// A side as curses gets it: the editor never draws more than 80 x 25, and
/// curses cannot draw a window of 32,768 rows or columns (and would take
/// gigabytes for one of 5000 x 5000), while any client may claim up to
/// 65,535.
int bounded(int side);

/// A whole number from the environment, at most `largest`; -1 when the
/// variable is unset or not a number.
long number_from_environment(const char* name, long largest);

/// Curses takes its size at newterm from LINES and COLUMNS before the
/// kernel's: so they hold the bounded size while it starts
/// (bound_size_for_start), and get their old values back afterwards
/// (restore_size_environment).
struct SizeForStart {
  std::optional<std::string> old_lines, old_columns;
};
SizeForStart bound_size_for_start(const WindowSize& size);
void restore_size_environment(const SizeForStart& saved);
