// Writing files: replacing one whole (origin sets, the settings file,
// echoorig.ctl) and appending to one (echoorig.ctl with /A).

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/files/dos_file.h"
#include "platform/files/ending_signals.h"
#include "platform/files/host_file.h"
#include "platform/files/seed.h"

namespace dos {
namespace {

// ---------------------------------------------------------------------------
// Plain steps

/// Writes all of `bytes` at `offset`, looping over partial writes.
bool write_all_at(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return true;
}

/// Reads the whole file into `bytes`.
bool read_all(int fd, std::string& bytes) {
  char buffer[65536];
  for (off_t at = 0;;) {
    ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    bytes.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
}

/// Makes `bytes` the file's whole content, on disk.
bool write_whole(int fd, std::string_view bytes) {
  return write_all_at(fd, bytes, 0) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 &&
         ::fsync(fd) == 0;
}

mode_t default_file_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

struct Closer {
  int fd;
  ~Closer() { ::close(fd); }  // also releases an advisory lock
};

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

// ---------------------------------------------------------------------------
// The temporary file of a replace

// Its name while it has one is in the ending signals' slot, so that a
// handler removes it.  Set and cleared with the ending signals held, so
// that a handler sees either no name or the whole name of a file that
// exists.
/// A fresh name beside the file: "." + its name + "." + eight letters.
std::string temporary_name(const std::string& folder, const std::string& base) {
  static constexpr char letters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uint64_t random = run_seed();
  std::string name = folder + "." + base + ".";
  for (int i = 0; i < 8; ++i, random /= 62) name += letters[random % 62];
  return name;
}

/// Records `name` (shorter than PATH_MAX) as the temporary file in
/// progress.
void remember(const std::string& name) { fill_temporary_file(name); }

/// An unnamed file in `folder`, which no kill can leave behind: it gets a
/// name only when it is whole.  -1 where the file system cannot make one.
int open_unnamed_temporary(const std::string& folder) {
#ifdef O_TMPFILE
  return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#else
  (void)folder;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

/// A new file under a fresh temporary name beside the file; -1 when none
/// can be made.
int open_named_temporary(const std::string& folder, const std::string& base, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = temporary_name(folder, base);
    if (name.size() >= PATH_MAX) {
      errno = ENAMETOOLONG;
      return -1;
    }
    EndingSignalsHeld held;
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      remember(name);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

/// Gives a whole unnamed file a fresh temporary name, through /proc, or
/// without it where the process may (AT_EMPTY_PATH).  A link cannot
/// replace a name, so the file is renamed over the old one afterwards.
bool name_unnamed(int fd, const std::string& folder, const std::string& base, std::string& name) {
  std::string proc_path = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = temporary_name(folder, base);
    if (name.size() >= PATH_MAX) return false;
    EndingSignalsHeld held;
    int r = ::linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
    if (r != 0 && errno != EEXIST) r = ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
    if (r == 0) {
      remember(name);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

/// Gives the new file the old one's owner and group, then its permission
/// bits, its bytes, and flushes it.  Root gives the file back to its owner,
/// so that a BBS running as another user can still read it; an ordinary
/// user may at most keep the group, and otherwise the file becomes theirs,
/// as any program's new file does.
bool fill(int fd, std::string_view bytes, const struct stat* old, mode_t mode) {
  if (old && ::fchown(fd, old->st_uid, old->st_gid) != 0) {
    if (::fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0) {
      // the group is not the user's either; the file stays as the system made it
    }
  }
  return ::fchmod(fd, mode) == 0 && write_all_at(fd, bytes, 0) && ::fsync(fd) == 0;
}

/// Removes a temporary file that is not to become the file.  A handler that
/// runs in between only removes it a second time, which does nothing.
void forget_temporary(const std::string& name) {
  if (!name.empty()) ::unlink(name.c_str());
  empty_temporary_file();
}

/// Writes the file in place, its old bytes kept to put back: for a file in
/// a folder that takes no new file, and for one with other hard links,
/// which a rename would part from the new bytes.  The ending signals wait
/// until the file is whole again, old or new.
void write_in_place(const std::string& path, std::string_view dos_name, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fail_errno(FailureKind::write_error, dos_name);
  Closer closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) fail_errno(FailureKind::write_error, dos_name);
  refuse_unless_regular(st, FailureKind::write_error, dos_name);
  std::string old;
  if (!read_all(fd, old)) fail_errno(FailureKind::write_error, dos_name);

  EndingSignalsHeld held;
  if (!write_whole(fd, bytes)) {
    int saved_errno = errno;
    bool restored = write_whole(fd, old);
    (void)restored;  // if even that fails, nothing more can be done
    errno = saved_errno;
    fail_errno(FailureKind::write_error, dos_name);
  }
}

/// Opens the temporary file for a replace and fills it, unnamed where the
/// file system allows.  `name` is its name once it has one.  -1, with
/// errno, when no file can be made beside the old one.
int whole_temporary(const std::string& folder, const std::string& base, std::string_view bytes,
                    const struct stat* old, mode_t mode, std::string& name, bool& filled) {
  filled = false;
  int fd = open_unnamed_temporary(folder);
  if (fd >= 0) {
    filled = fill(fd, bytes, old, mode);
    if (!filled || name_unnamed(fd, folder, base, name)) return fd;
    // Unnamed files but no way to name one (no /proc, no privilege): a
    // named temporary file instead.
    ::close(fd);
  }
  fd = open_named_temporary(folder, base, name);
  if (fd >= 0) filled = fill(fd, bytes, old, mode);
  return fd;
}

}  // namespace

void replace_file(std::string_view dos_name, std::string_view bytes) {
  // Through a link to the file it leads to, so the link stays (a BBS that
  // reads echoorig.ctl elsewhere), even when that file is not there yet.
  std::string path = follow_links(host_path(dos_name, false));
  std::string folder = folder_of(path);
  std::string base = last_part_of(path);

  struct stat old;
  bool replacing = ::stat(path.c_str(), &old) == 0;
  if (!replacing && errno != ENOENT) fail_errno(FailureKind::write_error, dos_name);
  if (replacing) {
    refuse_unless_writable(path, old, dos_name);
    if (old.st_nlink > 1) return write_in_place(path, dos_name, bytes);
  }
  mode_t mode = replacing ? (old.st_mode & 07777) : default_file_mode();

  std::string temporary;
  bool filled = false;
  int fd =
      whole_temporary(folder, base, bytes, replacing ? &old : nullptr, mode, temporary, filled);
  if (fd < 0) {
    // No new file can be made beside it (a folder its user cannot write):
    // the file itself can still be written.
    if (replacing) return write_in_place(path, dos_name, bytes);
    fail_errno(FailureKind::write_error, dos_name);
  }
  // Renamed at once: between its naming and the rename a kill that no
  // handler sees (SIGKILL) would leave the temporary file.  Its bytes are on
  // disk already, so closing it afterwards can lose nothing.
  bool ok = filled && ::rename(temporary.c_str(), path.c_str()) == 0;
  int saved_errno = errno;
  ::close(fd);
  if (!ok) {
    forget_temporary(temporary);
    errno = saved_errno;
    fail_errno(FailureKind::write_error, dos_name);
  }
  empty_temporary_file();
  // Make the rename itself durable; the new file is whole either way.
  int folder_fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
}

void append_file(std::string_view dos_name, std::string_view bytes) {
  std::string path = host_path(dos_name, false);
  struct stat st;
  bool existed = ::stat(path.c_str(), &st) == 0;
  if (existed) refuse_unless_regular(st, FailureKind::write_error, dos_name);
  // Without O_NONBLOCK a pipe put there since the look would hold the open.
  int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    existed = false;
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  }
  if (fd < 0) fail_errno(FailureKind::write_error, dos_name);
  Closer closer{fd};
  if (::fstat(fd, &st) != 0) fail_errno(FailureKind::write_error, dos_name);
  refuse_unless_regular(st, FailureKind::write_error, dos_name);
  if (existed && (st.st_mode & 0222) == 0) {
    fail(FailureKind::write_error, dos_name, "the file is read-only");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

  int r;
  do {
    r = ::flock(fd, LOCK_EX);
  } while (r != 0 && errno == EINTR);
  if (r != 0) fail_errno(FailureKind::write_error, dos_name);
  // Nothing to add leaves the file as it is, end-of-file mark included.
  if (bytes.empty()) return;

  if (::fstat(fd, &st) != 0) fail_errno(FailureKind::write_error, dos_name);
  off_t end = st.st_size;

  // A DOS text file may carry a Ctrl-Z end mark, padded to a 128-byte record
  // by old CP/M-minded writers; the new text goes where the first one stands.
  off_t tail = end < 128 ? end : 128;
  char last[128];
  ssize_t got = tail ? ::pread(fd, last, static_cast<std::size_t>(tail), end - tail) : 0;
  if (got < 0) fail_errno(FailureKind::read_error, dos_name);
  off_t start = end;
  for (ssize_t i = 0; i < got; ++i) {
    if (last[i] == '\x1a') {
      start = end - got + i;
      break;
    }
  }
  std::string_view end_mark(last + (got - (end - start)), static_cast<std::size_t>(end - start));

  if (!write_all_at(fd, bytes, start)) {
    // Put the file back as it was, end mark and all: a full disk must not
    // cost the BBS its earlier lines' file, nor leave half a line in it.
    int saved_errno = errno;
    bool restored = write_all_at(fd, end_mark, start) && ::ftruncate(fd, end) == 0;
    (void)restored;  // if even that fails, nothing more can be done
    errno = saved_errno;
    fail_errno(FailureKind::write_error, dos_name);
  }
  off_t new_end = start + static_cast<off_t>(bytes.size());
  if (new_end < end && ::ftruncate(fd, new_end) != 0) {
    fail_errno(FailureKind::write_error, dos_name);
  }
  if (::fsync(fd) != 0) fail_errno(FailureKind::write_error, dos_name);
}

}  // namespace dos
