// Writing files: replacing one whole (origin sets, the settings file,
// echoorig.ctl) and appending to one (echoorig.ctl with /A).

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "platform/dos/dos_file.h"
#include "platform/dos/host_file.h"
#include "platform/dos/temporary_files.h"
#include "platform/process/ending_signals.h"
#include "platform/process/file_handle.h"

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
void refuse_unless_writable(const std::string& path, const struct stat& st,
                            std::string_view dos_name) {
  refuse_unless_regular(st, FailureKind::write_error, dos_name);
  if ((st.st_mode & 0222) == 0) fail(FailureKind::write_error, dos_name, "the file is read-only");
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    fail_errno(FailureKind::write_error, dos_name);
  }
}

/// A new file can be made in `folder` (a host folder, "" for the current
/// one): it is there, a folder, and the user may write in it.
void refuse_unless_folder_takes_file(const std::string& folder, std::string_view dos_name) {
  const char* at = folder.empty() ? "." : folder.c_str();
  struct stat st;
  if (::stat(at, &st) != 0) fail_errno(FailureKind::write_error, dos_name);
  if (!S_ISDIR(st.st_mode)) fail_with(ENOTDIR, dos_name);
  if (::faccessat(AT_FDCWD, at, W_OK | X_OK, AT_EACCESS) != 0) {
    fail_errno(FailureKind::write_error, dos_name);
  }
}

// ---------------------------------------------------------------------------
// The temporary file of a replace

// Its name while it has one is in the ending signals' slot, so that a
// handler removes it.  Set and cleared with the ending signals held, so
// that a handler sees either no name or the whole name of a file that
// exists.
/// A fresh name beside the file (see temporary_files.h).
std::string temporary_name(const std::string& folder, const std::string& base) {
  return temporary_file_name(folder, base);
}

/// Records `name` (shorter than PATH_MAX) as the temporary file in
/// progress.
void remember(const std::string& name) { fill_temporary_file(name); }

/// An unnamed file in `folder`, which no kill can leave behind: it gets a
/// name only when it is whole.  None where the file system cannot make one.
FileHandle open_unnamed_temporary(const std::string& folder) {
#ifdef O_TMPFILE
  return FileHandle(
      ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
#else
  (void)folder;
  errno = EOPNOTSUPP;
  return FileHandle();
#endif
}

/// A new file under a fresh temporary name beside the file; none when none
/// can be made.
FileHandle open_named_temporary(const std::string& folder, const std::string& base,
                                std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = temporary_name(folder, base);
    if (name.size() >= PATH_MAX) {
      errno = ENAMETOOLONG;
      return FileHandle();
    }
    EndingSignalsHeld held;
    FileHandle fd(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd) {
      remember(name);
      return fd;
    }
    if (errno != EEXIST) return FileHandle();
  }
  return FileHandle();
}

/// Gives a whole unnamed file a fresh temporary name, through /proc, or
/// without it where the process may (AT_EMPTY_PATH).  A link cannot
/// replace a name, so the file is renamed over the old one afterwards.
/// The ending signals are held from the naming on (`held`), until the
/// caller has renamed or removed the file: no handler can run while the
/// name stands, so none is put in for it.
bool name_unnamed(int fd, const std::string& folder, const std::string& base, std::string& name,
                  std::optional<EndingSignalsHeld>& held) {
  std::string proc_path = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = temporary_name(folder, base);
    if (name.size() >= PATH_MAX) break;
    if (!held) held.emplace();
    int r = ::linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
    if (r != 0 && errno != EEXIST) r = ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
    if (r == 0) {
      fill_temporary_file(name, true);
      return true;
    }
    if (errno != EEXIST) break;
  }
  held.reset();
  return false;
}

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
void forget_temporary(const std::string& name) {
  if (!name.empty()) ::unlink(name.c_str());
  empty_temporary_file();
}

