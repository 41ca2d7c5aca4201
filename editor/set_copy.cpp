#include "editor/set_copy.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "editor/editor.h"
#include "platform/dos/input_files.h"
#include "platform/process/ending_signals.h"
#include "platform/text/cp437.h"

namespace {

FileIdentity identity_of(std::string_view dos_name) {
  FileIdentity id;
  try {
    dos::ResolvedName r = dos::resolve_name(dos_name, false);
    if (!r.exists) return id;
    const struct stat& st = r.st;
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = st.st_mtim;
    id.changed = st.st_ctim;
  } catch (const Failure&) {
    // a name that cannot be used has no file; the save will say why
  }
  return id;
}

bool same_version(const FileIdentity& a, const FileIdentity& b) {
  if (a.exists != b.exists) return false;
  return !a.exists ||
         (a.device == b.device && a.inode == b.inode && a.size == b.size &&
          a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
          a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec);
}

std::string whole_file(std::string_view dos_name) {
  auto file = std::make_unique<dos::InputFile>(dos_name);
  std::string bytes;
  for (std::string_view block = file->read_block(); !block.empty(); block = file->read_block())
    bytes += block;
  return bytes;
}

/// A host file name as a message may show it: its characters as their
/// glyphs, never a control byte.
std::string shown_name(const std::string& name) {
  if (std::optional<std::string> bytes = utf8_to_cp437(name)) return cp437_to_utf8(*bytes);
  return cp437_to_utf8(name);
}

/// How the screen's last row begins when a change could not be kept.
const std::string not_kept_notice = "Rescue copy not kept: ";

/// Where the open set is, as the last words tell it: only a copy that is on
/// disk is named, and a change it lacks is owned up to.  Empty when the set
/// has no copy and needs none.
std::string copy_report(const SetCopy& c) {
  const RescueCopy& copy = c.copy;
  if (!copy.made() && copy.failure.empty()) return "";
  if (!rescue_copy_on_disk(copy)) {
    std::string cause = copy.failure.empty() ? copy.shown + ": no longer there" : copy.failure;
    return "the open set could not be kept: " + cause;
  }
  if (!copy.failure.empty())
    return "the open set's last changes could not be kept (" + copy.failure +
           "); the set before them was kept as " + copy.shown;
  return "the open set was kept as " + copy.shown;
}

/// What the handlers of the ending signals write once the terminal is given
/// back (Ctrl-C, and every signal that ends the editor at once).
void tell_handlers(const SetCopy& c) {
  std::string report = copy_report(c);
  // A handler writes it as it stands: folded here, as standard error's
  // lines are.
  static const bool utf8 = locale_is_utf8();
  set_last_line_text(report.empty() ? "" : shown_line("veltran: " + report + "\n", utf8));
}

/// Shows `text` (host UTF-8) on the screen's last row, which no screen
/// draws on, or blanks it for none.
void show_notice(Editor& e, const std::string& text) {
  e.set_copy.notice = text;
  std::string bytes = utf8_to_cp437(text).value_or(text);
  auto& row = e.console.screen.cells[last_row - 1];
  for (std::size_t i = 0; i < row.size(); ++i)
    row[i] =
        i < bytes.size() ? Cell{static_cast<std::uint8_t>(bytes[i]), colour::light_red, 0} : Cell{};
}

/// The last row tells where the copy went when it had to leave its folder,
/// or that a change could not be kept; a later keeping in place clears a
/// failure's line.
void tell_screen(Editor& e) {
  const RescueCopy& copy = e.set_copy.copy;
  if (!copy.failure.empty()) {
    show_notice(e, not_kept_notice + copy.failure);
  } else if (!copy.moved_from.empty()) {
    show_notice(e, "Rescue copy now " + copy.shown + " (" + copy.moved_from + ")");
  } else if (e.set_copy.notice.starts_with(not_kept_notice)) {
    show_notice(e, "");
  }
}

}  // namespace

void follow_open_set(Editor& e) {
  SetCopy& c = e.set_copy;
  settle_rescue_copy(c.copy);  // a copy of a set before stays, should one be left
  c.copy = RescueCopy{};
  if (!c.notice.empty()) show_notice(e, "");  // it told of the set before
  c.following = true;
  c.unchanged = saved_set_bytes(e.echoes);
  c.file_name = e.current_file_name;
  c.file = identity_of(e.current_file_name);
  tell_handlers(c);
}

void keep_copy_current(Editor& e) {
  SetCopy& c = e.set_copy;
  if (!c.following) return;
  std::string bytes = saved_set_bytes(e.echoes);
  if (!c.copy.made() && bytes == c.unchanged) return;
  // A copy taken away since (its folder removed) is written again.
  if (c.copy.made() && c.copy.failure.empty() && bytes == c.copy.bytes &&
      rescue_copy_on_disk(c.copy))
    return;
  keep_rescue_current(c.copy, e.current_file_name, bytes);
  tell_handlers(c);
  tell_screen(e);
}

void keep_copy_at_end(Editor& e) {
  SetCopy& c = e.set_copy;
  if (!c.following) return;
  keep_rescue_current(c.copy, e.current_file_name, saved_set_bytes(e.echoes));
  settle_rescue_copy(c.copy);
  tell_handlers(c);
  e.last_words.push_back(copy_report(c));
}

void keep_other_writers_version(Editor& e) {
  SetCopy& c = e.set_copy;
  // Under another name, c.file describes a different file and comparing with it would mean
  // nothing.
  if (!c.following || !dos::same_file(c.file_name, e.current_file_name)) return;
  FileIdentity now = identity_of(e.current_file_name);
  if (!now.exists || same_version(now, c.file)) return;
  const std::string shown = cp437_to_utf8(e.current_file_name);
  try {
    std::string path = keep_rescue_copy(e.current_file_name, whole_file(e.current_file_name));
    e.last_words.push_back(
        shown + " had been changed on disk by another writer; that version was kept as " + path);
  } catch (const Failure& f) {
    // The Failure ends here as a message, so save_dialog goes on to its save.
    e.last_words.push_back(
        shown +
        " had been changed on disk by another writer; that version could not be kept: " + f.what());
  }
}

void end_copy(Editor& e) {
  SetCopy& c = e.set_copy;
  remove_rescue_copy(c.copy);
  c.following = false;
  if (!c.notice.empty()) show_notice(e, "");
  tell_handlers(c);
}

std::string rescue_copies_here() {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("."), ::closedir);
  if (!dir) return "";
  std::vector<std::string> names;
  while (const dirent* d = ::readdir(dir.get())) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link with a rescue name is left out, as is a
    // folder.
    if (is_rescue_file_name(d->d_name) && ::lstat(d->d_name, &st) == 0 && S_ISREG(st.st_mode))
      names.push_back(d->d_name);
  }
  if (names.empty()) return "";
  // readdir promises no order.
  std::sort(names.begin(), names.end());
  std::string line = "rescue copies here: ";
  for (const std::string& name : names) {
    struct stat st {};
    // Stays empty if the file vanished since the first loop; the name then shows as "NAME ()".
    char when[32] = "";
    if (::lstat(name.c_str(), &st) == 0) {
      struct tm local {};
      localtime_r(&st.st_mtime, &local);
      std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
    }
    // Comparing addresses finds the first element, which works because the loop holds references
    // into the vector.
    if (&name != &names.front()) line += ", ";
    line += shown_name(name) + " (" + when + ")";
  }
  return line;
}
