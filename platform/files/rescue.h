#pragma once
// Rescue copies: what a program that must end holds and has not saved, put
// where its user can find it again, never over a file.

#include <string>
#include <string_view>

#include "platform/files/failure.h"

/// The host file name of a rescue copy of `dos_name`, before any number: the
/// name's last part in its host UTF-8 form, then ".rescue" ("C:\BBS\SETS.CTL"
/// gives "SETS.CTL.rescue").  A wildcard becomes "_", and a part with no name
/// in it ("", ".", "..") "SET".
std::string rescue_file_name(std::string_view dos_name);

/// Writes `bytes` as a new file under rescue_file_name(dos_name), or with
/// "-2", "-3" ... after it where that name is taken, in the first folder that
/// takes it: the current folder, else the home folder ($HOME), else the
/// temporary folder ($TMPDIR, else /tmp).  The file is created only where no
/// file of its name exists (never replacing one, nor following a link),
/// readable by its owner alone, and flushed to disk.  Returns its path
/// (absolute where the folder's is known).  A folder where the writing fails
/// keeps no part of it; when every folder fails, throws write_error naming
/// each path tried with its cause.
std::string keep_rescue_copy(std::string_view dos_name, std::string_view bytes);
