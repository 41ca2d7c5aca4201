#pragma once
// The exit statuses of both programs and their tools, in one place, with the
// names of sysexits.h, so that a batch file, cron's mail or systemd can tell
// what went wrong.

#include "platform/process/failure.h"

namespace exit_code {
inline constexpr int ok = 0;
inline constexpr int found = 1;         ///< a check found something
inline constexpr int usage = 64;        ///< EX_USAGE: a bad option or an unusable name
inline constexpr int data_error = 65;   ///< EX_DATAERR: a file or text holds bad data
inline constexpr int no_input = 66;     ///< EX_NOINPUT: a file to be read is not there
inline constexpr int unavailable = 69;  ///< EX_UNAVAILABLE: no terminal to run on
inline constexpr int software = 70;     ///< EX_SOFTWARE: an internal error
inline constexpr int cant_create = 73;  ///< EX_CANTCREAT: a file could not be written
inline constexpr int io_error = 74;     ///< EX_IOERR: a read or an output failed
inline constexpr int temp_fail = 75;    ///< EX_TEMPFAIL: try again later (a lock held)
}  // namespace exit_code

/// The status a shell reports for a program ended by `signal_number`:
/// 128 plus its number.
inline constexpr int status_of_signal(int signal_number) { return 128 + signal_number; }

/// The exit status for a failure of that kind.
inline int exit_status(FailureKind kind) {
  switch (kind) {
    case FailureKind::not_found: return exit_code::no_input;
    case FailureKind::unusable_name: return exit_code::usage;
    case FailureKind::end_of_data:
    case FailureKind::bad_data: return exit_code::data_error;
    case FailureKind::read_error: return exit_code::io_error;
    case FailureKind::write_error: return exit_code::cant_create;
    case FailureKind::busy: return exit_code::temp_fail;
  }
  return exit_code::software;
}