/// Writes the file in place, its old bytes kept to put back: for a file in
/// a folder that takes no new file, and for one with other hard links,
/// which a rename would part from the new bytes.  Under an exclusive lock,
/// so that no reader of ours sees half of it.  The ending signals wait
/// until the file is whole again, old or new.
void write_in_place(const std::string& path, std::string_view dos_name, std::string_view bytes) {
  FileHandle fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) fail_errno(FailureKind::write_error, dos_name);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) fail_errno(FailureKind::write_error, dos_name);
  refuse_unless_regular(st, FailureKind::write_error, dos_name);
  refuse_foreign_hard_link(path, st, dos_name);  // the file opened, not the one looked at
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

/// The temporary file for a replace, filled, unnamed where the file system
/// allows.  `name` is its name once it has one; `cause` is 0 when it was
/// filled, else the errno of the step that failed.  None, with errno, when
/// no file can be made beside the old one.  A file that was unnamed comes
/// with the ending signals held (`held`, see name_unnamed).
FileHandle whole_temporary(const std::string& folder, const std::string& base,
                           std::string_view bytes, const struct stat* old, mode_t mode,
                           std::string& name, int& cause, std::optional<EndingSignalsHeld>& held) {
  cause = 0;
  FileHandle fd = open_unnamed_temporary(folder);
  if (fd) {
    cause = fill(fd.get(), bytes, old, mode);
    if (cause != 0 || name_unnamed(fd.get(), folder, base, name, held)) return fd;
    // Unnamed files but no way to name one (no /proc, no privilege): a
    // named temporary file instead.
    fd.reset();
  }
  fd = open_named_temporary(folder, base, name);
  if (fd) cause = fill(fd.get(), bytes, old, mode);
  return fd;
}

/// Where a replace writes, every step before its first byte taken.
struct ReplaceTarget {
  std::string path;  ///< the file itself, through trusted links, no link left
  std::string folder;
  std::string base;
  bool replacing = false;  ///< the file exists (else it is made)
  struct stat old {};      ///< the file as it is, when replacing
};

ReplaceTarget replace_target(std::string_view dos_name) {
  ReplaceTarget t;
  // Through a link to the file it leads to, so the link stays (a BBS that
  // reads echoorig.ctl elsewhere), even when that file is not there yet.
  t.path = trusted_path(host_path(dos_name, false), FailureKind::write_error, dos_name);
  t.folder = folder_of(t.path);
  t.base = last_part_of(t.path);
  t.replacing = ::stat(t.path.c_str(), &t.old) == 0;
  if (!t.replacing && errno != ENOENT) fail_errno(FailureKind::write_error, dos_name);
  if (t.replacing) {
    refuse_unless_writable(t.path, t.old, dos_name);
    refuse_foreign_hard_link(t.path, t.old, dos_name);
  }
  return t;
}

/// Opens the file an append writes to, every step before the lock taken.
/// A missing file is made when `create`; else none is returned for it.
FileHandle append_target(std::string_view dos_name, bool create, std::string& path) {
  path = trusted_path(host_path(dos_name, false), FailureKind::write_error, dos_name);
  struct stat st;
  bool existed = ::stat(path.c_str(), &st) == 0;
  if (existed) refuse_unless_regular(st, FailureKind::write_error, dos_name);
  // Without O_NONBLOCK a pipe put there since the look would hold the open;
  // without O_NOFOLLOW a link put there would be followed unjudged.
  FileHandle fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!fd && errno == ENOENT) {
    existed = false;
    if (!create) return fd;
    fd.reset(::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666));
  }
  if (!fd) fail_errno(FailureKind::write_error, dos_name);
  if (::fstat(fd.get(), &st) != 0) fail_errno(FailureKind::write_error, dos_name);
  refuse_unless_regular(st, FailureKind::write_error, dos_name);
  if (existed && (st.st_mode & 0222) == 0) {
    fail(FailureKind::write_error, dos_name, "the file is read-only");
  }
  refuse_foreign_hard_link(path, st, dos_name);
  unblock(fd.get(), dos_name);
  return fd;
}

}  // namespace

