#pragma once
// Removing a file that another program keeps beside one of ours and would
// misread once ours changed (GoldED+'s index of an origin file): the name
// itself goes, a regular file or a link (never what a link leads to), and
// the folders on the way are followed only through trusted links, as every
// file of ours is.

#include <string_view>

namespace dos {

/// Removes the file `dos_name` when it is there; true when one was removed,
/// false when there was none.  write_error for a folder, a pipe or a device
/// of that name, a read-only file (no write bit, as DOS kept it), a folder
/// that does not let it go, or an untrusted link on the way; unusable_name
/// for a name that cannot be used.
bool remove_file(std::string_view dos_name);

/// Every step of remove_file short of the removal: throws what it would
/// meet; true when there is a file to remove.  Changes nothing.
bool check_remove(std::string_view dos_name);

}  // namespace dos
