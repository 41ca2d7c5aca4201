#pragma once
// Rescue copies: what a program that must end holds and has not saved, put
// where its user can find it again, never over a file.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/process/failure.h"

/// The host file name of a rescue copy of `dos_name`, before any number: the
/// name's last part in its host UTF-8 form, then ".rescue" ("C:\BBS\SETS.CTL"
/// gives "SETS.CTL.rescue").  A wildcard becomes "_", and a part with no name
/// in it ("", ".", "..") "SET".
std::string rescue_file_name(std::string_view dos_name);

/// Writes `bytes` as a new file under rescue_file_name(dos_name), or with
/// "-2", "-3" ... after it where that name is taken, in the first folder that
/// takes it: the current folder, else the home folder ($HOME), else the
/// temporary folder ($TMPDIR), else /tmp.  The file is created only where no
/// file of its name exists (never replacing one, nor following a link),
/// readable by its owner alone, and flushed to disk (its folder too).  Returns its path
/// (absolute where the folder's is known).  A folder where the writing fails
/// keeps no part of it; when every folder fails, throws write_error naming
/// each path tried with its cause.
std::string keep_rescue_copy(std::string_view dos_name, std::string_view bytes);

/// A rescue copy that follows what it holds: written whole at every change,
/// under one name for its life.  Empty (made false) until first kept.
struct RescueCopy {
  std::string folder;  ///< where it lives, as opened ("." for the current folder)
  std::string name;    ///< its file name there
  std::string shown;   ///< its path as told to the user
  std::string bytes;   ///< what it holds on disk now
  dev_t device = 0;    ///< the file last written, so that no other file
  ino_t inode = 0;     ///< that comes under its name is ever replaced
  /// The version before, under a temporary name beside the copy, which the
  /// next version is written into; empty when none.  Removed by the ending
  /// signals' handlers, and by settle_rescue_copy.
  std::string spare;
  dev_t spare_device = 0;
  ino_t spare_inode = 0;
  std::string failure;  ///< why the latest bytes could not be kept; empty when current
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
/// as at first).  The soft
/// file size limit is first lifted to the hard one.  Never throws: a failure
/// leaves the copy as it was and is noted in `failure`.  Returns whether the
/// copy holds `bytes` now.
bool keep_rescue_current(RescueCopy& copy, std::string_view dos_name, std::string_view bytes);

/// The copy is to stay as it is after the program: its spare goes.
void settle_rescue_copy(RescueCopy& copy);

/// Removes the copy, once what it held is safe elsewhere; `copy` is empty
/// after.  Only the file last written is removed.
void remove_rescue_copy(RescueCopy& copy);

/// Whether `entry` (a file name) is a rescue copy's: "NAME.rescue" or
/// "NAME.rescue-N".
bool is_rescue_file_name(std::string_view entry);
