#include "platform/dos/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/dos/dos_name.h"
#include "platform/dos/host_file.h"
#include "platform/text/cp437.h"

namespace dos {
namespace {

// ---------------------------------------------------------------------------
// Names

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

/// True when the entry is there, a dangling link included.
bool entry_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string join(const std::string& dir, std::string_view part) {
  if (dir.empty()) return std::string(part);
  if (dir.back() == '/') return dir + std::string(part);
  return dir + "/" + std::string(part);
}

/// The entry of `dir` that the DOS name part `part` names, given its host
/// form `host`: an exact match, else the first (in byte order, so the choice
/// is stable) that differs only in ASCII case.  DOS names cannot end in
/// blanks, so "SET1 " finds SET1 when no entry with the blank exists.  Only
/// when no entry has the host form, one that holds the part's raw bytes and
/// is no UTF-8 (an older version's name) is taken.  Empty when nothing matches.
std::string find_entry(const std::string& dir, std::string_view part, const std::string& host) {
  if (entry_exists(join(dir, host))) return host;
  std::string_view trimmed = without_trailing_blanks(host);
  if (trimmed.empty()) return {};
  if (trimmed.size() != host.size() && entry_exists(join(dir, trimmed))) {
    return std::string(trimmed);
  }
  const bool raw_differs = part != host;
  std::string_view raw_trimmed = without_trailing_blanks(part);

  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string best, best_raw;
  bool raw_exact = false;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (same_ignoring_case(name, host) || same_ignoring_case(name, trimmed)) {
      if (best.empty() || name < best) best = name;
    } else if (raw_differs && !is_utf8(name) &&
               (same_ignoring_case(name, part) || same_ignoring_case(name, raw_trimmed))) {
      raw_exact = raw_exact || name == part;
      if (best_raw.empty() || name < best_raw) best_raw = name;
    }
  }
  ::closedir(d);
  if (!best.empty()) return best;
  return raw_exact ? std::string(part) : best_raw;
}

/// The host directory a DOS name starts from, and the rest of the name.
std::string starting_directory(std::string_view dos_name, std::string_view& rest) {
  rest = dos_name;
  if (dos_name.size() >= 2 && dos_name[1] == ':') {
    std::string drive = std::string(1, ascii_upper(dos_name[0])) + ":";
    if (drive[0] < 'A' || drive[0] > 'Z') {
      fail(FailureKind::unusable_name, dos_name, shown_name(drive) + " is not a drive letter");
    }
    std::string variable = "DOS_DRIVE_" + drive.substr(0, 1);
    const char* mapped = std::getenv(variable.c_str());
    if (!mapped || !*mapped) {
      fail(FailureKind::unusable_name, dos_name,
           "drive " + drive + " is not mapped (set " + variable +
               " to the folder that stands for " + drive + ")");
    }
    if (!is_directory(mapped)) {
      fail(FailureKind::unusable_name, dos_name,
           "drive " + drive + " stands for a folder that does not exist (see " + variable + ")");
    }
    rest.remove_prefix(2);
    return mapped;
  }
  if (!rest.empty() && is_separator(rest.front())) return "/";
  return "";  // the current directory
}

/// The parts of a name between its separators; a run of separators reads as
/// one, so no part is empty.
std::vector<std::string_view> parts_of(std::string_view rest) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start < rest.size()) {
    if (is_separator(rest[start])) {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end < rest.size() && !is_separator(rest[end])) ++end;
    parts.push_back(rest.substr(start, end - start));
    start = end;
  }
  return parts;
}

}  // namespace

std::string host_path(std::string_view dos_name, bool must_exist) {
  if (dos_name.empty()) {
    throw Failure(must_exist ? FailureKind::not_found : FailureKind::unusable_name,
                  "no file name given");
  }
  for (char c : dos_name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '*' || c == '?')
      fail(FailureKind::unusable_name, dos_name, "a DOS name cannot hold * or ?");
    if (u < 0x20 || u == 0x7F) {
      fail(FailureKind::unusable_name, dos_name, "a DOS name cannot hold a control character");
    }
  }

  std::string_view rest;
  std::string path = starting_directory(dos_name, rest);
  std::vector<std::string_view> parts = parts_of(rest);
  // A name that ends in a separator names a folder: every part is one.
  const bool folder_named = !rest.empty() && is_separator(rest.back());

  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    bool last = i + 1 == parts.size() && !folder_named;
    if (part == "." || part == "..") {
      path = join(path, part);
      continue;
    }
    std::string host = cp437_to_utf8(part);
    std::string entry = find_entry(path, part, host);
    if (!last) {
      std::string_view folder = dos_name.substr(0, part.data() + part.size() - dos_name.data());
      if (entry.empty()) {
        fail(FailureKind::unusable_name, dos_name,
             "the folder " + shown_name(folder) + " does not exist");
      }
      if (!is_directory(join(path, entry))) {
        fail(FailureKind::unusable_name, dos_name, shown_name(folder) + " is not a folder");
      }
      path = join(path, entry);
      continue;
    }
    if (entry.empty()) {
      if (must_exist) fail(FailureKind::not_found, dos_name, std::strerror(ENOENT));
      entry = host;
    }
    path = join(path, entry);
  }
  return path.empty() ? "." : path;  // "X:" or "\" alone: the directory
}

