#include "platform/files/rescue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/files/cp437.h"
#include "platform/files/file_handle.h"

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

std::string in_folder(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

/// Writes the copy under the first free name in `p`; returns its shown path,
/// or empty with `failure` telling why.
std::string keep_in(const Place& p, const std::string& name, std::string_view bytes,
                    std::string& failure) {
  for (int number = 1; number <= last_number; ++number) {
    std::string file = number == 1 ? name : name + "-" + std::to_string(number);
    std::string path = in_folder(p.folder, file);
    std::string shown = in_folder(p.shown, file);
    // O_EXCL: a file, or a link, already under the name is never touched.
    FileHandle fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd && errno == EEXIST) continue;
    if (!fd) {
      failure = shown + ": " + std::strerror(errno);
      return {};
    }
    int cause = write_all(fd.get(), bytes);
    if (cause == 0 && ::fsync(fd.get()) != 0 && errno != EINVAL) cause = errno;
    if (int closed = fd.close(); cause == 0) cause = closed;
    if (cause == 0) return shown;
    ::unlink(path.c_str());  // ours alone: O_EXCL made it
    failure = shown + ": " + std::strerror(cause);
    return {};
  }
  failure =
      in_folder(p.shown, name) + ": every name up to -" + std::to_string(last_number) + " is taken";
  return {};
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
  const std::string name = rescue_file_name(dos_name);
  std::string failures;
  for (const Place& p : places()) {
    std::string failure;
    std::string path = keep_in(p, name, bytes, failure);
    if (!path.empty()) return path;
    failures += (failures.empty() ? "" : "; ") + failure;
  }
  throw Failure(FailureKind::write_error, failures);
}
