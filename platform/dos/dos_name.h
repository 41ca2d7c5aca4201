#pragma once
// How typed text becomes a DOS name.  DOS knew upper and lower case only for
// the ASCII letters; every other byte, the PC's accented letters included,
// stays as it is.

#include <optional>
#include <string>
#include <string_view>

#include "platform/text/pc_case.h"

namespace dos {

/// "\\" and "/" both separate folders; a run of them reads as one.
constexpr bool is_separator(char c) { return c == '\\' || c == '/'; }

/// The text without its trailing blanks; leading blanks stay.  A DOS name
/// cannot end in a blank.
std::string_view without_trailing_blanks(std::string_view text);

/// A typed name as the DOS name it stands for: trailing blanks dropped and
/// upper-cased.  A leading blank is kept, so " KEST.CTL" is a name of its own.
std::string typed_name(std::string_view typed);

/// `name` in the folder `folder`: one "\\" between them unless the folder
/// already ends in a separator.  An empty folder is the root of the current
/// drive, "C:" the current folder of drive C, as DOS read them.
std::string name_in_folder(std::string_view folder, std::string_view name);

/// A name from the host's command line, which arrives in UTF-8, as the DOS
/// name whose PC bytes show the same characters ("café" gives "caf\x82"), so
/// that it names the same file a name typed on the PC's keyboard does.  Text
/// that is no UTF-8 at all (a batch file brought from the DOS machine) is
/// taken as the PC bytes it already is.  Nothing when it holds a character
/// the PC's character set lacks.
std::optional<std::string> name_from_host_text(std::string_view text);

/// A DOS name as a message shows it: each byte as its PC glyph, in UTF-8, so
/// that a name with control bytes in it cannot steer a terminal.
std::string shown_name(std::string_view dos_name);

}  // namespace dos
