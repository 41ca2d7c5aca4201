#pragma once
// What an append would do to a file, found without writing it: for the dry
// run of the picker's /A, which must tell what the real run would lose.

#include <cstdint>
#include <string_view>

#include "platform/dos/file_writing.h"

namespace dos {

/// How many bytes after its end mark an append of the shape `shape` drops:
/// the append cuts the file at the first Ctrl-Z among its last 128 bytes,
/// and whatever stands after that Ctrl-Z goes with it.  0 when no Ctrl-Z
/// is there and when it is the last byte.
std::uint64_t bytes_dropped(const AppendShape& shape);

/// The same for an append_file onto `dos_name`; 0 too for a file that is
/// not there or that the append refuses (the real run reports that): it is
/// looked at through the append's own checks, so nothing is read that the
/// real run would not touch.
std::uint64_t append_would_drop(std::string_view dos_name);

}  // namespace dos
