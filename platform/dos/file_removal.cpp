#include "platform/dos/file_removal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos/host_file.h"
#include "platform/dos/name_lookup.h"

namespace dos {
namespace {

/// The folder of the file, found once, and the file's name in it.
struct RemovalTarget {
  ResolvedName name;
  bool there = false;
};

RemovalTarget removal_target(std::string_view dos_name) {
  NameRules rules;
  rules.refusal = FailureKind::write_error;
  rules.follow_last_link = false;  // the link itself goes, never what it leads to
  RemovalTarget t{resolve_name(dos_name, false, rules)};
  if (!t.name.exists) return t;
  const struct stat& st = t.name.st;
  if (!S_ISLNK(st.st_mode)) {
    refuse_unless_regular(st, FailureKind::write_error, dos_name);
    if ((st.st_mode & 0222) == 0) fail(FailureKind::write_error, dos_name, "the file is read-only");
  }
  if (::faccessat(t.name.folder(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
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
  if (::unlinkat(t.name.folder(), t.name.last.c_str(), 0) != 0) {
    if (errno == ENOENT) return false;  // gone since: what was asked for
    fail_errno(FailureKind::write_error, dos_name);
  }
  return true;
}

}  // namespace dos
