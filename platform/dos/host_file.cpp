#include "platform/dos/host_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos_name.h"
#include "platform/process/file_handle.h"

namespace dos {

void fail(FailureKind kind, std::string_view dos_name, std::string_view cause) {
  throw Failure(kind, shown_name(dos_name) + ": " + std::string(cause));
}

void fail_errno(FailureKind kind, std::string_view dos_name) {
  fail(kind, dos_name, std::strerror(errno));
}

Failure failure_in(std::string_view dos_name, const Failure& failure) {
  return Failure(failure.kind, shown_name(dos_name) + ": " + failure.what());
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

void refuse_untrusted_link(int folder, const struct stat& link_st, const std::string& target,
                           bool named_file, FailureKind kind, std::string_view dos_name) {
  const uid_t user = ::geteuid();
  if (link_st.st_uid == 0 || (user != 0 && user == link_st.st_uid)) return;
  struct stat st;
  std::string what;
  // A relative target is read from the folder the link stands in: `folder`.
  if (::fstatat(folder, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    what = S_ISDIR(st.st_mode) ? "a folder" : "a file";
  } else {
    std::string target_folder = folder_of(target);
    // No folder to make it in: the step after fails on its own, naming why.
    if (::fstatat(folder, target_folder.empty() ? "." : target_folder.c_str(), &st, 0) != 0) return;
    what = "a file not there yet in a folder";
  }
  if (st.st_uid == link_st.st_uid) return;
  fail(kind, dos_name,
       std::string(named_file ? "" : "on the way, ") + "a link owned by " +
           user_text(link_st.st_uid) + " to " + what + " owned by " + user_text(st.st_uid) +
           ": not followed");
}

void refuse_foreign_hard_link(int folder, const struct stat& st, HardLinkUse use,
                              std::string_view dos_name) {
  if (st.st_nlink <= 1) return;
  const uid_t user = ::geteuid();
  // An ordinary user reads only what the system lets them read anyway.
  if (use == HardLinkUse::read && user != 0) return;
  const FailureKind kind =
      use == HardLinkUse::read ? FailureKind::read_error : FailureKind::write_error;
  struct stat folder_st;
  if (::fstatat(folder, ".", &folder_st, 0) != 0) fail_errno(kind, dos_name);
  // An ordinary user gains nothing by writing their own file, or a file
  // through a name in their own folder; for root, the name must be one that
  // only the file's owner or root could have made.
  if (user != 0 && (user == st.st_uid || user == folder_st.st_uid)) return;
  const bool open_to_all = (folder_st.st_mode & S_IWOTH) != 0;
  if (!open_to_all && (folder_st.st_uid == st.st_uid || folder_st.st_uid == 0)) return;
  fail(kind, dos_name,
       "a file with other hard links, owned by " + user_text(st.st_uid) + ", in a folder " +
           (open_to_all ? "open to all, " : "") + "owned by " + user_text(folder_st.st_uid) +
           (use == HardLinkUse::read ? ": not read" : ": not written in place"));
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
    if (waited >= wait_ms && wait_ms == 0) {
      fail(FailureKind::busy, dos_name,
           "another program holds its lock (a run waits " + std::to_string(lock_wait_seconds) +
               " s for it, then gives up); try again later");
    }
    if (waited >= wait_ms) {
      fail(FailureKind::busy, dos_name,
           "another program has held its lock for " + std::to_string(wait_ms / 1000) +
               " s; try again later");
    }
    struct timespec step = {0, step_ms * 1000000};
    ::nanosleep(&step, nullptr);
  }
}

int flush_folder(int folder) {
  if (::fsync(folder) == 0 || errno == EINVAL) return 0;
  if (errno != EBADF) return errno;
  // A handle made for looking up names (O_PATH), or the current folder,
  // cannot be flushed as it is: the folder is opened for reading through it.
  FileHandle fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return errno;
  return ::fsync(fd.get()) == 0 || errno == EINVAL ? 0 : errno;
}

std::string join_path(const std::string& folder, std::string_view part) {
  if (folder.empty()) return std::string(part);
  if (folder.back() == '/') return folder + std::string(part);
  return folder + "/" + std::string(part);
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
