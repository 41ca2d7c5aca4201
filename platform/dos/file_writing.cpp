// Writing files: replacing one whole (origin sets, the settings file,
// echoorig.ctl) and appending to one (echoorig.ctl with /A).  Every step
// after the name lookup works relative to the folder handle it found.

#include "platform/dos/file_writing.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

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
                           mode_t mode, std::string& name, int& cause) {
  cause = 0;
  FileHandle fd = open_unnamed_file(r.folder());
  if (fd) {
    cause = fill(fd.get(), bytes, old, mode);
    if (cause != 0 || name_unnamed_file(fd.get(), r.folder(), r.last, name)) return fd;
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

void check_replace(std::string_view dos_name) {
  ResolvedName r = replace_target(dos_name);
  // An existing file is written in place at worst, which its checks allow.
  if (!r.exists) refuse_unless_folder_takes_file(r, dos_name);
}

void replace_file(std::string_view dos_name, std::string_view bytes) {
  ResolvedName r = replace_target(dos_name);
  if (r.exists && r.st.st_nlink > 1) return write_in_place(r, dos_name, bytes);
  mode_t mode = r.exists ? (r.st.st_mode & 07777) : default_file_mode();
  // What a kill left here before goes first: one read of this folder.
  remove_stale_temporary_files(r.folder(), std::time(nullptr));

  std::string temporary;
  int cause = 0;
  FileHandle fd = whole_temporary(r, bytes, r.exists ? &r.st : nullptr, mode, temporary, cause);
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
  // Make the rename itself durable; the new file is whole either way.
  (void)flush_folder(r.folder());
}

void check_append(std::string_view dos_name) {
  ResolvedName r = write_target(dos_name);
  FileHandle fd = append_target(r, dos_name, false);
  if (!fd) refuse_unless_folder_takes_file(r, dos_name);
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

void append_file(std::string_view dos_name, std::string_view bytes) {
  append_file(dos_name, bytes, lock_wait_seconds * 1000L);
}

void append_file(std::string_view dos_name, std::string_view bytes, long lock_wait_ms) {
  FileHandle fd = append_target(write_target(dos_name), dos_name, true);
  lock_within(fd.get(), LOCK_EX, lock_wait_ms, FailureKind::write_error, dos_name);
  // Nothing to add leaves the file as it is, end-of-file mark included.
  if (bytes.empty()) return;

  struct stat st;
  if (::fstat(fd.get(), &st) != 0) fail_errno(FailureKind::write_error, dos_name);
  const off_t end = st.st_size;
  EndMark mark;
  if (!read_end_mark(fd.get(), end, mark)) fail_errno(FailureKind::read_error, dos_name);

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
}

}  // namespace dos
