// Writing files: replacing one whole (origin sets, the settings file,
// echoorig.ctl) and appending to one (echoorig.ctl with /A).  Every step
// after the name lookup works relative to the folder handle it found.

#include "platform/dos/file_writing.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

#include "platform/dos/host_file.h"
#include "platform/dos/name_lookup.h"
#include "platform/dos/temporary_files.h"
#include "platform/process/ending_signals.h"

namespace dos {
namespace {

// ---------------------------------------------------------------------------
// Plain steps

/// Throws write_error with the system's text for `cause` (an errno).
[[noreturn]] void fail_with(int cause, std::string_view dos_name) {
  errno = cause;
  fail_errno(FailureKind::write_error, dos_name);
}

/// Reads the whole file into `bytes`.  0, or the errno of the read that
/// failed.
int read_whole(int fd, std::string& bytes) {
  char buffer[65536];
  for (std::int64_t at = 0;;) {
    long n = read_all_at(fd, buffer, sizeof buffer, at);
    if (n < 0) return errno;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (n < static_cast<long>(sizeof buffer)) return 0;
    at += n;
  }
}

/// Makes `bytes` the file's whole content, on disk.  0, or the errno of the
/// step that failed.
int write_whole(int fd, std::string_view bytes) {
  if (int cause = write_all(fd, bytes, 0)) return cause;
  if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd) != 0) return errno;
  return 0;
}

/// Clears O_NONBLOCK on a file opened so that a pipe could not hold the open.
void unblock(int fd, std::string_view dos_name) {
  if (int cause = make_blocking(fd)) fail_with(cause, dos_name);
}

mode_t default_file_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

/// A file that exists but has no write permission bit at all is read-only,
/// as the DOS attribute was, also for root, whom access() would let write it.
void refuse_unless_writable(const ResolvedName& r, std::string_view dos_name) {
  refuse_unless_regular(r.st, FailureKind::write_error, dos_name);
  if ((r.st.st_mode & 0222) == 0) fail(FailureKind::write_error, dos_name, "the file is read-only");
  if (::faccessat(r.folder(), r.last.c_str(), W_OK, AT_EACCESS) != 0) {
    fail_errno(FailureKind::write_error, dos_name);
  }
}

