#pragma once
// The settings file KEST.CTL: the BBS name on its first line, the path of
// config.bbs on its second, "New" on both before the first run's settings.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "editor/area_name_lookup.h"
#include "platform/dos/name_lookup.h"

/// The settings file, opened by its lower-case name: DOS matches names
/// regardless of case, so an existing KEST.CTL is found and replaced in place.
inline constexpr const char* settings_file_name = "kest.ctl";

struct Settings {
  std::string bbs_name;          ///< line 1, offered in front of origin lines
  std::string config_file_name;  ///< line 2, the DOS name of config.bbs
  /// The KEST.CTL it was read from (its owner by fstat of the file read),
  /// whose name config.bbs's is; none for one typed on a screen.
  dos::NamingFile config_named_by;

  /// config.bbs as the area name lookup takes it.
  ConfigName config_file() const { return {config_file_name, config_named_by}; }
};

/// Reads KEST.CTL; both lines are taken as they stand.  Throws the failures
/// of reading a text file (end_of_data for a file of fewer than two lines).
Settings settings_read();

/// Replaces KEST.CTL with the two settings.
void settings_write(const Settings& settings);

/// Names an origin set may not take: the empty name and every name that leads
/// to the settings file (through any spelling, folder or link), so that no
/// save writes a set over the settings.
bool refused_file_name(std::string_view name);
