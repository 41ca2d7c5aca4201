#pragma once
// The temporary files of both programs: the one loop that makes them (a
// replace's new version, the rescue copy's next one), how they are named,
// and the clearing of those a run killed with SIGKILL (which no handler
// sees) left behind between naming one and renaming it over its file.
//
// A temporary name is "." + the file's name + ".~kest~" + eight letters or
// digits + two more that check them: a mark that a user's own dated copy
// or backup (".config.bbs.20261229", ".SETS.CTL.backup01") never carries,
// and that a look-alike carries by chance once in 3,844 even where it has
// the tag.  Where the file system can make a file without a name
// (O_TMPFILE), a replace writes one of those, so that a kill leaves nothing.
//
// The clearing's contract with any program that keeps such a file for
// longer than a moment (the editor's rescue spare): a file held under an
// advisory lock (flock, shared or exclusive) is never removed, however old.

#include <sys/types.h>

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process/ending_signals.h"
#include "platform/process/file_handle.h"

/// A fresh temporary name for the file `base` in `folder` (a host folder
/// with its trailing "/", or "" for the folder it is seen from).
std::string temporary_file_name(const std::string& folder, const std::string& base);

/// Whether `entry` (a name in a folder) carries the mark temporary_file_name
/// gives, its check included.
bool is_temporary_file_name(std::string_view entry);

/// Makes a new file, readable by its owner alone, under a fresh temporary
/// name for `base`, as `folder_path` (a prefix for temporary_file_name: ""
/// or a host folder with its "/") seen from the handle `folder`.  Its name
/// goes into `name` and into the ending signals' slot (seen from `folder`,
/// which must stay open while it is there), so that a handler removes it.
/// None, with errno, when no file can be made (ENAMETOOLONG for a name
/// too long).  Never follows a link, never opens a file that was there.
FileHandle create_temporary_file(int folder, const std::string& folder_path,
                                 const std::string& base, std::string& name);

/// A new file without a name in the folder `folder`, readable by its owner
/// alone, which no kill can leave behind.  None, with errno, where the file
/// system cannot make one.
FileHandle open_unnamed_file(int folder);

/// Gives the unnamed file `fd` a fresh temporary name for `base` in
/// `folder` (through /proc, or AT_EMPTY_PATH where the process may), put
/// into `name` and the ending signals' slot.  False, with errno, when it
/// cannot be named.  The ending signals are held from the naming on, in
/// `held`, until the caller has renamed or removed the file and resets it:
/// no handler can run while the name stands, so none is put in for it.
bool name_unnamed_file(int fd, int folder, const std::string& base, std::string& name,
                       std::optional<EndingSignalsHeld>& held);

/// How old a temporary file must be before a later run takes it for one left
/// behind: no writer of ours holds one for so long without a lock.
inline constexpr int stale_temporary_seconds = 60;

/// Removes from the folder `folder` (a handle of any kind) every file that
/// carries the temporary mark, is a regular file owned by the running
/// user, was last changed more than stale_temporary_seconds before `now`,
/// and is held under no lock (flock LOCK_EX|LOCK_NB succeeds).  Nothing
/// else is touched; a folder that cannot be read is left as it is.  One
/// read of the folder.  Returns how many were removed.
int remove_stale_temporary_files(int folder, std::time_t now);
/// The same for a host folder given by name ("" for the current one).
int remove_stale_temporary_files(const std::string& folder, std::time_t now);
