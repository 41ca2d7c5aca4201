#pragma once
// Opening an origin set: the set file into the editor's echo set, each echo
// with its area name.  The existing file screen and the export both open a
// set this way.

#include <memory>
#include <string_view>

#include "editor/area_name_lookup.h"
#include "editor/echo_set.h"

/// How opening a set treats config.bbs, the source of the area names.
enum class ConfigUse {
  /// As the screens do: a missing config.bbs is created empty, and a failure
  /// to open it is the caller's (the error exit).
  create_if_missing,
  /// As a batch command does: config.bbs is read only where it is there, and
  /// nothing is created or changed; where it cannot be read, or
  /// `config_file`'s name is empty (no KEST.CTL), the names stay blank.
  read_if_there,
};

/// Clears `echoes` (no echoes, blank names), loads the set `set_name` into it
/// as the editor reads a set, and looks up the area name of each echo in
/// `config_file`.  The failures of loading the set are thrown.  `nuls`:
/// whether NUL characters of its lines are left out (as the screens read a
/// set) or kept (the export).
void open_set(std::string_view set_name, const ConfigName& config_file, ConfigUse config,
              EchoSet& echoes, NulRule nuls = NulRule::left_out);

/// A set as read for showing it, not for editing: the table holds what the
/// file gave and nothing besides (a position it does not give is empty, not
/// blanks), so that nothing is filled that is never shown.
struct ReadSet {
  std::unique_ptr<EchoTable> table;
  AreaNames area_names = blank_area_names();
};

/// Loads the set `set_name` as the editor reads a set and looks up the area
/// names as open_set does with ConfigUse::read_if_there.  The failures of
/// loading the set are thrown.
ReadSet read_set(std::string_view set_name, const ConfigName& config_file, NulRule nuls);
