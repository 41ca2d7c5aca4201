#pragma once
// What the file services share about the host's files: failures that name
// the DOS name and the real cause, what kind of file a name leads to, and
// where a chain of symbolic links ends.

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/files/failure.h"

namespace dos {

/// Throws `kind` with the text "NAME: cause", the name shown by its glyphs.
[[noreturn]] void fail(FailureKind kind, std::string_view dos_name, std::string_view cause);
/// The same with the system's text for errno as the cause.
[[noreturn]] void fail_errno(FailureKind kind, std::string_view dos_name);

/// Throws `kind` for anything that is not a regular file: a folder, a pipe,
/// a device or a socket.  These never end or never hold a file's bytes, so
/// neither program reads or replaces them.
void refuse_unless_regular(const struct stat& st, FailureKind kind, std::string_view dos_name);

/// The file a chain of symbolic links starting at `path` ends in, whether
/// that file exists or not; `path` itself when it is no link.  A relative
/// link is read from the folder the link stands in.
std::string follow_links(const std::string& path);

/// The folder part and the last part of a host path: "a/b/c" gives "a/" and
/// "c", "c" gives "" (the current folder) and "c".
std::string folder_of(const std::string& path);
std::string last_part_of(const std::string& path);

}  // namespace dos
