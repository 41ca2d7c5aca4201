#pragma once
// Writing files: replacing one whole (origin sets, the settings file,
// echoorig.ctl) and appending to one (echoorig.ctl with /A).  Every target
// is found through the name lookup (name_lookup.h) and written through the
// folder handle it gives, so that a folder swapped after the checks leads
// nowhere.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/process/file_handle.h"

namespace dos {

/// Creates or replaces a file with `bytes`.  A symbolic link is followed, to
/// a target that need not exist yet, and stays a link.  Normally a temporary
/// file beside the file (unnamed where the file system allows, so that not
/// even a kill leaves it behind) is written, flushed, given the old file's
/// permission bits, owner and group (the owner where the system lets the
/// user give it), and renamed over the old one; the temporary files a kill
/// left in that folder go first.  Where no file can be made beside it, or
/// the file has other hard links, the file is written in place, under an
/// exclusive lock, with its old bytes kept in memory and put back on a
/// failure.  A failure at any point leaves the old file whole: write_error
/// (read-only, a folder or anything not a regular file, a full disk, a link
/// or a hard link that is not to be trusted ...), unusable_name for a name
/// that cannot be used, busy when a reader held the lock too long.
void replace_file(std::string_view dos_name, std::string_view bytes);

/// Every step of replace_file short of writing `bytes`: throws the failure
/// the write would meet (read-only, a folder, a pipe, an untrusted link, no
/// folder to make the file in ...), with the write's own errno text where
/// the file system has no room for the new file beside the old one
/// (ENOSPC, measured by fstatvfs on the folder's handle) or the new file
/// would pass the file size limit (EFBIG, RLIMIT_FSIZE); busy at once where
/// the file would be written in place and another program holds its lock.
/// Changes nothing.  For a dry run; a run that checks every target before
/// it writes the first (one file per echo) leaves the lock to the write.
enum class LockTry { once, left_to_the_write };
void check_replace(std::string_view dos_name, std::string_view bytes, LockTry lock = LockTry::once);

/// The end of a DOS text file that an append takes the place of.  A DOS
/// text file may carry a Ctrl-Z end mark, padded to a 128-byte record by
/// old CP/M-minded writers; the new text goes where the first Ctrl-Z of the
/// last 128 bytes stands.
struct EndMark {
  off_t start = 0;    ///< where the new text goes: the first such Ctrl-Z, else the end
  std::string bytes;  ///< the file's bytes from `start` to its end
};

/// What an append meets at the end of a file, found through the handle it
/// writes through: where the new text goes, what it must add so that no
/// line is glued to the last one, and a Ctrl-Z further back that readers
/// stop at.
struct AppendShape {
  EndMark mark;
  /// Put in front of the new text, in the same write: CR LF where the last
  /// line kept (before mark.start) has no line end, LF after a lone CR;
  /// empty after CR LF or LF, and for an empty file.
  std::string line_end;
  /// A Ctrl-Z before the last 128 bytes: DOS readers stop there, so the
  /// bytes after it, the new text too, are not read.  The append still
  /// writes where mark.start says; the caller tells the user.
  bool hidden_mark = false;
  std::uint64_t hidden_mark_at = 0;  ///< the bytes before that Ctrl-Z
  std::uint64_t hidden_bytes = 0;    ///< the old bytes kept after it (the new text not counted)
};

/// Reads the shape of the open file `fd` of `size` bytes.  False, with
/// errno, when a read failed.
bool read_append_shape(int fd, off_t size, AppendShape& shape);

/// Appends `bytes` under an exclusive advisory lock, creating a missing file.
/// When one of the file's last 128 bytes is a Ctrl-Z, the file is first cut
/// at the first such Ctrl-Z, so the new text takes its place (see
/// read_end_mark); where the last line kept has no CR LF, one goes first.
/// All bytes go out in one write, so programs appending at once lose no
/// line; a failed write puts the file back as it was.  The same failures
/// as replace_file; busy when another program holds the lock longer than
/// lock_wait_seconds.  Returns the shape the append met (all empty for a
/// new file or nothing to add), so that a hidden Ctrl-Z can be told.
AppendShape append_file(std::string_view dos_name, std::string_view bytes);
/// The same, waiting for the lock at most `lock_wait_ms` milliseconds.
AppendShape append_file(std::string_view dos_name, std::string_view bytes, long lock_wait_ms);

/// Every step of append_file short of writing `bytes`, as check_replace is
/// for replace_file: the lock tried without waiting (busy at once), the
/// room and the file size limit measured against the file's new end
/// (mark.start, the line end and the bytes; the blocks it holds already
/// count).  Creates nothing.  Returns the shape the append would meet (all
/// empty for a file not there yet), for a dry run to show.
AppendShape check_append(std::string_view dos_name, std::string_view bytes);

/// The existing file an append onto `dos_name` would write to, opened
/// through every check of check_append (not locked); none when it is not
/// there.  Throws what check_append throws.  So the dry run's preview reads
/// nothing the real run refuses.
FileHandle existing_append_target(std::string_view dos_name);

/// Reads the end mark of the open file `fd` of `size` bytes.  False, with
/// errno, when the read failed.
bool read_end_mark(int fd, off_t size, EndMark& mark);

}  // namespace dos
