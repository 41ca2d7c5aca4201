/*
 * Turns host paths and errno into what the file services need: refusals thrown as Failure under
 * the shown DOS name, and a link chain resolved by string work. All refusals end in fail(), so
 * none of them returns, and follow_links leans on folder_of keeping its trailing slash.
 */
#include "platform/files/host_file.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/files/dos_name.h"

namespace dos {

void fail(FailureKind kind, std::string_view dos_name, std::string_view cause) {
  throw Failure(kind, shown_name(dos_name) + ": " + std::string(cause));
}

void fail_errno(FailureKind kind, std::string_view dos_name) {
  // Reads errno as it stands now, so a caller that cleans up after the failed call must put errno
  // back first.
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
    // A link "a/b" holding "../c" gives "a/../c", left unnormalised; an absolute target replaces
    // the path. front() is valid because an empty target returned above.
    at = next.front() == '/' ? next : folder_of(at) + next;
  }
  return at;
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
