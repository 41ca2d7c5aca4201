#include "editor/rescue.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

struct Place {
  std::string folder;  ///< as opened: "." for the current folder
  std::string shown;   ///< as told to the user: absolute where known
};

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string current_folder() {
  char path[PATH_MAX];
  return getcwd(path, sizeof path) != nullptr ? path : ".";
}

/// The folders to try, each once: the home folder may be the current one.
std::vector<Place> places() {
  std::string temporary = environment("TMPDIR");
  if (temporary.empty()) temporary = "/tmp";
  std::vector<Place> all = {{".", current_folder()}};
  if (std::string home = environment("HOME"); !home.empty()) all.push_back({home, home});
  all.push_back({temporary, temporary});
  // A $TMPDIR that is not there (or takes no file) still leaves /tmp.
  if (temporary != "/tmp") all.push_back({"/tmp", "/tmp"});

  std::vector<Place> distinct;
  std::vector<struct stat> seen;
  for (const Place& p : all) {
    struct stat st {};
    bool known = ::stat(p.folder.c_str(), &st) == 0;
    bool again = false;
    for (const struct stat& s : seen)
      again = again || (known && s.st_dev == st.st_dev && s.st_ino == st.st_ino);
    if (again) continue;
    if (known) seen.push_back(st);
    distinct.push_back(p);
  }
  return distinct;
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

/// Flushes a folder, so that a new name or a rename in it is on disk.
int flush_folder(const std::string& folder) { return dos::flush_folder(AT_FDCWD, folder.c_str()); }

void forget_temporary(const std::string& temporary) {
  ::unlink(temporary.c_str());
  empty_temporary_file();
}

/// Writes `bytes` as a new temporary file in `folder`, flushed, readable by
/// its owner alone; its path goes into `temporary`, its identity into `st`.
/// 0, or the errno of the step that failed (then no file is left).  Its name
/// is in the ending signals' slot while it has one, so a handler removes it.
int write_temporary(const std::string& folder, const std::string& name, std::string_view bytes,
                    std::string& temporary, struct stat& st) {
  FileHandle fd = create_temporary_file(AT_FDCWD, dos::join_path(folder, ""), name, temporary);
  if (!fd) return errno;
  int cause = write_all(fd.get(), bytes);
  if (cause == 0 && ::fsync(fd.get()) != 0 && errno != EINVAL) cause = errno;
  if (cause == 0 && ::fstat(fd.get(), &st) != 0) cause = errno;
  if (int closed = fd.close(); cause == 0) cause = closed;
  if (cause != 0) forget_temporary(temporary);
  return cause;
}

/// Makes the copy a new file under the first free name in `p`: a whole
/// temporary file, then linked under the name, which fails where any file
/// or link has it, so no file is ever replaced.  Returns whether it was
/// kept; else `failure` tells why.
bool keep_new_in(const Place& p, const std::string& name, std::string_view bytes, RescueCopy& copy,
                 std::string& failure) {
  std::string temporary;
  struct stat st {};
  if (int cause = write_temporary(p.folder, name, bytes, temporary, st)) {
    failure = dos::join_path(p.shown, name) + ": " + std::strerror(cause);
    return false;
  }
  for (int number = 1; number <= last_number; ++number) {
    std::string file = number == 1 ? name : name + "-" + std::to_string(number);
    std::string path = dos::join_path(p.folder, file);
    if (::link(temporary.c_str(), path.c_str()) != 0) {
      if (errno == EEXIST) continue;
      failure = dos::join_path(p.shown, file) + ": " + std::strerror(errno);
      forget_temporary(temporary);
      return false;
    }
    forget_temporary(temporary);
    if (int cause = flush_folder(p.folder)) {
      ::unlink(path.c_str());  // ours alone: the link made it
      failure = dos::join_path(p.shown, file) + ": " + std::strerror(cause);
      return false;
    }
    copy.folder = p.folder;
    copy.name = file;
    copy.shown = dos::join_path(p.shown, file);
    copy.device = st.st_dev;
    copy.inode = st.st_ino;
    return true;
  }
  forget_temporary(temporary);
  failure = dos::join_path(p.shown, name) + ": every name up to -" + std::to_string(last_number) +
            " is taken";
  return false;
}

/// The first keeping of a copy: a new file in the first folder that takes it.
bool keep_new(RescueCopy& copy, std::string_view dos_name, std::string_view bytes) {
  const std::string name = rescue_file_name(dos_name);
  std::string failures;
  for (const Place& p : places()) {
    std::string failure;
    if (keep_new_in(p, name, bytes, copy, failure)) return true;
    failures += (failures.empty() ? "" : "; ") + failure;
  }
  copy.failure = failures;
  return false;
}

/// Whether the file under the copy's name is the one last written, or
/// none is there: only then may a rename replace it.
bool name_still_ours(const RescueCopy& copy) {
  struct stat st {};
  std::string path = dos::join_path(copy.folder, copy.name);
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode) && st.st_dev == copy.device && st.st_ino == copy.inode;
}

