#pragma once
// The temporary files of a replace: how they are named, and the clearing of
// those a run killed with SIGKILL (which no handler sees) left behind
// between naming one and renaming it over its file.

#include <ctime>
#include <string>
#include <string_view>

/// A fresh temporary name beside the file `base` in `folder` (a host folder
/// with its trailing "/", or "" for the current one): "." + base + "." +
/// eight letters or digits.
std::string temporary_file_name(const std::string& folder, const std::string& base);

/// Whether `entry` (a name in a folder) has the form temporary_file_name
/// gives: "." + a name + "." + eight letters or digits.
bool is_temporary_file_name(std::string_view entry);

/// How old a temporary file must be before a later run takes it for one left
/// behind: no writer of ours holds one for so long.
inline constexpr int stale_temporary_seconds = 60;

/// Removes from `folder` every regular file with a temporary name, owned by
/// the running user, last changed more than stale_temporary_seconds before
/// `now`.  Nothing else is touched; a folder that cannot be read is left as
/// it is.  Returns how many were removed.
int remove_stale_temporary_files(const std::string& folder, std::time_t now);
