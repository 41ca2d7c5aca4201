#pragma once
// The files of a BBS folder as the tests make them, byte for byte and
// without the code under test: KEST.CTL and config.bbs.

#include <string>
#include <string_view>
#include <vector>

/// A KEST.CTL: the BBS name, then the config file name, each ended by CR LF.
std::string settings(std::string_view bbs_name, std::string_view config_file_name);

/// The KEST.CTL of a first run: "New" on both lines.
inline const std::string first_run_settings = settings("New", "New");

/// A config.bbs: 1911 filler bytes, then one 39-byte area record per name
/// (length byte, 16 name bytes, 22 zero bytes).  A name longer than 16 keeps
/// its real length in the length byte, as the BBS writes it.
std::string config_bbs(const std::vector<std::string>& area_names);

/// Every byte an origin line of a set can hold: 0 to 255 but LF and CR
/// (which end a line) and Ctrl-Z (which ends the data), in lines of 60.
std::vector<std::string> every_storable_byte();
