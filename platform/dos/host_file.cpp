#include "platform/dos/host_file.h"

#include <pwd.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/dos/dos_name.h"

namespace dos {

void fail(FailureKind kind, std::string_view dos_name, std::string_view cause) {
  throw Failure(kind, shown_name(dos_name) + ": " + std::string(cause));
}

void fail_errno(FailureKind kind, std::string_view dos_name) {
  fail(kind, dos_name, std::strerror(errno));
}

void refuse_unless_regular(const struct stat& st, FailureKind kind, std::string_view dos_name) {
  if (S_ISREG(st.st_mode)) return;
  if (S_ISDIR(st.st_mode)) fail(kind, dos_name, std::strerror(EISDIR));
  const char* what = S_ISFIFO(st.st_mode)                         ? "a pipe"
                     : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                     : S_ISSOCK(st.st_mode)                       ? "a socket"
                                                                  : "no file";
  fail(kind, dos_name, std::string("not a regular file but ") + what);
}

std::string follow_links(const std::string& path) {
  std::string at = path;
  // As many links as the kernel follows; a loop is left for the open to
  // report.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    char target[PATH_MAX];
    ssize_t n = ::readlink(at.c_str(), target, sizeof target - 1);
    if (n <= 0) return at;
    std::string next(target, static_cast<std::size_t>(n));
    at = next.front() == '/' ? next : folder_of(at) + next;
  }
  return at;
}

namespace {

/// The name of `uid` in /etc/passwd itself; empty when it is not there.
std::string name_in_passwd_file(uid_t uid) {
  std::FILE* f = std::fopen("/etc/passwd", "re");
  if (f == nullptr) return "";
  std::string name;
  char* line = nullptr;
  std::size_t size = 0;
  while (name.empty() && ::getline(&line, &size, f) > 0) {
    // name:password:uid:...
    char* first = std::strchr(line, ':');
    char* second = first ? std::strchr(first + 1, ':') : nullptr;
    if (second == nullptr || second[1] < '0' || second[1] > '9') continue;
    char* end = nullptr;
    errno = 0;
    unsigned long long number = std::strtoull(second + 1, &end, 10);
    if (errno == 0 && *end == ':' && number == uid && first != line) name.assign(line, first);
  }
  std::free(line);
  std::fclose(f);
  return name;
}

}  // namespace

}  // namespace dos

// Referred to weakly: a program linked with the C library built in (tolva)
// gets no getpwuid_r, and so none of the name service's code, which such a
// program could not load at run time.  It names the users of /etc/passwd.
extern "C" int getpwuid_r(uid_t, struct passwd*, char*, std::size_t, struct passwd**)
    __attribute__((weak));