void check_replace(std::string_view dos_name) {
  ReplaceTarget t = replace_target(dos_name);
  // An existing file is written in place at worst, which its checks allow.
  if (!t.replacing) refuse_unless_folder_takes_file(t.folder, dos_name);
}

void replace_file(std::string_view dos_name, std::string_view bytes) {
  ReplaceTarget t = replace_target(dos_name);
  if (t.replacing && t.old.st_nlink > 1) return write_in_place(t.path, dos_name, bytes);
  mode_t mode = t.replacing ? (t.old.st_mode & 07777) : default_file_mode();

  std::string temporary;
  int cause = 0;
  std::optional<EndingSignalsHeld> held;  // from the naming of an unnamed file to its rename
  FileHandle fd = whole_temporary(t.folder, t.base, bytes, t.replacing ? &t.old : nullptr, mode,
                                  temporary, cause, held);
  if (!fd) {
    // No new file can be made beside it (a folder its user cannot write):
    // the file itself can still be written.
    if (t.replacing) return write_in_place(t.path, dos_name, bytes);
    fail_errno(FailureKind::write_error, dos_name);
  }
  // Renamed at once: between its naming and the rename a kill that no
  // handler sees (SIGKILL) would leave the temporary file.  Its bytes are on
  // disk already, so closing it afterwards can lose nothing.
  if (cause == 0 && ::rename(temporary.c_str(), t.path.c_str()) != 0) cause = errno;
  fd.reset();
  if (cause != 0) {
    forget_temporary(temporary);
    fail_with(cause, dos_name);
  }
  empty_temporary_file();
  held.reset();
  // Make the rename itself durable; the new file is whole either way.
  FileHandle folder_fd(
      ::open(t.folder.empty() ? "." : t.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder_fd) ::fsync(folder_fd.get());
}

void check_append(std::string_view dos_name) {
  std::string path;
  FileHandle fd = append_target(dos_name, false, path);
  if (!fd) refuse_unless_folder_takes_file(folder_of(path), dos_name);
}

void append_file(std::string_view dos_name, std::string_view bytes) {
  append_file(dos_name, bytes, lock_wait_seconds * 1000L);
}

void append_file(std::string_view dos_name, std::string_view bytes, long lock_wait_ms) {
  std::string path;
  FileHandle fd = append_target(dos_name, true, path);
  lock_within(fd.get(), LOCK_EX, lock_wait_ms, FailureKind::write_error, dos_name);
  // Nothing to add leaves the file as it is, end-of-file mark included.
  if (bytes.empty()) return;

  struct stat st;
  if (::fstat(fd.get(), &st) != 0) fail_errno(FailureKind::write_error, dos_name);
  off_t end = st.st_size;

  // A DOS text file may carry a Ctrl-Z end mark, padded to a 128-byte record
  // by old CP/M-minded writers; the new text goes where the first one stands.
  off_t tail = end < 128 ? end : 128;
  char last[128];
  long got = tail ? read_all_at(fd.get(), last, static_cast<std::size_t>(tail), end - tail) : 0;
  if (got < 0) fail_errno(FailureKind::read_error, dos_name);
  off_t start = end;
  for (long i = 0; i < got; ++i) {
    if (last[i] == '\x1a') {
      start = end - got + i;
      break;
    }
  }
  std::string_view end_mark(last + (got - (end - start)), static_cast<std::size_t>(end - start));

  if (int cause = write_all(fd.get(), bytes, start)) {
    // Put the file back as it was, end mark and all: a full disk must not
    // cost the BBS its earlier lines' file, nor leave half a line in it.
    bool restored = write_all(fd.get(), end_mark, start) == 0 && ::ftruncate(fd.get(), end) == 0;
    (void)restored;  // if even that fails, nothing more can be done
    fail_with(cause, dos_name);
  }
  off_t new_end = start + static_cast<off_t>(bytes.size());
  if (new_end < end && ::ftruncate(fd.get(), new_end) != 0) {
    fail_errno(FailureKind::write_error, dos_name);
  }
  if (::fsync(fd.get()) != 0) fail_errno(FailureKind::write_error, dos_name);
}

}  // namespace dos
