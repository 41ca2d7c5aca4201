#pragma once
// What the file services share about the host's files: failures that name
// the DOS name and the real cause, what kind of file a name leads to, and
// where a chain of symbolic links ends.

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/process/failure.h"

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

/// `path` with every symbolic link in it (a folder on the way as well as the
/// last part) followed, but only links that may be trusted: a link that is
/// the user's own (and the user is not root), a link owned by root, or a
/// link owned by the owner of what it leads to (for a file not there yet,
/// the owner of the folder it would be made in).  So root's cron is never
/// led out of a board by a link its BBS user planted, as the kernel's
/// protected-symlinks rule keeps it in a shared /tmp.  Any other link throws
/// `kind` naming both owners.  The path returned holds no link, apart from
/// parts that do not exist (and a loop of links, left for the open to
/// report); open it with O_NOFOLLOW so that no link put there since counts.
std::string trusted_path(const std::string& path, FailureKind kind, std::string_view dos_name);

/// A file with other hard links is written in place (which writes every
/// name of it) only through a name that could not have been planted: for an
/// ordinary user, a file or a folder of their own; for root, a folder that
/// is not open to all and belongs to root or to the file's owner.  So root
/// never writes through a hard link its BBS user made, in the board folder,
/// to a file of root's.  Throws write_error naming both owners otherwise.
/// `path` holds no link.
void refuse_foreign_hard_link(const std::string& path, const struct stat& st,
                              std::string_view dos_name);

/// Takes an advisory lock (LOCK_SH or LOCK_EX) on `fd`, waiting for another
/// holder at most `wait_ms` milliseconds: busy when it is held that long,
/// write_error or read_error (`kind`) when the system refuses the lock.  A
/// shared lock where the file system keeps none is no failure: the reader
/// goes on without it.
void lock_within(int fd, int operation, long wait_ms, FailureKind kind, std::string_view dos_name);

/// The folder part and the last part of a host path: "a/b/c" gives "a/" and
/// "c", "c" gives "" (the current folder) and "c".
std::string folder_of(const std::string& path);
std::string last_part_of(const std::string& path);

}  // namespace dos
