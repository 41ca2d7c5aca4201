#include "editor/rescue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/dos/host_file.h"
#include "platform/dos/temporary_files.h"
#include "platform/process/ending_signals.h"
#include "platform/process/file_handle.h"
#include "platform/text/cp437.h"

namespace {

/// Numbers tried after the plain name in one folder before it counts as
/// full: far more copies than anyone leaves, few enough to fail quickly.
constexpr int last_number = 999;

/// A folder a copy may go to, opened once.
struct Place {
  std::string path;   ///< as opened: "" for the current folder
  std::string shown;  ///< as told to the user: absolute where known
  FileHandle fd;      ///< the folder; not open when `cause` says why
  int cause = 0;      ///< the errno of the open that failed
};

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string current_folder() {
  char path[PATH_MAX];
  return getcwd(path, sizeof path) != nullptr ? path : ".";
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/// The folders to try, in order, each once (the home folder may be the
/// current one), each opened.
std::vector<Place> places() {
  std::string temporary = environment("TMPDIR");
  if (temporary.empty()) temporary = "/tmp";
  std::vector<Place> all(1);
  all[0].shown = current_folder();
  auto add = [&all](const std::string& path) {
    all.emplace_back();
    all.back().path = all.back().shown = path;
  };
  if (std::string home = environment("HOME"); !home.empty()) add(home);
  add(temporary);
  // A $TMPDIR that is not there (or takes no file) still leaves /tmp.
  if (temporary != "/tmp") add("/tmp");

  std::vector<Place> distinct;
  std::vector<struct stat> seen;
  for (Place& p : all) {
    p.fd.reset(::open(p.path.empty() ? "." : p.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    p.cause = p.fd ? 0 : errno;
    struct stat st {};
    if (p.fd && ::fstat(p.fd.get(), &st) == 0) {
      if (std::any_of(seen.begin(), seen.end(),
                      [&](const struct stat& s) { return same_file(s, st); }))
        continue;
      seen.push_back(st);
    }
    distinct.push_back(std::move(p));
  }
  return distinct;
}

/// The temporary files a run killed by SIGKILL left in a folder the copy
/// is written in go first: the one call of the clean-up here.
void clear_stale_temporaries(const Place& p) {
  remove_stale_temporary_files(p.fd.get(), std::time(nullptr));
}

/// A file size limit set lower than the hard one (`ulimit -S -f`) must not
/// cost the session its copy: the soft limit goes up as far as it may.
void lift_file_size_limit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
}

/// Removes a temporary file of ours from `folder` and from the handlers' slot.
void forget_temporary(int folder, const std::string& temporary) {
  ::unlinkat(folder, temporary.c_str(), 0);
  empty_temporary_file();
}

/// Writes `bytes` as a new temporary file in `folder` (told as `where`),
/// flushed, readable by its owner alone, and held open with a shared lock
/// in `file`; its name goes into `temporary`.  0, or the errno of the step
/// that failed (then no file is left).  Its path is in the ending signals'
/// slot while it has one, so a handler removes it.
int write_temporary(int folder, const std::string& where, const std::string& base,
                    std::string_view bytes, std::string& temporary, FileHandle& file) {
  FileHandle fd = create_temporary_file(folder, "", base, temporary);
  if (!fd) return errno;
  const std::string path = dos::join_path(where, temporary);
  if (path.size() >= PATH_MAX) {
    forget_temporary(folder, temporary);
    return ENAMETOOLONG;
  }
  {
    // The handlers' slot names it by its path: the folder's handle may be
    // another before the file leaves the slot.
    EndingSignalsHeld held;
    fill_temporary_file(path);
  }
  int cause = ::flock(fd.get(), LOCK_SH | LOCK_NB) == 0 ? 0 : errno;
  if (cause == 0) cause = write_all(fd.get(), bytes);
  if (cause == 0 && ::fsync(fd.get()) != 0 && errno != EINVAL) cause = errno;
  if (cause != 0) {
    forget_temporary(folder, temporary);
    return cause;
  }
  file = std::move(fd);
  return 0;
}

/// Whether the file under `name` in `folder` is `file` itself (a regular
/// file), or, when `none_will_do`, no file is there.
bool is_there(int folder, const std::string& name, const FileHandle& file, bool none_will_do) {
  struct stat there {};
  struct stat held {};
  if (::fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0)
    return none_will_do && errno == ENOENT;
  return file && ::fstat(file.get(), &held) == 0 && S_ISREG(there.st_mode) &&
         same_file(there, held);
}

/// Makes `copy` a new file under the first free name in `p`: a whole
/// temporary file, then linked under the name, which fails where any file
/// or link has it, so no file is ever replaced.  Returns whether it was
/// kept; else `failure` tells why.
bool keep_new_in(Place& p, const std::string& name, std::string_view bytes, RescueCopy& copy,
                 std::string& failure) {
  if (!p.fd) {
    failure = dos::join_path(p.shown, name) + ": " + std::strerror(p.cause);
    return false;
  }
  clear_stale_temporaries(p);
  std::string temporary;
  FileHandle file;
  if (int cause = write_temporary(p.fd.get(), p.shown, name, bytes, temporary, file)) {
    failure = dos::join_path(p.shown, name) + ": " + std::strerror(cause);
    return false;
  }
  for (int number = 1; number <= last_number; ++number) {
    std::string entry = number == 1 ? name : name + "-" + std::to_string(number);
    if (::linkat(p.fd.get(), temporary.c_str(), p.fd.get(), entry.c_str(), 0) != 0) {
      if (errno == EEXIST) continue;
      failure = dos::join_path(p.shown, entry) + ": " + std::strerror(errno);
      forget_temporary(p.fd.get(), temporary);
      return false;
    }
    forget_temporary(p.fd.get(), temporary);
    if (int cause = dos::flush_folder(p.fd.get())) {
      ::unlinkat(p.fd.get(), entry.c_str(), 0);  // ours alone: the link made it
      failure = dos::join_path(p.shown, entry) + ": " + std::strerror(cause);
      return false;
    }
    copy.folder = std::move(p.fd);
    copy.where = p.shown;
    copy.name = entry;
    copy.shown = dos::join_path(p.shown, entry);
    copy.file = std::move(file);
    return true;
  }
  forget_temporary(p.fd.get(), temporary);
  failure = dos::join_path(p.shown, name) + ": every name up to -" + std::to_string(last_number) +
            " is taken";
  return false;
}

/// A new copy in the first folder that takes it, but the one `leaving`
/// stands in (when it has one).  Else `failures` names each path tried.
bool keep_new(RescueCopy& copy, std::string_view dos_name, std::string_view bytes,
              const RescueCopy* leaving, std::string& failures) {
  struct stat left {};
  bool skip = leaving != nullptr && ::fstat(leaving->folder.get(), &left) == 0;
  const std::string name = rescue_file_name(dos_name);
  for (Place& p : places()) {
    struct stat st {};
    if (skip && p.fd && ::fstat(p.fd.get(), &st) == 0 && same_file(st, left)) continue;
    std::string failure;
    if (keep_new_in(p, name, bytes, copy, failure)) return true;
    failures += (failures.empty() ? "" : "; ") + failure;
  }
  return false;
}

/// The spare goes: removed, and no longer the handlers' to remove.
void drop_spare(RescueCopy& copy) {
  if (copy.spare.empty()) return;
  // Only the file kept there: one put under its name since is left alone.
  if (is_there(copy.folder.get(), copy.spare, copy.spare_file, false))
    ::unlinkat(copy.folder.get(), copy.spare.c_str(), 0);
  empty_temporary_file();
  copy.spare.clear();
  copy.spare_file.reset();
}

/// Rewrites the spare in place with `bytes`, its data flushed.  0, or the
/// errno of the step that failed (ESTALE: the file under the spare's name
/// is no longer the one kept there).
int rewrite_spare(const RescueCopy& copy, std::string_view bytes) {
  // A second name would be another file changed with it.
  struct stat st {};
  int fd = copy.spare_file.get();
  if (!is_there(copy.folder.get(), copy.spare, copy.spare_file, false) || ::fstat(fd, &st) != 0 ||
      st.st_nlink != 1)
    return ESTALE;
  if (int cause = write_all(fd, bytes, 0)) return cause;
  if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return errno;
  // The blocks are the file's already: its data is all there is to flush
  // (the size goes with it where it changed).
  return ::fdatasync(fd) == 0 || errno == EINVAL ? 0 : errno;
}

/// A later keeping in the copy's folder: the new version, whole and
/// flushed under a temporary name, takes the copy's name in one step.
/// Where the file system can swap two names, the old version takes the
/// temporary name and becomes the spare that the next version is written
/// into: rewriting blocks a file has costs a fraction of a new file's (no
/// allocation, no freeing to commit).  Elsewhere it is renamed over the old
/// one.  Else `failure` tells why.
bool keep_again(RescueCopy& copy, std::string_view bytes, std::string& failure) {
  const int folder = copy.folder.get();
  std::string temporary;
  FileHandle file;
  if (!copy.spare.empty()) {
    if (rewrite_spare(copy, bytes) == 0) {
      temporary = copy.spare;
      file = std::move(copy.spare_file);
      EndingSignalsHeld held;  // a writer in between may have taken the slot
      fill_temporary_file(dos::join_path(copy.where, temporary));
    } else {
      drop_spare(copy);  // half rewritten, or not ours: a new file instead
    }
  }
  if (temporary.empty()) {
    if (int cause = write_temporary(folder, copy.where, copy.name, bytes, temporary, file)) {
      failure = copy.shown + ": " + std::strerror(cause);
      return false;
    }
  }
  copy.spare.clear();
  copy.spare_file.reset();
  int cause =
      ::renameat2(folder, temporary.c_str(), folder, copy.name.c_str(), RENAME_EXCHANGE) == 0
          ? 0
          : errno;
  if (cause == 0) {
    copy.spare = temporary;  // the old version, still in the handlers' slot
    copy.spare_file = std::move(copy.file);
  } else if (cause == EINVAL || cause == ENOSYS || cause == ENOTSUP || cause == ENOENT) {
    // No swapping here (or the copy was taken away): a plain rename.
    cause = ::renameat(folder, temporary.c_str(), folder, copy.name.c_str()) == 0 ? 0 : errno;
    if (cause == 0) empty_temporary_file();
  }
  if (cause != 0) {
    forget_temporary(folder, temporary);
    failure = copy.shown + ": " + std::strerror(cause);
    return false;
  }
  copy.file = std::move(file);
  if (int flushed = dos::flush_folder(folder)) {
    failure = copy.shown + ": " + std::strerror(flushed);
    return false;
  }
  return true;
}

/// Whether the folder the copy stands in is still found at the path told to
/// the user; else why not.
bool folder_still_there(const RescueCopy& copy, std::string& failure) {
  struct stat at {};
  struct stat held {};
  if (::stat(copy.where.c_str(), &at) != 0) {
    failure = copy.where + ": " + std::strerror(errno);
    return false;
  }
  if (::fstat(copy.folder.get(), &held) != 0 || !same_file(at, held) || held.st_nlink == 0) {
    failure = copy.where + ": no longer the folder the copy was kept in";
    return false;
  }
  return true;
}

}  // namespace

std::string rescue_file_name(std::string_view dos_name) {
  std::size_t cut = dos_name.find_last_of("\\/:");
  std::string_view last = cut == std::string_view::npos ? dos_name : dos_name.substr(cut + 1);
  if (last.empty() || last == "." || last == "..") last = "SET";
  std::string name(last);
  // A wildcard has no place in a file's name.
  std::replace(name.begin(), name.end(), '*', '_');
  std::replace(name.begin(), name.end(), '?', '_');
  // The bytes are the PC's; the host file system takes their glyphs in
  // UTF-8, and a control byte shows as its PC symbol, never raw.
  return cp437_to_utf8(name) + ".rescue";
}

std::string keep_rescue_copy(std::string_view dos_name, std::string_view bytes) {
  RescueCopy copy;
  if (!keep_rescue_current(copy, dos_name, bytes)) {
    throw Failure(FailureKind::write_error, copy.failure);
  }
  return copy.shown;
}

bool keep_rescue_current(RescueCopy& copy, std::string_view dos_name, std::string_view bytes) {
  if (copy.made() && copy.failure.empty() && copy.bytes == bytes && rescue_copy_on_disk(copy))
    return true;
  lift_file_size_limit();
  copy.failure.clear();
  copy.moved_from.clear();
  // Another file under the name since (the user took the copy back and
  // something else came there): it stays, and the copy takes a new name.
  if (copy.made() && !is_there(copy.folder.get(), copy.name, copy.file, true)) {
    drop_spare(copy);
    copy = RescueCopy{};
  }
  std::string failures;
  if (!copy.made()) {
    if (!keep_new(copy, dos_name, bytes, nullptr, failures)) {
      copy.failure = failures;
      return false;
    }
    copy.bytes = std::string(bytes);
    return true;
  }
  std::string cause;
  if (folder_still_there(copy, cause) && keep_again(copy, bytes, cause)) {
    copy.bytes = std::string(bytes);
    return true;
  }
  // The copy's folder takes no more: the version goes to the next one that
  // does, and the copy before it goes once the new one is on disk.
  drop_spare(copy);
  RescueCopy moved;
  if (!keep_new(moved, dos_name, bytes, &copy, failures)) {
    copy.failure = cause + (failures.empty() ? "" : "; " + failures);
    return false;
  }
  remove_rescue_copy(copy);
  copy = std::move(moved);
  copy.bytes = std::string(bytes);
  copy.moved_from = cause;
  return true;
}

bool rescue_copy_on_disk(const RescueCopy& copy) {
  std::string failure;
  return copy.made() && is_there(copy.folder.get(), copy.name, copy.file, false) &&
         folder_still_there(copy, failure);
}

void settle_rescue_copy(RescueCopy& copy) { drop_spare(copy); }

void remove_rescue_copy(RescueCopy& copy) {
  drop_spare(copy);
  if (copy.made() && is_there(copy.folder.get(), copy.name, copy.file, false)) {
    ::unlinkat(copy.folder.get(), copy.name.c_str(), 0);
    dos::flush_folder(copy.folder.get());
  }
  copy = RescueCopy{};
}

bool is_rescue_file_name(std::string_view entry) {
  std::size_t at = entry.rfind(".rescue");
  if (at == std::string_view::npos || at == 0) return false;
  std::string_view rest = entry.substr(at + 7);
  if (rest.empty()) return true;
  if (rest.size() < 2 || rest[0] != '-' || rest[1] == '0') return false;
  for (char c : rest.substr(1))
    if (c < '0' || c > '9') return false;
  return true;
}
