#include "platform/dos/name_lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/dos/dos_name.h"
#include "platform/dos/host_file.h"
#include "platform/text/cp437.h"

namespace dos {

int ResolvedName::folder() const { return folder_handle ? folder_handle.get() : AT_FDCWD; }

namespace {

// ---------------------------------------------------------------------------
// Matching a part in a folder

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

/// True when the entry is there in `folder`, a dangling link included.
bool entry_exists(int folder, const std::string& entry) {
  struct stat st;
  return ::fstatat(folder, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

/// The entry of `folder` that the DOS name part `part` names, given its
/// host form `host`: an exact match, else the first (in byte order, so the
/// choice is stable) that differs only in ASCII case.  DOS names cannot end
/// in blanks, so "SET1 " finds SET1 when no entry with the blank exists.
/// Only when no entry has the host form, one that holds the part's raw
/// bytes and is no UTF-8 (an older version's name) is taken.  Empty when
/// nothing matches.  The caller has looked for the exact form itself; the
/// folder is read only when the trimmed form is not there either.
std::string find_other_entry(int folder, std::string_view part, const std::string& host) {
  std::string_view trimmed = without_trailing_blanks(host);
  if (trimmed.empty()) return {};
  if (trimmed.size() != host.size() && entry_exists(folder, std::string(trimmed))) {
    return std::string(trimmed);
  }
  if (trimmed.size() == host.size()) {
    // The upper-case form, which the programs give every name they make:
    // of all the forms that differ only in case it is the first in byte
    // order, so finding it settles the choice without reading the folder.
    std::string upper = host;
    for (char& c : upper) c = ascii_upper(c);
    if (upper != host && entry_exists(folder, upper)) return upper;
  }
  const bool raw_differs = part != host;
  std::string_view raw_trimmed = without_trailing_blanks(part);

  // Reading a folder needs a handle opened for reading, not a path handle.
  int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return {};
  }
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

// ---------------------------------------------------------------------------
// The walk

/// A part still to be walked: a part of the DOS name (matched regardless of
/// case) or of a link's target (a host name, taken as it stands).
struct Part {
  std::string text;
  bool dos = false;
  std::size_t shown_end = 0;  ///< how much of the DOS name to show for a folder it leads to
};

void refuse_unusable_characters(std::string_view dos_name, bool must_exist) {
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
}

FileHandle open_folder(int at, const char* path) {
  return FileHandle(::openat(at, path, O_PATH | O_DIRECTORY | O_CLOEXEC));
}

/// The folder a DOS name starts from (none: the current folder), and the
/// rest of the name.  A drive's folder is the operator's setting, taken as
/// it stands.
FileHandle starting_folder(std::string_view dos_name, std::string_view& rest) {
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
    FileHandle folder = open_folder(AT_FDCWD, mapped);
    if (!folder) {
      fail(FailureKind::unusable_name, dos_name,
           "drive " + drive + " stands for a folder that does not exist (see " + variable + ")");
    }
    rest.remove_prefix(2);
    return folder;
  }
  if (!rest.empty() && is_separator(rest.front())) {
    FileHandle root = open_folder(AT_FDCWD, "/");
    if (!root) fail_errno(FailureKind::unusable_name, dos_name);  // never the current one instead
    return root;
  }
  return FileHandle();
}

/// The parts of a name between its separators; a run of separators reads as
/// one, so no part is empty.
std::deque<Part> dos_parts(std::string_view dos_name, std::string_view rest) {
  std::deque<Part> parts;
  std::size_t start = 0;
  while (start < rest.size()) {
    if (is_separator(rest[start])) {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end < rest.size() && !is_separator(rest[end])) ++end;
    std::string_view part = rest.substr(start, end - start);
    parts.push_back(Part{std::string(part), true,
                         static_cast<std::size_t>(part.data() + part.size() - dos_name.data())});
    start = end;
  }
  return parts;
}

/// The parts of a link's target, in front of what is still to be walked.
void insert_target(std::deque<Part>& pending, const std::string& target, std::size_t shown_end) {
  std::deque<Part> inner;
  std::size_t start = 0;
  while (start <= target.size()) {
    std::size_t end = target.find('/', start);
    if (end == std::string::npos) end = target.size();
    if (end > start) inner.push_back(Part{target.substr(start, end - start), false, shown_end});
    start = end + 1;
  }
  pending.insert(pending.begin(), inner.begin(), inner.end());
}

/// As many links as the kernel follows in one lookup.
constexpr int most_links = 40;

/// One resolution in progress: the folder reached so far (in `r`) and the
/// parts still to walk from it.
struct Walk {
  std::string_view dos_name;
  const NameRules& rules;
  bool must_exist;
  ResolvedName r;
  std::deque<Part> pending;
  int links = 0;
  bool named_file = true;  ///< no link has brought in parts of its own yet
  bool dangling = false;   ///< ended at a link that leads nowhere (dangling_link_is_missing)

  [[noreturn]] void fail_folder(const Part& p, bool missing) {
    std::string folder = shown_name(dos_name.substr(0, p.shown_end));
    if (missing)
      fail(FailureKind::unusable_name, dos_name, "the folder " + folder + " does not exist");
    fail(FailureKind::unusable_name, dos_name, folder + " is not a folder");
  }

  void count_link() {
    if (++links > most_links) {
      errno = ELOOP;
      fail_errno(rules.refusal, dos_name);
    }
  }

  /// Follows the link `entry` of the current folder, read and judged on its
  /// own handle: its target's parts come next.  False when it is no link
  /// any more (changed since the look): the part is looked at again.
  bool follow_link(const std::string& entry, const Part& p, bool last) {
    count_link();
    FileHandle link(::openat(r.folder(), entry.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!link || ::fstat(link.get(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    char target[PATH_MAX];
    ssize_t n = ::readlinkat(link.get(), "", target, sizeof target - 1);
    if (n <= 0) fail_errno(rules.refusal, dos_name);
    std::string text(target, static_cast<std::size_t>(n));
    struct stat target_st;
    if (last && rules.dangling_link_is_missing &&
        ::fstatat(r.folder(), text.c_str(), &target_st, 0) != 0 && errno == ENOENT) {
      r.through_link = true;
      r.last = entry;
      pending.clear();
      dangling = true;
      return true;
    }
    refuse_untrusted_link(r.folder(), st, text, named_file && last, rules.refusal, dos_name);
    named_file = false;
    if (last) r.through_link = true;
    if (text.front() == '/') {
      r.folder_handle = open_folder(AT_FDCWD, "/");
      if (!r.folder_handle) fail_errno(rules.refusal, dos_name);  // never the current one instead
    }
    insert_target(pending, text, p.shown_end);
    return true;
  }

  /// Walks one part; false when the walk has ended at the last part.
  bool step(bool folder_named) {
    Part p = std::move(pending.front());
    pending.pop_front();
    const bool last = pending.empty() && !folder_named;
    if (p.text == ".") return true;
    // The exact form first: the common case costs this one look.
    std::string entry = p.dos && p.text != ".." ? cp437_to_utf8(p.text) : p.text;
    struct stat st;
    int looked = ::fstatat(r.folder(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW);
    if (looked != 0 && errno == ENOENT && p.dos && p.text != "..") {
      std::string other = find_other_entry(r.folder(), p.text, entry);
      if (!other.empty()) {
        entry = other;
        looked = ::fstatat(r.folder(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW);
      } else {
        errno = ENOENT;
      }
    }
    if (looked != 0) {
      if (errno != ENOENT) fail_errno(rules.refusal, dos_name);
      // A link's target with no folder on the way: the step after it would
      // fail so, naming why.
      if (!last && !p.dos)
        fail_errno(must_exist ? FailureKind::not_found : rules.refusal, dos_name);
      if (!last) fail_folder(p, true);
      r.last = entry;
      return false;
    }
    if (S_ISLNK(st.st_mode) && (!last || rules.follow_last_link)) {
      if (!follow_link(entry, p, last)) pending.push_front(std::move(p));
      return true;
    }
    if (last) {
      r.last = entry;
      r.exists = true;
      r.st = st;
      return false;
    }
    if (!S_ISDIR(st.st_mode)) fail_folder(p, false);
    FileHandle next(
        ::openat(r.folder(), entry.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) {
      // Made a link or something else since the look: looked at again.
      if (errno != ENOTDIR && errno != ELOOP && errno != ENOENT)
        fail_errno(rules.refusal, dos_name);
      pending.push_front(std::move(p));
      count_link();
      return true;
    }
    r.folder_handle = std::move(next);
    return true;
  }
};

ResolvedName walk(std::string_view dos_name, bool must_exist, const NameRules& rules) {
  refuse_unusable_characters(dos_name, must_exist);
  std::string_view rest;
  Walk w{dos_name, rules, must_exist, {}, {}};
  w.r.folder_handle = starting_folder(dos_name, rest);
  w.pending = dos_parts(dos_name, rest);
  // A name that ends in a separator names a folder, as "X:" and "\" do, and
  // a last part "." or "..": every part is one.
  const bool folder_named = w.pending.empty() || is_separator(rest.back()) ||
                            w.pending.back().text == "." || w.pending.back().text == "..";
  while (!w.pending.empty() && w.step(folder_named)) {
  }
  ResolvedName& r = w.r;
  if (w.dangling) return std::move(w.r);
  if (folder_named) {
    r.last = ".";
    r.exists = ::fstatat(r.folder(), ".", &r.st, 0) == 0;
  }
  if (!r.exists && must_exist) {
    errno = ENOENT;
    fail_errno(FailureKind::not_found, dos_name);
  }
  return std::move(w.r);
}

/// The owner rule for a name found in a file: see NameRules::named_by.
void refuse_foreign_named(const ResolvedName& r, const NameRules& rules,
                          std::string_view dos_name) {
  const NamingFile& naming = rules.named_by;
  if (naming.owner == no_owner || naming.owner == 0 || ::geteuid() != 0) return;
  struct stat st = r.st;
  const char* what = S_ISDIR(st.st_mode) ? "a folder" : "a file";
  struct stat folder;
  if (::fstatat(r.folder(), ".", &folder, 0) != 0) fail_errno(rules.refusal, dos_name);
  const bool beside_naming_file =
      folder.st_dev == naming.folder_device && folder.st_ino == naming.folder_inode;
  if (r.exists) {
    if (st.st_uid == naming.owner || (st.st_uid == 0 && beside_naming_file)) return;
  } else {
    if (folder.st_uid == naming.owner || beside_naming_file) return;
    st = folder;
    what = "a file not there yet in a folder";
  }
  fail(rules.refusal, dos_name,
       "named in a file owned by " + user_text(naming.owner) + ", it leads to " + what +
           " owned by " + user_text(st.st_uid) + ": not followed");
}

}  // namespace

ResolvedName resolve_name(std::string_view dos_name, bool must_exist, const NameRules& rules) {
  ResolvedName r = walk(dos_name, must_exist, rules);
  // A link that leads nowhere is neither read nor made: nothing to judge.
  if (r.exists || !r.through_link) refuse_foreign_named(r, rules, dos_name);
  return r;
}

void refuse_non_file(std::string_view dos_name) {
  ResolvedName r = resolve_name(dos_name, false, {FailureKind::write_error, {}, false});
  if (r.exists) refuse_unless_regular(r.st, FailureKind::unusable_name, dos_name);
}

namespace {

/// Where a name leads: the file itself when it exists, else the folder it
/// would be made in and the name it would take there.
struct Whereabouts {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string last_part;  ///< only for a file that does not exist yet
};

bool whereabouts(std::string_view dos_name, Whereabouts& w) {
  ResolvedName r = resolve_name(dos_name, false);
  struct stat st = r.st;
  w.exists = r.exists;
  if (!r.exists) {
    if (::fstatat(r.folder(), ".", &st, 0) != 0) return false;
    w.last_part = r.last;
  }
  w.device = st.st_dev;
  w.inode = st.st_ino;
  return true;
}

}  // namespace

bool same_file(std::string_view a, std::string_view b) {
  Whereabouts x, y;
  try {
    if (!whereabouts(a, x) || !whereabouts(b, y)) return false;
  } catch (const Failure&) {
    return false;
  }
  if (x.exists != y.exists) return false;
  if (x.device != y.device || x.inode != y.inode) return false;
  return x.exists || same_ignoring_case(x.last_part, y.last_part);
}

}  // namespace dos
