#include "platform/files/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/files/dos_name.h"

namespace dos {
namespace {

// ---------------------------------------------------------------------------
// Names

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

std::string shown(std::string_view dos_name) { return "\"" + std::string(dos_name) + "\""; }

[[noreturn]] void fail(FailureKind kind, std::string_view dos_name, const std::string& why) {
  throw Failure(kind, shown(dos_name) + ": " + why);
}

[[noreturn]] void fail_errno(FailureKind kind, std::string_view dos_name, const char* doing) {
  fail(kind, dos_name, std::string(doing) + ": " + std::strerror(errno));
}

bool exists(const std::string& path, struct stat* st = nullptr) {
  struct stat local;
  return ::stat(path.c_str(), st ? st : &local) == 0;
}

bool is_directory(const std::string& path) {
  struct stat st;
  return exists(path, &st) && S_ISDIR(st.st_mode);
}

std::string join(const std::string& dir, std::string_view part) {
  if (dir.empty()) return std::string(part);
  if (dir.back() == '/') return dir + std::string(part);
  return dir + "/" + std::string(part);
}

/// The entry of `dir` that `part` names: an exact match, else the first
/// (in byte order, so the choice is stable) that differs only in ASCII case.
/// DOS names cannot end in blanks, so "SET1 " finds SET1 when no entry
/// with the blank exists.  Empty when nothing matches.
std::string find_entry(const std::string& dir, std::string_view part) {
  if (exists(join(dir, part))) return std::string(part);
  std::string_view trimmed = without_trailing_blanks(part);
  if (trimmed.empty()) return {};
  if (trimmed.size() != part.size() && exists(join(dir, trimmed))) return std::string(trimmed);

  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string best;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (same_ignoring_case(name, part) || same_ignoring_case(name, trimmed)) {
      if (best.empty() || name < best) best = name;
    }
  }
  ::closedir(d);
  return best;
}

/// The host directory a DOS name starts from, and the rest of the name.
std::string starting_directory(std::string_view dos_name, std::string_view& rest) {
  rest = dos_name;
  if (dos_name.size() >= 2 && dos_name[1] == ':') {
    char drive = ascii_upper(dos_name[0]);
    if (drive < 'A' || drive > 'Z') fail(FailureKind::unusable_name, dos_name, "not a drive");
    std::string variable = std::string("DOS_DRIVE_") + drive;
    const char* mapped = std::getenv(variable.c_str());
    if (!mapped || !*mapped) {
      fail(FailureKind::unusable_name, dos_name, "drive not mapped (set " + variable + ")");
    }
    rest.remove_prefix(2);
    while (!rest.empty() && is_separator(rest.front())) rest.remove_prefix(1);
    return mapped;
  }
  if (!rest.empty() && is_separator(rest.front())) {
    while (!rest.empty() && is_separator(rest.front())) rest.remove_prefix(1);
    return "/";
  }
  return "";  // the current directory
}

}  // namespace

std::string host_path(std::string_view dos_name, bool must_exist) {
  if (dos_name.empty()) {
    fail(must_exist ? FailureKind::not_found : FailureKind::unusable_name, dos_name, "no name");
  }
  for (char c : dos_name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '*' || c == '?') fail(FailureKind::unusable_name, dos_name, "wildcard in name");
    if (u < 0x20 || u == 0x7F)
      fail(FailureKind::unusable_name, dos_name, "control character in name");
  }

  std::string_view rest;
  std::string path = starting_directory(dos_name, rest);
  if (!path.empty() && !is_directory(path)) {
    fail(FailureKind::unusable_name, dos_name, "drive directory " + path + " does not exist");
  }
  if (rest.empty()) return path.empty() ? "." : path;  // "X:" or "\" alone: the directory

  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t end = start;
    while (end < rest.size() && !is_separator(rest[end])) ++end;
    parts.push_back(rest.substr(start, end - start));
    if (end == rest.size()) break;
    start = end + 1;
  }

  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    bool last = i + 1 == parts.size();
    if (part.empty()) fail(FailureKind::unusable_name, dos_name, "empty part in name");
    if (part == "." || part == "..") {
      path = join(path, part);
      continue;
    }
    std::string entry = find_entry(path, part);
    if (!last) {
      if (entry.empty() || !is_directory(join(path, entry))) {
        fail(FailureKind::unusable_name, dos_name, "directory " + std::string(part) + " not found");
      }
      path = join(path, entry);
      continue;
    }
    if (entry.empty()) {
      if (must_exist) fail(FailureKind::not_found, dos_name, "file not found");
      entry = std::string(part);
    }
    path = join(path, entry);
  }
  return path;
}

// ---------------------------------------------------------------------------
// Sequential reading