namespace dos {

namespace {

/// A user as a message names them: "bbs (1001)", or "user 1001" where the
/// system knows no name for the number.
std::string user_text(uid_t uid) {
  std::string number = std::to_string(uid);
  std::string name;
  if (&::getpwuid_r != nullptr) {
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found) {
      name = found->pw_name;
    }
  } else {
    name = name_in_passwd_file(uid);
  }
  return name.empty() ? "user " + number : name + " (" + number + ")";
}

std::string join(const std::string& folder, const std::string& part) {
  if (folder.empty()) return part;
  return folder.back() == '/' ? folder + part : folder + "/" + part;
}

/// The parts of a host path between its slashes, in order.
std::deque<std::string> path_parts(const std::string& path) {
  std::deque<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

/// Whose a link at `link` (lstat `link_st`) with the text `target` leads
/// to: what stands there (a link there counts as its owner's), else the
/// folder a new file would be made in.  Refuses a link that cannot be
/// trusted; see trusted_path.
void refuse_untrusted_link(const std::string& link, const struct stat& link_st,
                           const std::string& target, bool named_file, FailureKind kind,
                           std::string_view dos_name) {
  const uid_t user = ::geteuid();
  if (link_st.st_uid == 0 || (user != 0 && user == link_st.st_uid)) return;
  std::string next = target.front() == '/' ? target : folder_of(link) + target;
  struct stat st;
  std::string what;
  if (::lstat(next.c_str(), &st) == 0) {
    what = S_ISDIR(st.st_mode) ? "a folder" : "a file";
  } else {
    std::string folder = folder_of(next);
    // No folder to make it in: the write fails on its own, naming why.
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return;
    what = "a file not there yet in a folder";
  }
  if (st.st_uid == link_st.st_uid) return;
  fail(kind, dos_name,
       std::string(named_file ? "" : "on the way, ") + "a link owned by " +
           user_text(link_st.st_uid) + " to " + what + " owned by " + user_text(st.st_uid) +
           ": not followed");
}

}  // namespace

std::string trusted_path(const std::string& path, FailureKind kind, std::string_view dos_name) {
  std::string resolved = !path.empty() && path.front() == '/' ? "/" : "";
  std::deque<std::string> pending = path_parts(path);
  int hops = 0;
  bool named_file = true;  // until a link's target brings in parts of its own
  while (!pending.empty()) {
    std::string part = pending.front();
    pending.pop_front();
    if (part == ".") continue;
    std::string at = join(resolved, part);
    struct stat st;
    // As many links as the kernel follows; a loop is left for the open.
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || ++hops > 40) {
      resolved = at;
      continue;
    }
    char target[PATH_MAX];
    ssize_t n = ::readlink(at.c_str(), target, sizeof target - 1);
    if (n <= 0) {
      resolved = at;
      continue;
    }
    std::string next(target, static_cast<std::size_t>(n));
    refuse_untrusted_link(at, st, next, named_file && pending.empty(), kind, dos_name);
    std::deque<std::string> inner = path_parts(next);
    pending.insert(pending.begin(), inner.begin(), inner.end());
    if (next.front() == '/') resolved = "/";
    named_file = false;
  }
  return resolved.empty() ? "." : resolved;
}

void refuse_foreign_hard_link(const std::string& path, const struct stat& st,
                              std::string_view dos_name) {
  if (st.st_nlink <= 1) return;
  std::string folder = folder_of(path);
  struct stat folder_st;
  if (::stat(folder.empty() ? "." : folder.c_str(), &folder_st) != 0) {
    fail_errno(FailureKind::write_error, dos_name);
  }
  // An ordinary user gains nothing by writing their own file, or a file
  // through a name in their own folder; for root, the name must be one that
  // only the file's owner or root could have made.
  const uid_t user = ::geteuid();
  if (user != 0 && (user == st.st_uid || user == folder_st.st_uid)) return;
  const bool open_to_all = (folder_st.st_mode & S_IWOTH) != 0;
  if (!open_to_all && (folder_st.st_uid == st.st_uid || folder_st.st_uid == 0)) return;
  fail(FailureKind::write_error, dos_name,
       "a file with other hard links, owned by " + user_text(st.st_uid) +
           ", in a folder owned by " + user_text(folder_st.st_uid) + ": not written in place");
}

void lock_within(int fd, int operation, long wait_ms, FailureKind kind, std::string_view dos_name) {
  // Asked again and again rather than waited for, so that the wait has a
  // bound without a timer signal; a hundredth of a second between asks
  // costs nothing.
  constexpr long step_ms = 10;
  for (long waited = 0;; waited += step_ms) {
    if (::flock(fd, operation | LOCK_NB) == 0) return;
    if (errno == EINTR) continue;
    // A reader on a file system that keeps no locks reads as it always did.
    if (operation == LOCK_SH && (errno == ENOLCK || errno == EOPNOTSUPP)) return;
    if (errno != EWOULDBLOCK) fail_errno(kind, dos_name);
    if (waited >= wait_ms) {
      fail(FailureKind::busy, dos_name,
           "another program has held its lock for " + std::to_string(wait_ms / 1000) +
               " s; try again later");
    }
    struct timespec step = {0, step_ms * 1000000};
    ::nanosleep(&step, nullptr);
  }
}

std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string last_part_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace dos
