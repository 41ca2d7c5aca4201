#pragma once
// What the file services share about the host's files: failures that name
// the DOS name and the real cause, what kind of file a handle shows, the
// owner rules for links and hard links, locks, and the folder flush.  Every
// rule here works on a handle that is already open, never on a path looked
// up again.

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/process/failure.h"

namespace dos {

/// Throws `kind` with the text "NAME: cause", the name shown by its glyphs.
[[noreturn]] void fail(FailureKind kind, std::string_view dos_name, std::string_view cause);
/// The same with the system's text for errno as the cause.
[[noreturn]] void fail_errno(FailureKind kind, std::string_view dos_name);

/// `failure`, found in the data of the file `dos_name`, with the name in
/// front of its text.
Failure failure_in(std::string_view dos_name, const Failure& failure);

/// Throws `kind` for anything that is not a regular file: a folder, a pipe,
/// a device or a socket.  These never end or never hold a file's bytes, so
/// neither program reads or replaces them.
void refuse_unless_regular(const struct stat& st, FailureKind kind, std::string_view dos_name);

/// A user as a message names them: "bbs (1001)", or "user 1001" where the
/// system knows no name for the number.
std::string user_text(uid_t uid);

/// The link owner rule, as the kernel's protected-symlinks rule keeps root
/// in a shared /tmp: a link (lstat `link_st`) with the text `target`,
/// standing in the folder `folder` (a handle), is followed only when it is
/// the user's own (and the user is not root), root's, or owned by the owner
/// of what it leads to: what stands at `target` seen from `folder` (a link
/// there counts as its owner's), else the folder a new file would be made
/// in.  Throws `kind` naming both owners otherwise; `named_file` says the
/// link is the named file itself, not a folder on the way.
void refuse_untrusted_link(int folder, const struct stat& link_st, const std::string& target,
                           bool named_file, FailureKind kind, std::string_view dos_name);

/// What a file with other hard links is to undergo, for the refusal's text.
enum class HardLinkUse { read, written_in_place };

/// A file with other hard links is read (as root) or written in place only
/// through a name that could not have been planted: for an ordinary user
/// writing, a file or a folder of their own; for root, a folder that is not
/// open to all and belongs to root or to the file's owner.  So root never
/// reads or writes, through a hard link its BBS user made in the board, a
/// file of root's.  `folder` is a handle of the folder the name stands in,
/// `st` the opened file's.  Throws read_error or write_error naming both
/// owners otherwise.
void refuse_foreign_hard_link(int folder, const struct stat& st, HardLinkUse use,
                              std::string_view dos_name);

/// How long a program waits for another's lock on a file before it gives
/// up with busy: long enough for any writer of ours, short enough that
/// cron's next run does not pile up behind a stuck one.
inline constexpr int lock_wait_seconds = 30;

/// Takes an advisory lock (LOCK_SH or LOCK_EX) on `fd`, waiting for another
/// holder at most `wait_ms` milliseconds (0: tried once, for a dry run,
/// whose busy says what a run would do): busy when it is held that long,
/// write_error or read_error (`kind`) when the system refuses the lock.  A
/// shared lock where the file system keeps none is no failure: the reader
/// goes on without it.
void lock_within(int fd, int operation, long wait_ms, FailureKind kind, std::string_view dos_name);

/// Flushes the folder `folder` (a handle of any kind, or AT_FDCWD), so that
/// a new name or a rename in it is on disk.  0, or the errno of the step
/// that failed; a file system that cannot flush a folder (EINVAL) has
/// nothing to flush.
int flush_folder(int folder);

/// `part` in the host folder `folder`: one "/" between them unless the folder
/// is empty (the current one) or ends in "/" already.
std::string join_path(const std::string& folder, std::string_view part);

/// The folder part and the last part of a host path: "a/b/c" gives "a/" and
/// "c", "c" gives "" (the current folder) and "c".
std::string folder_of(const std::string& path);
std::string last_part_of(const std::string& path);

}  // namespace dos
