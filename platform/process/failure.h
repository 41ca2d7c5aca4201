#pragma once
// The one failure type of both programs.  Every failing file or system
// operation throws it; the picker's failure handling and the editor's error
// exit are the only places that catch it.  Its text is one line a user can
// read: the file services give "NAME: cause", the DOS name by its glyphs.

#include <stdexcept>
#include <string>

/// What went wrong, as far as the programs' messages and exit statuses need
/// to tell failures apart.
enum class FailureKind {
  not_found,      ///< a file to be read does not exist
  unusable_name,  ///< wildcard, control character, unmapped drive, missing
                  ///< directory, or a directory, pipe or device to be read
  end_of_data,    ///< a read started after the data had ended (physical end or Ctrl-Z)
  bad_data,       ///< a number that is not a decimal number, out of range, or
                  ///< a count beyond the table's limits
  read_error,     ///< the system refused a read (no permission, I/O error)
  write_error,    ///< a file could not be created, written, flushed or replaced
                  ///< (read-only, a directory or no regular file, a full disk)
  busy,           ///< another program held a file's lock too long: try again later
};

struct Failure : std::runtime_error {
  FailureKind kind;
  Failure(FailureKind failure_kind, const std::string& what)
      : std::runtime_error(what), kind(failure_kind) {}
};