/// A new file can be made in the folder `r` found: the user may write in it.
void refuse_unless_folder_takes_file(const ResolvedName& r, std::string_view dos_name) {
  if (::faccessat(r.folder(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
    fail_errno(FailureKind::write_error, dos_name);
  }
}

/// The name of a write's target, resolved, its links followed and judged.
ResolvedName write_target(std::string_view dos_name) {
  return resolve_name(dos_name, false, {FailureKind::write_error, {}, false});
}

// ---------------------------------------------------------------------------
// Room for a write, measured before it: for the dry run

/// Throws EFBIG, as the write would, where a file ending at `new_end`
/// passes the file size limit (which binds root too).
void refuse_past_size_limit(std::uint64_t new_end, std::string_view dos_name) {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      new_end > limit.rlim_cur) {
    fail_with(EFBIG, dos_name);
  }
}

/// What the file system of a folder has left for the user who runs.
struct Room {
  bool known = false;             ///< false: the file system told nothing; the write will
  std::uint64_t unit = 0;         ///< the size of a block, in bytes
  std::uint64_t free_blocks = 0;  ///< root may take the blocks kept for root
  bool inode_free = true;         ///< a new file can have an inode
};

Room room_in(int folder) {
  Room room;
  FileHandle here(::openat(folder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct statvfs fs;
  if (!here || ::fstatvfs(here.get(), &fs) != 0) return room;
  room.unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
  if (room.unit == 0) return room;
  const bool root = ::geteuid() == 0;
  room.known = true;
  room.free_blocks = root ? fs.f_bfree : fs.f_bavail;
  // A file system that counts no inodes (f_files 0) never runs out of them.
  room.inode_free = fs.f_files == 0 || (root ? fs.f_ffree : fs.f_favail) > 0;
  return room;
}

/// Throws ENOSPC, as the write would, where a file that holds `held` bytes
/// of blocks now needs more blocks to end at `new_end` than `room` has.
void refuse_without_blocks(const Room& room, std::uint64_t new_end, std::uint64_t held,
                           std::string_view dos_name) {
  if (!room.known) return;
  const std::uint64_t needed = (new_end + room.unit - 1) / room.unit;
  const std::uint64_t has = (held + room.unit - 1) / room.unit;
  if (needed > has && needed - has > room.free_blocks) fail_with(ENOSPC, dos_name);
}

/// The bytes of blocks a file holds (st_blocks counts 512-byte units).
std::uint64_t held_bytes(const struct stat& st) {
  return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

// ---------------------------------------------------------------------------
// The temporary file of a replace

// Its name while it has one is in the ending signals' slot, so that a
// handler removes it (see temporary_files.h).

/// Gives the new file the old one's owner and group, then its permission
/// bits, its bytes, and flushes it.  Root gives the file back to its owner,
/// so that a BBS running as another user can still read it; an ordinary
/// user may at most keep the group, and otherwise the file becomes theirs,
/// as any program's new file does.  0, or the errno of the step that failed.
int fill(int fd, std::string_view bytes, const struct stat* old, mode_t mode) {
  if (old && ::fchown(fd, old->st_uid, old->st_gid) != 0) {
    if (::fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0) {
      // the group is not the user's either; the file stays as the system made it
    }
  }
  if (::fchmod(fd, mode) != 0) return errno;
  if (int cause = write_all(fd, bytes, 0)) return cause;
  return ::fsync(fd) == 0 ? 0 : errno;
}

/// Removes a temporary file that is not to become the file.  A handler that
/// runs in between only removes it a second time, which does nothing.
void forget_temporary(int folder, const std::string& name) {
  if (!name.empty()) ::unlinkat(folder, name.c_str(), 0);
  empty_temporary_file();
}

/// Writes the file in place, its old bytes kept to put back: for a file in
/// a folder that takes no new file, and for one with other hard links,
/// which a rename would part from the new bytes.  Under an exclusive lock,
/// so that no reader of ours sees half of it.  The ending signals wait
/// until the file is whole again, old or new.
void write_in_place(const ResolvedName& r, std::string_view dos_name, std::string_view bytes) {
  FileHandle fd(::openat(r.folder(), r.last.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) fail_errno(FailureKind::write_error, dos_name);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) fail_errno(FailureKind::write_error, dos_name);
  refuse_unless_regular(st, FailureKind::write_error, dos_name);
  // The file opened, not the one looked at.
  refuse_foreign_hard_link(r.folder(), st, HardLinkUse::written_in_place, dos_name);
  unblock(fd.get(), dos_name);
  lock_within(fd.get(), LOCK_EX, lock_wait_seconds * 1000L, FailureKind::write_error, dos_name);
  std::string old;
  if (int cause = read_whole(fd.get(), old)) fail_with(cause, dos_name);

  EndingSignalsHeld held;
  if (int cause = write_whole(fd.get(), bytes)) {
    int restored = write_whole(fd.get(), old);
    (void)restored;  // if even that fails, nothing more can be done
    fail_with(cause, dos_name);
  }
}

/// The temporary file for a replace in the folder of `r`, filled, unnamed
/// where the file system allows.  `name` is its name once it has one;
/// `cause` is 0 when it was filled, else the errno of the step that failed.
/// None, with errno, when no file can be made beside the old one.
FileHandle whole_temporary(const ResolvedName& r, std::string_view bytes, const struct stat* old,
                           mode_t mode, std::string& name, int& cause,
                           std::optional<EndingSignalsHeld>& held) {
  cause = 0;
  FileHandle fd = open_unnamed_file(r.folder());
  if (fd) {
    cause = fill(fd.get(), bytes, old, mode);
    if (cause != 0 || name_unnamed_file(fd.get(), r.folder(), r.last, name, held)) return fd;
    // Unnamed files but no way to name one (no /proc, no privilege): a
    // named temporary file instead.
    fd.reset();
  }
  fd = create_temporary_file(r.folder(), "", r.last, name);
  if (fd) cause = fill(fd.get(), bytes, old, mode);
  return fd;
}

/// Where a replace writes, every step before its first byte taken.
ResolvedName replace_target(std::string_view dos_name) {
  // Through a link to the file it leads to, so the link stays (a BBS that
  // reads echoorig.ctl elsewhere), even when that file is not there yet.
  ResolvedName r = write_target(dos_name);
  if (r.exists) {
    refuse_unless_writable(r, dos_name);
    refuse_foreign_hard_link(r.folder(), r.st, HardLinkUse::written_in_place, dos_name);
  }
  return r;
}

/// Opens the file an append writes to, every step before the lock taken.
/// A missing file is made when `create`; else none is returned for it.
FileHandle append_target(const ResolvedName& r, std::string_view dos_name, bool create) {
  if (r.exists) refuse_unless_regular(r.st, FailureKind::write_error, dos_name);
  // Without O_NONBLOCK a pipe put there since the look would hold the open;
  // without O_NOFOLLOW a link put there would be followed unjudged.
  const int flags = O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
  bool existed = r.exists;
  FileHandle fd(::openat(r.folder(), r.last.c_str(), flags));
  if (!fd && errno == ENOENT) {
    existed = false;
    if (!create) return fd;
    fd.reset(::openat(r.folder(), r.last.c_str(), flags | O_CREAT, 0666));
  }
  if (!fd) fail_errno(FailureKind::write_error, dos_name);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) fail_errno(FailureKind::write_error, dos_name);
  refuse_unless_regular(st, FailureKind::write_error, dos_name);
  if (existed && (st.st_mode & 0222) == 0) {
    fail(FailureKind::write_error, dos_name, "the file is read-only");
  }
  refuse_foreign_hard_link(r.folder(), st, HardLinkUse::written_in_place, dos_name);
  unblock(fd.get(), dos_name);
  return fd;
}

}  // namespace

void check_replace(std::string_view dos_name, std::string_view bytes, LockTry lock) {
  ResolvedName r = replace_target(dos_name);
  if (!r.exists) refuse_unless_folder_takes_file(r, dos_name);
  refuse_past_size_limit(bytes.size(), dos_name);
  const Room room = room_in(r.folder());
  // A new file beside the old one, as replace_file makes it, needs an inode
  // and room for all of its bytes; where none can be made (a folder that
  // takes no file, no inode left) or the file has other hard links, the
  // file is written in place under its lock, and only grows.
  const bool beside = ::faccessat(r.folder(), ".", W_OK | X_OK, AT_EACCESS) == 0 && room.inode_free;
  if (!r.exists || (r.st.st_nlink == 1 && beside)) {
    if (!room.inode_free) fail_with(ENOSPC, dos_name);
    return refuse_without_blocks(room, bytes.size(), 0, dos_name);
  }
  FileHandle fd(
      ::openat(r.folder(), r.last.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) fail_errno(FailureKind::write_error, dos_name);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) fail_errno(FailureKind::write_error, dos_name);
  refuse_unless_regular(st, FailureKind::write_error, dos_name);
  refuse_foreign_hard_link(r.folder(), st, HardLinkUse::written_in_place, dos_name);
  if (lock == LockTry::once) lock_within(fd.get(), LOCK_EX, 0, FailureKind::write_error, dos_name);
  refuse_without_blocks(room, bytes.size(), held_bytes(st), dos_name);
}

void replace_file(std::string_view dos_name, std::string_view bytes) {
  ResolvedName r = replace_target(dos_name);
  if (r.exists && r.st.st_nlink > 1) return write_in_place(r, dos_name, bytes);
  mode_t mode = r.exists ? (r.st.st_mode & 07777) : default_file_mode();
  // What a kill left here before goes first: one read of this folder.
  remove_stale_temporary_files(r.folder(), std::time(nullptr));

  std::string temporary;
  int cause = 0;
  std::optional<EndingSignalsHeld> held;  // from the naming of an unnamed file to its rename
  FileHandle fd =
      whole_temporary(r, bytes, r.exists ? &r.st : nullptr, mode, temporary, cause, held);
  if (!fd) {
    // No new file can be made beside it (a folder its user cannot write):
    // the file itself can still be written.
    if (r.exists) return write_in_place(r, dos_name, bytes);
    fail_errno(FailureKind::write_error, dos_name);
  }
  // Renamed at once: between its naming and the rename a kill that no
  // handler sees (SIGKILL) would leave the temporary file.  Its bytes are on
  // disk already, so closing it afterwards can lose nothing.
  if (cause == 0 && ::renameat(r.folder(), temporary.c_str(), r.folder(), r.last.c_str()) != 0)
    cause = errno;
  fd.reset();
  if (cause != 0) {
    forget_temporary(r.folder(), temporary);
    fail_with(cause, dos_name);
  }
  empty_temporary_file();
  held.reset();
  // Make the rename itself durable; the new file is whole either way.
  (void)flush_folder(r.folder());
}

AppendShape check_append(std::string_view dos_name, std::string_view bytes) {
  ResolvedName r = write_target(dos_name);
  FileHandle fd = append_target(r, dos_name, false);
  AppendShape shape;
  if (!fd) {
    refuse_unless_folder_takes_file(r, dos_name);
    if (bytes.empty()) return shape;  // nothing added: no file made either
    refuse_past_size_limit(bytes.size(), dos_name);
    const Room room = room_in(r.folder());
    if (!room.inode_free) fail_with(ENOSPC, dos_name);
    refuse_without_blocks(room, bytes.size(), 0, dos_name);
    return shape;
  }
  // Taken and let go at once: the dry run holds no lock a run waits for.
  lock_within(fd.get(), LOCK_EX, 0, FailureKind::write_error, dos_name);
  if (bytes.empty()) return shape;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) fail_errno(FailureKind::write_error, dos_name);
  if (!read_append_shape(fd.get(), st.st_size, shape))
    fail_errno(FailureKind::read_error, dos_name);
  const std::uint64_t new_end =
      static_cast<std::uint64_t>(shape.mark.start) + shape.line_end.size() + bytes.size();
  refuse_past_size_limit(new_end, dos_name);
  refuse_without_blocks(room_in(r.folder()), new_end, held_bytes(st), dos_name);
  return shape;
}

FileHandle existing_append_target(std::string_view dos_name) {
  return append_target(write_target(dos_name), dos_name, false);
}

bool read_end_mark(int fd, off_t size, EndMark& mark) {
  const off_t tail = size < 128 ? size : 128;
  char last[128];
  const long got = tail ? read_all_at(fd, last, static_cast<std::size_t>(tail), size - tail) : 0;
  if (got < 0) return false;
  mark.start = size;
  mark.bytes.clear();
  for (long i = 0; i < got; ++i) {
    if (last[i] == '\x1a') {
      mark.start = size - got + i;
      mark.bytes.assign(last + i, static_cast<std::size_t>(got - i));
      break;
    }
  }
  return true;
}

bool read_append_shape(int fd, off_t size, AppendShape& shape) {
  shape = AppendShape{};
  if (!read_end_mark(fd, size, shape.mark)) return false;
  const off_t start = shape.mark.start;
  if (start > 0) {
    char last = 0;
    if (read_all_at(fd, &last, 1, start - 1) < 0) return false;
    if (last == '\r') {
      shape.line_end = "\n";
    } else if (last != '\n') {
      shape.line_end = "\r\n";
    }
  }
  // Readers stop at the file's first Ctrl-Z: one before the last 128 bytes
  // stays where it is, with all that follows it out of their sight.
  const off_t searched = size - std::min<off_t>(size, 128);
  char buffer[65536];
  for (off_t at = 0; at < searched;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<off_t>(searched - at, static_cast<off_t>(sizeof buffer)));
    const long got = read_all_at(fd, buffer, want, at);
    if (got < 0) return false;
    if (got == 0) break;
    if (const void* z = std::memchr(buffer, '\x1a', static_cast<std::size_t>(got))) {
      const off_t mark = at + (static_cast<const char*>(z) - buffer);
      shape.hidden_mark = true;
      shape.hidden_mark_at = static_cast<std::uint64_t>(mark);
      shape.hidden_bytes = static_cast<std::uint64_t>(start - mark - 1);
      break;
    }
    at += got;
  }
  return true;
}