namespace {

/// Where a name leads: the file itself when it exists, else the directory it
/// would be made in and the name it would take there.
struct Whereabouts {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string last_part;  ///< only for a file that does not exist yet
};

std::optional<Whereabouts> whereabouts(std::string_view dos_name) {
  std::string path = follow_links(host_path(dos_name, false));
  struct stat st;
  Whereabouts w;
  if (::stat(path.c_str(), &st) == 0) {
    w.exists = true;
  } else {
    std::string folder = folder_of(path);
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return std::nullopt;
    w.last_part = last_part_of(path);
  }
  w.device = st.st_dev;
  w.inode = st.st_ino;
  return w;
}

}  // namespace

void refuse_non_file(std::string_view dos_name) {
  const std::string path = host_path(dos_name, false);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0)
    refuse_unless_regular(st, FailureKind::unusable_name, dos_name);
}

bool same_file(std::string_view a, std::string_view b) {
  std::optional<Whereabouts> x, y;
  try {
    x = whereabouts(a);
    y = whereabouts(b);
  } catch (const Failure&) {
    return false;
  }
  if (!x || !y || x->exists != y->exists) return false;
  if (x->device != y->device || x->inode != y->inode) return false;
  return x->exists || same_ignoring_case(x->last_part, y->last_part);
}

Failure failure_in(std::string_view dos_name, const Failure& failure) {
  return Failure(failure.kind, shown_name(dos_name) + ": " + failure.what());
}

// ---------------------------------------------------------------------------
// Reading

namespace {

/// Opens an existing regular file read-only, through trusted links only.
/// Anything else is refused at once, before it is opened: a pipe would
/// block the open and /dev/zero would never end.  The open cannot block
/// either (a pipe put there since the look is caught by the look at the
/// open file), nor follow a link put there since.
FileHandle open_regular_file(const std::string& named, std::string_view dos_name) {
  std::string path = trusted_path(named, FailureKind::read_error, dos_name);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    fail_errno(errno == ENOENT ? FailureKind::not_found : FailureKind::read_error, dos_name);
  }
  refuse_unless_regular(st, FailureKind::unusable_name, dos_name);
  FileHandle fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    fail_errno(errno == ENOENT ? FailureKind::not_found : FailureKind::read_error, dos_name);
  }
  if (::fstat(fd.get(), &st) != 0) fail_errno(FailureKind::read_error, dos_name);
  refuse_unless_regular(st, FailureKind::unusable_name, dos_name);
  if (int cause = make_blocking(fd.get())) {
    errno = cause;
    fail_errno(FailureKind::read_error, dos_name);
  }
  return fd;
}

}  // namespace

InputFile::InputFile(std::string_view dos_name) : name_(dos_name) {
  fd_ = open_regular_file(host_path(dos_name, true), dos_name);
  lock_within(fd_.get(), LOCK_SH, lock_wait_seconds * 1000L, FailureKind::read_error, dos_name);
}

std::string_view InputFile::read_block() {
  ssize_t n;
  do {
    n = ::read(fd_.get(), buffer_, sizeof buffer_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) fail_errno(FailureKind::read_error, name_);
  return std::string_view(buffer_, static_cast<std::size_t>(n));
}

// ---------------------------------------------------------------------------
// Byte access

ByteFile::ByteFile(std::string_view dos_name) : name_(dos_name) {
  std::string path = host_path(dos_name, false);
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
      ::stat(follow_links(path).c_str(), &st) != 0 && errno == ENOENT) {
    return;  // a link that leads nowhere: a missing file, never made
  }
  path = trusted_path(path, FailureKind::read_error, dos_name);
  if (::stat(path.c_str(), &st) == 0 || errno != ENOENT) {
    fd_ = open_regular_file(path, dos_name);
    return;
  }
  // O_NOFOLLOW: a link put there since is not followed to make its target.
  fd_.reset(::open(path.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd_ && errno == ELOOP) return;
  if (!fd_) fail_errno(FailureKind::write_error, dos_name);
  // Something else may have been put there since the look.
  if (::fstat(fd_.get(), &st) != 0) fail_errno(FailureKind::read_error, dos_name);
  refuse_unless_regular(st, FailureKind::unusable_name, dos_name);
  if (int cause = make_blocking(fd_.get())) {
    errno = cause;
    fail_errno(FailureKind::read_error, dos_name);
  }
}

std::size_t ByteFile::read_at(std::uint64_t offset, void* buffer, std::size_t count) {
  if (!fd_) return 0;
  long n = read_all_at(fd_.get(), buffer, count, static_cast<std::int64_t>(offset));
  if (n < 0) fail_errno(FailureKind::read_error, name_);
  return static_cast<std::size_t>(n);
}

std::uint64_t ByteFile::size() {
  if (!fd_) return 0;
  struct stat st;
  if (::fstat(fd_.get(), &st) != 0) fail_errno(FailureKind::read_error, name_);
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace dos
