#include "platform/dos/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include "platform/process/ending_signals.h"
#include "platform/process/seed.h"

namespace {

constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view tag = ".~kest~";
constexpr std::size_t random_count = 8;
constexpr std::size_t check_count = 2;

bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

/// The two check letters over the random ones (FNV-1a, folded to 62 * 62).
std::string check_of(std::string_view random) {
  std::uint32_t h = 2166136261u;
  for (char c : random) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  h %= 62 * 62;
  return {letters[h / 62], letters[h % 62]};
}

/// How often a fresh name is tried where the one before was taken.
constexpr int attempts = 100;

}  // namespace

std::string temporary_file_name(const std::string& folder, const std::string& base) {
  std::uint64_t random = run_seed();
  std::string mark;
  for (std::size_t i = 0; i < random_count; ++i, random /= 62) mark += letters[random % 62];
  return folder + "." + base + std::string(tag) + mark + check_of(mark);
}

bool is_temporary_file_name(std::string_view entry) {
  const std::size_t tail = tag.size() + random_count + check_count;
  // "." + at least one byte of name + the tag + the letters
  if (entry.size() < 1 + 1 + tail || entry.front() != '.') return false;
  std::string_view end = entry.substr(entry.size() - tail);
  if (end.substr(0, tag.size()) != tag) return false;
  std::string_view random = end.substr(tag.size(), random_count);
  for (char c : random)
    if (!is_letter(c)) return false;
  return end.substr(tag.size() + random_count) == check_of(random);
}

FileHandle create_temporary_file(int folder, const std::string& folder_path,
                                 const std::string& base, std::string& name) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    name = temporary_file_name(folder_path, base);
    if (name.size() >= PATH_MAX) {
      errno = ENAMETOOLONG;
      return FileHandle();
    }
    // The slot is filled in the same held stretch as the file is made: a
    // handler sees no name or the name of a file that exists.
    EndingSignalsHeld held;
    FileHandle fd(
        ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd) {
      fill_temporary_file(name, folder);
      return fd;
    }
    if (errno != EEXIST) return FileHandle();
  }
  errno = EEXIST;
  return FileHandle();
}

FileHandle open_unnamed_file(int folder) {
#ifdef O_TMPFILE
  return FileHandle(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
#else
  (void)folder;
  errno = EOPNOTSUPP;
  return FileHandle();
#endif
}

bool name_unnamed_file(int fd, int folder, const std::string& base, std::string& name,
                       std::optional<EndingSignalsHeld>& held) {
  std::string proc_path = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < attempts; ++attempt) {
    name = temporary_file_name("", base);
    if (name.size() >= PATH_MAX) {
      errno = ENAMETOOLONG;
      break;
    }
    if (!held) held.emplace();
    int r = ::linkat(AT_FDCWD, proc_path.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW);
    if (r != 0 && errno != EEXIST) r = ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH);
    if (r == 0) {
      fill_temporary_file(name, folder, true);
      return true;
    }
    if (errno != EEXIST) break;
    errno = EEXIST;
  }
  const int cause = errno;
  held.reset();
  errno = cause;
  return false;
}

namespace {

/// Removes the entry `name` of `dir` when it is a temporary file left
/// behind: see remove_stale_temporary_files.  Judged on the file opened,
/// never through a link, without waiting on a pipe, and removed while the
/// lock is held, so that no program takes it up in between.
bool remove_if_stale(int dir, const char* name, std::time_t now) {
  FileHandle fd(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (!fd || ::fstat(fd.get(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
  if (now - st.st_mtime <= stale_temporary_seconds) return false;  // a writer may hold it now
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;     // a running program's
  // Still the file judged under that name.
  struct stat now_st;
  if (::fstatat(dir, name, &now_st, AT_SYMLINK_NOFOLLOW) != 0 || now_st.st_dev != st.st_dev ||
      now_st.st_ino != st.st_ino)
    return false;
  return ::unlinkat(dir, name, 0) == 0;
}

}  // namespace

int remove_stale_temporary_files(int folder, std::time_t now) {
  int dir_fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return 0;
  DIR* dir = ::fdopendir(dir_fd);
  if (dir == nullptr) {
    ::close(dir_fd);
    return 0;
  }
  int removed = 0;
  while (const dirent* d = ::readdir(dir)) {
    if (!is_temporary_file_name(d->d_name)) continue;
    if (remove_if_stale(dir_fd, d->d_name, now)) ++removed;
  }
  ::closedir(dir);
  return removed;
}

int remove_stale_temporary_files(const std::string& folder, std::time_t now) {
  FileHandle fd(::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return fd ? remove_stale_temporary_files(fd.get(), now) : 0;
}
