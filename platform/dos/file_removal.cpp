#include "platform/dos/file_removal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos/dos_file.h"
#include "platform/dos/host_file.h"
#include "platform/process/file_handle.h"

namespace dos {
namespace {

/// The folder of the file, opened, and the file's name in it; the folder
/// is none when the file is not there.
struct RemovalTarget {
  FileHandle folder;
  std::string last_part;
  bool there = false;
};

RemovalTarget removal_target(std::string_view dos_name) {
  const std::string path = host_path(dos_name, false);
  RemovalTarget t;
  t.last_part = last_part_of(path);
  std::string folder = folder_of(path);
  folder = trusted_path(folder.empty() ? "." : folder, FailureKind::write_error, dos_name);
  t.folder.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!t.folder) fail_errno(FailureKind::write_error, dos_name);
  struct stat st;
  if (::fstatat(t.folder.get(), t.last_part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return t;
    fail_errno(FailureKind::write_error, dos_name);
  }
  if (!S_ISLNK(st.st_mode)) {
    refuse_unless_regular(st, FailureKind::write_error, dos_name);
    if ((st.st_mode & 0222) == 0) fail(FailureKind::write_error, dos_name, "the file is read-only");
  }
  if (::faccessat(t.folder.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
    fail_errno(FailureKind::write_error, dos_name);
  }
  t.there = true;
  return t;
}

}  // namespace

bool check_remove(std::string_view dos_name) { return removal_target(dos_name).there; }

bool remove_file(std::string_view dos_name) {
  RemovalTarget t = removal_target(dos_name);
  if (!t.there) return false;
  if (::unlinkat(t.folder.get(), t.last_part.c_str(), 0) != 0) {
    if (errno == ENOENT) return false;  // gone since: what was asked for
    fail_errno(FailureKind::write_error, dos_name);
  }
  return true;
}

}  // namespace dos