AppendShape append_file(std::string_view dos_name, std::string_view bytes) {
  return append_file(dos_name, bytes, lock_wait_seconds * 1000L);
}

AppendShape append_file(std::string_view dos_name, std::string_view added, long lock_wait_ms) {
  FileHandle fd = append_target(write_target(dos_name), dos_name, true);
  lock_within(fd.get(), LOCK_EX, lock_wait_ms, FailureKind::write_error, dos_name);
  // Nothing to add leaves the file as it is, end-of-file mark included.
  if (added.empty()) return {};

  struct stat st;
  if (::fstat(fd.get(), &st) != 0) fail_errno(FailureKind::write_error, dos_name);
  const off_t end = st.st_size;
  AppendShape shape;
  if (!read_append_shape(fd.get(), end, shape)) fail_errno(FailureKind::read_error, dos_name);
  const EndMark& mark = shape.mark;
  // The line end the last line lacks goes out in the same one write.
  std::string joined;
  std::string_view bytes = added;
  if (!shape.line_end.empty()) {
    joined = shape.line_end + std::string(added);
    bytes = joined;
  }

  if (int cause = write_all(fd.get(), bytes, mark.start)) {
    // Put the file back as it was, end mark and all: a full disk must not
    // cost the BBS its earlier lines' file, nor leave half a line in it.
    bool restored =
        write_all(fd.get(), mark.bytes, mark.start) == 0 && ::ftruncate(fd.get(), end) == 0;
    (void)restored;  // if even that fails, nothing more can be done
    fail_with(cause, dos_name);
  }
  off_t new_end = mark.start + static_cast<off_t>(bytes.size());
  if (new_end < end && ::ftruncate(fd.get(), new_end) != 0) {
    fail_errno(FailureKind::write_error, dos_name);
  }
  if (::fsync(fd.get()) != 0) fail_errno(FailureKind::write_error, dos_name);
  return shape;
}

}  // namespace dos