InputFile::InputFile(std::string_view dos_name) {
  std::string path = host_path(dos_name, true);
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    if (errno == ENOENT) fail(FailureKind::not_found, dos_name, "file not found");
    fail_errno(FailureKind::read_error, dos_name, "cannot open");
  }
  struct stat st;
  if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    fail(FailureKind::unusable_name, dos_name, "is a directory");
  }
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string_view InputFile::read_block() {
  ssize_t n;
  do {
    n = ::read(fd_, buffer_, sizeof buffer_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) throw Failure(FailureKind::read_error, std::string("read: ") + std::strerror(errno));
  return std::string_view(buffer_, static_cast<std::size_t>(n));
}

// ---------------------------------------------------------------------------
// Writing

namespace {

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

mode_t default_file_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

/// The host file a write goes to: a symbolic link is followed, so replacing
/// writes through it as opening the file would, instead of replacing the link.
std::string target_file(std::string_view dos_name) {
  std::string path = host_path(dos_name, false);
  if (is_directory(path)) fail(FailureKind::unusable_name, dos_name, "is a directory");
  char resolved[PATH_MAX];
  if (exists(path) && ::realpath(path.c_str(), resolved)) return resolved;
  return path;
}

}  // namespace

void replace_file(std::string_view dos_name, std::string_view bytes) {
  std::string path = target_file(dos_name);
  std::size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);

  struct stat old;
  bool replacing = exists(path, &old);
  // Only a plain file is ever replaced: a name that leads to a device or a
  // pipe (through a link, say) must never have a file renamed over it.
  if (replacing && !S_ISREG(old.st_mode)) {
    fail(FailureKind::unusable_name, dos_name, "is not a plain file");
  }
  // A file the user may not write stays as it is, as a read-only file does
  // under DOS, although the folder would let a rename replace it.
  if (replacing && ::access(path.c_str(), W_OK) != 0) {
    fail_errno(FailureKind::write_error, dos_name, "cannot replace");
  }
  mode_t mode = replacing ? (old.st_mode & 07777) : default_file_mode();

  std::string temp = join(dir == "." ? "" : dir, "." + base + ".XXXXXX");
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) fail_errno(FailureKind::write_error, dos_name, "cannot create a file in its folder");
  temp = name.data();

  bool ok = ::fchmod(fd, mode) == 0 && write_all_at(fd, bytes, 0) && ::fsync(fd) == 0;
  int saved_errno = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved_errno = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    saved_errno = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    errno = saved_errno;
    fail_errno(FailureKind::write_error, dos_name, "cannot write");
  }
  // Make the rename itself durable; the new file is whole either way.
  int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
}

void append_file(std::string_view dos_name, std::string_view bytes) {
  std::string path = target_file(dos_name);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EISDIR) fail(FailureKind::unusable_name, dos_name, "is a directory");
    fail_errno(FailureKind::write_error, dos_name, "cannot open for appending");
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }  // also releases the lock
  } closer{fd};

  int r;
  do {
    r = ::flock(fd, LOCK_EX);
  } while (r != 0 && errno == EINTR);
  if (r != 0) fail_errno(FailureKind::write_error, dos_name, "cannot lock");
  // Nothing to add leaves the file as it is, end-of-file mark included.
  if (bytes.empty()) return;

  struct stat st;
  if (::fstat(fd, &st) != 0) fail_errno(FailureKind::write_error, dos_name, "cannot examine");
  off_t end = st.st_size;

  // A DOS text file may carry a Ctrl-Z end mark, padded to a 128-byte record
  // by old CP/M-minded writers; the new text goes where the first one stands.
  off_t tail = end < 128 ? end : 128;
  char last[128];
  ssize_t got = tail ? ::pread(fd, last, static_cast<std::size_t>(tail), end - tail) : 0;
  if (got < 0) fail_errno(FailureKind::read_error, dos_name, "cannot read its end");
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
    fail_errno(FailureKind::write_error, dos_name, "cannot write");
  }
  off_t new_end = start + static_cast<off_t>(bytes.size());
  if (new_end < end && ::ftruncate(fd, new_end) != 0) {
    fail_errno(FailureKind::write_error, dos_name, "cannot cut its end mark");
  }
  if (::fsync(fd) != 0) fail_errno(FailureKind::write_error, dos_name, "cannot flush");
}

// ---------------------------------------------------------------------------
// Byte access

ByteFile::ByteFile(std::string_view dos_name) {
  std::string path = host_path(dos_name, false);
  if (is_directory(path)) fail(FailureKind::unusable_name, dos_name, "is a directory");
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0 && errno == ENOENT) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) fail_errno(FailureKind::write_error, dos_name, "cannot create");
  } else if (fd_ < 0) {
    fail_errno(FailureKind::read_error, dos_name, "cannot open");
  }
}

ByteFile::~ByteFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t ByteFile::read_at(std::uint64_t offset, void* buffer, std::size_t count) {
  std::size_t done = 0;
  char* out = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Failure(FailureKind::read_error, std::string("read: ") + std::strerror(errno));
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::uint64_t ByteFile::size() {
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    throw Failure(FailureKind::read_error, std::string("stat: ") + std::strerror(errno));
  }
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace dos
