#pragma once
// The one output rule of every mode of both programs, and how their lines
// on standard error reach the user.  A write to standard output that fails
// (a full disk, a closed pipe, /dev/full) ends the mode with
// exit_code::io_error and one cause line; whatever the mode wrote to its
// files (echoorig.ctl, a set) stays written.

#include <ostream>
#include <string_view>

/// Ends a mode that wrote to `out` (standard output): flushes it, and when
/// any of it failed tells "PROGRAM: standard output could not be written"
/// with the cause on `err`; then returns exit_code::io_error for a mode
/// that had succeeded (`status` 0), `status` itself for one that failed
/// already (its own cause line said why).
int output_status(std::string_view program, std::ostream& out, std::ostream& err, int status);

/// The same for a write to standard output's descriptor that failed with
/// errno `cause`: tells it on `err` and returns exit_code::io_error.
int output_failed(std::string_view program, int cause, std::ostream& err);

/// From now on a write to std::cout that fails keeps its errno, so that
/// output_status names the cause even when the failure came long before
/// it (a screen line at the start of a run), with other calls in between
/// that left errno saying something else.  Once, at the start of each
/// program.
void watch_standard_output();

/// From now on every line the program writes to std::cerr follows the
/// screen's text rule: where the locale speaks no UTF-8 (LC_ALL=C) it is
/// ASCII (shown_line), so that a name in a failure line never reaches
/// such a terminal as UTF-8 bytes.  Once, at the start of each program;
/// the locale is looked at when the first line goes out.
void fold_standard_error();
