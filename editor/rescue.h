#pragma once
// Rescue copies: what a program that must end holds and has not saved, put
// where its user can find it again, never over a file.

#include <string>
#include <string_view>

#include "platform/process/failure.h"
#include "platform/process/file_handle.h"

/// The host file name of a rescue copy of `dos_name`, before any number: the
/// name's last part in its host UTF-8 form, then ".rescue" ("C:\BBS\SETS.CTL"
/// gives "SETS.CTL.rescue").  A wildcard becomes "_", and a part with no name
/// in it ("", ".", "..") "SET".
std::string rescue_file_name(std::string_view dos_name);

/// Writes `bytes` as a new file under rescue_file_name(dos_name), or with
/// "-2", "-3" ... after it where that name is taken, in the first folder that
/// takes it: the current folder, else the home folder ($HOME), else the
/// temporary folder ($TMPDIR), else /tmp.  Each folder is opened once and
/// every step works in what was opened; the stale temporary files there are
/// cleared first.  The file is created only where no file of its name
/// exists (never replacing one, nor following a link), readable by its
/// owner alone, and flushed to disk (its folder too).  Returns its path
/// (absolute where the folder's is known).  A folder where the writing fails
/// keeps no part of it; when every folder fails, throws write_error naming
/// each path tried with its cause.
std::string keep_rescue_copy(std::string_view dos_name, std::string_view bytes);

/// A rescue copy that follows what it holds: written whole at every change,
/// under one name for its life in one folder, or a new name in the next
/// folder where its own takes no more.  Empty (made false) until first kept.
/// Every step works on the folder it opened, never on its path again.
struct RescueCopy {
  FileHandle folder;  ///< the folder it stands in, opened once
  std::string where;  ///< that folder's path as told to the user
  std::string name;   ///< its file name there
  std::string shown;  ///< its path as told to the user
  std::string bytes;  ///< what it holds on disk now
  FileHandle file;    ///< the file last written under its name, held open
  /// The version before, under a temporary name beside the copy, which the
  /// next version is written into; empty when none.  Held open with a
  /// shared lock, so that a stale-temporary clean-up (which takes only what
  /// it can lock alone) never removes the spare of a running editor; its
  /// path is in the ending signals' slot, whose handlers remove it.
  std::string spare;
  FileHandle spare_file;
  std::string failure;  ///< why the latest bytes could not be kept; empty when current
  /// Set when the latest keeping had to leave the folder the copy stood
  /// in: why that folder took no more.  Cleared by the next keeping.
  std::string moved_from;
  bool made() const { return !name.empty(); }
};

/// Makes `bytes` what `copy` holds, durable (the file and its folder flushed)
/// before it returns.  The first keeping makes a new file as keep_rescue_copy
/// does (named after `dos_name`, a whole file linked under a free name);
/// later ones write the new version under a temporary name in the copy's
/// folder (into the spare where there is one), flush it, and swap it with the
/// copy in one step (renamed over it where the file system cannot swap), so
/// that the copy is a whole version at every moment; only while the file
/// under its name is still the one last written (else a new name is taken,
/// as at first).  Where the copy's folder takes no new version (full,
/// removed, read-only, no longer at its path), the version becomes a new
/// copy in the first other folder that takes it, in keep_rescue_copy's
/// order; once that is durable the copy before it is removed and
/// `moved_from` says why it left.  The soft file size limit is first lifted
/// to the hard one.  Never throws: a failure leaves the copy as it was and
/// is noted in `failure`.  Returns whether the copy holds `bytes` now.
bool keep_rescue_current(RescueCopy& copy, std::string_view dos_name, std::string_view bytes);

/// Whether the copy is on disk as told: the file last written still under
/// its name, in a folder still found at the path told to the user.
bool rescue_copy_on_disk(const RescueCopy& copy);

/// The copy is to stay as it is after the program: its spare goes.
void settle_rescue_copy(RescueCopy& copy);

/// Removes the copy, once what it held is safe elsewhere; `copy` is empty
/// after.  Only the file last written is removed.
void remove_rescue_copy(RescueCopy& copy);

/// Whether `entry` (a file name) is a rescue copy's: "NAME.rescue" or
/// "NAME.rescue-N".
bool is_rescue_file_name(std::string_view entry);