/// The spare goes: removed, and no longer the handlers' to remove.
void drop_spare(RescueCopy& copy) {
  if (copy.spare.empty()) return;
  struct stat st {};
  // Only the file kept there: one put under its name since is left alone.
  if (::lstat(copy.spare.c_str(), &st) == 0 && st.st_dev == copy.spare_device &&
      st.st_ino == copy.spare_inode)
    ::unlink(copy.spare.c_str());
  empty_temporary_file();
  copy.spare.clear();
}

/// Rewrites the spare in place with `bytes`, its data flushed; its identity
/// into `st`.  0, or the errno of the step that failed (ESTALE: the file
/// under the spare's name is no longer the one kept there).
int rewrite_spare(const RescueCopy& copy, std::string_view bytes, struct stat& st) {
  FileHandle fd(::open(copy.spare.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return errno;
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_dev != copy.spare_device ||
      st.st_ino != copy.spare_inode)
    return ESTALE;
  if (int cause = write_all(fd.get(), bytes, 0)) return cause;
  if (::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0) return errno;
  // The blocks are the file's already: its data is all there is to flush
  // (the size goes with it where it changed).
  if (::fdatasync(fd.get()) != 0 && errno != EINVAL) return errno;
  return fd.close();
}

/// A later keeping: the new version, whole and flushed under a temporary
/// name, takes the copy's name in one step.  Where the file system can
/// swap two names, the old version takes the temporary name and becomes
/// the spare that the next version is written into: rewriting blocks a file
/// has costs a fraction of a new file's (no allocation, no freeing to
/// commit).  Elsewhere it is renamed over the old one.
bool keep_again(RescueCopy& copy, std::string_view bytes) {
  const std::string path = dos::join_path(copy.folder, copy.name);
  std::string temporary;
  struct stat st {};
  if (!copy.spare.empty()) {
    if (rewrite_spare(copy, bytes, st) == 0) {
      temporary = copy.spare;
      EndingSignalsHeld held;  // a writer in between may have taken the slot
      fill_temporary_file(temporary);
    } else {
      drop_spare(copy);  // half rewritten, or not ours: a new file instead
    }
  }
  if (temporary.empty()) {
    if (int cause = write_temporary(copy.folder, copy.name, bytes, temporary, st)) {
      copy.failure = copy.shown + ": " + std::strerror(cause);
      return false;
    }
  }
  copy.spare.clear();
  int cause = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0
                  ? 0
                  : errno;
  if (cause == 0) {
    copy.spare = temporary;  // the old version, still in the handlers' slot
    copy.spare_device = copy.device;
    copy.spare_inode = copy.inode;
  } else if (cause == EINVAL || cause == ENOSYS || cause == ENOTSUP || cause == ENOENT) {
    // No swapping here (or the copy was taken away): a plain rename.
    cause = ::rename(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
    if (cause == 0) empty_temporary_file();
  }
  if (cause != 0) {
    forget_temporary(temporary);
    copy.failure = copy.shown + ": " + std::strerror(cause);
    return false;
  }
  copy.device = st.st_dev;
  copy.inode = st.st_ino;
  if (int flushed = flush_folder(copy.folder)) {
    copy.failure = copy.shown + ": " + std::strerror(flushed);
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
  if (copy.made() && copy.failure.empty() && copy.bytes == bytes) return true;
  lift_file_size_limit();
  copy.failure.clear();
  // Another file under the name since (the user took the copy back and
  // something else came there): it stays, and the copy takes a new name.
  if (copy.made() && !name_still_ours(copy)) {
    drop_spare(copy);
    copy = RescueCopy{};
  }
  bool kept = copy.made() ? keep_again(copy, bytes) : keep_new(copy, dos_name, bytes);
  if (kept) copy.bytes = std::string(bytes);
  return kept;
}

void settle_rescue_copy(RescueCopy& copy) { drop_spare(copy); }

void remove_rescue_copy(RescueCopy& copy) {
  drop_spare(copy);
  if (copy.made() && name_still_ours(copy)) {
    ::unlink(dos::join_path(copy.folder, copy.name).c_str());
    flush_folder(copy.folder);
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
