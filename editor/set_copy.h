#pragma once
// The open set's rescue copy, which follows every change the set takes: the
// whole set, as a save would write it, made durable before the next key is
// read, so that not even SIGKILL or a power cut loses a confirmed change.
// And the set's file as the session last knew it, so that a save over the
// work of another writer keeps that work first.

#include <sys/types.h>

#include <ctime>
#include <string>

#include "editor/rescue.h"

struct Editor;  // editor/editor.h

/// What identifies one version of a file: a new version written by any
/// program (by a rename, or in place) differs in one of these.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};  ///< st_mtim
  /// st_ctim: the kernel sets it at every change of the file and no program
  /// can set it back, so a writer that keeps size and mtime (touch -r, a
  /// restore) is still seen.
  timespec changed{};
};

struct SetCopy {
  bool following = false;  ///< a set is open: from N or E until a save or drop
  /// The set's bytes when it was opened: as long as it holds them, the set
  /// is on disk already (or empty), and needs no copy.
  std::string unchanged;
  RescueCopy copy;
  std::string file_name;  ///< the DOS name the set was loaded from or last saved to
  FileIdentity file;      ///< that file as it was then
  std::string notice;     ///< what the screen's last row tells of the copy; empty: nothing
};

/// The screen row that tells where the rescue copy went (1-based): the
/// terminal's last, which no screen draws on.
inline constexpr int last_row = 24;

/// A set has just been opened (N) or loaded (E) as the current file: the
/// copy follows it from now on, and the file's version is noted.
void follow_open_set(Editor& e);

/// Brings the copy up to date with the open set, when it follows one and the
/// set's bytes differ from the copy's (a first copy only once the set
/// differs from what it was when opened): run before every key is read.
/// A failure leaves the earlier copy whole and the session going; it is told
/// at the end.
void keep_copy_current(Editor& e);

/// The editor ends otherwise than by a save or drop: the copy is made
/// current, made even for an unchanged set, and standard error's last words
/// name it, or tell why the set could not be kept.
void keep_copy_at_end(Editor& e);

/// Before a save: where the file on disk is no longer the version the
/// session loaded or last saved (another session, an --import), that
/// version is kept as a rescue copy first, and the last words name it.
void keep_other_writers_version(Editor& e);

/// The set was saved (durably) or dropped at the save dialog: the copy is
/// removed and follows nothing any more.
void end_copy(Editor& e);

/// The line for standard error when rescue copies of sets lie in the
/// current folder: "rescue copies here: NAME (YYYY-MM-DD HH:MM), ...", by
/// name; empty when there are none.
std::string rescue_copies_here();
