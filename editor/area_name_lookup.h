#pragma once
// The area name lookup: the names of the BBS's message areas, from the area
// records of its config.bbs, into the open set beside its echoes.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "editor/echo_set.h"
#include "platform/dos/input_files.h"

/// The name of config.bbs and whose it is: KEST.CTL names it, and as root
/// the name is followed only where KEST.CTL's owner could lead (see
/// dos::NameRules).  A name typed on a screen is the running user's own.
struct ConfigName {
  ConfigName(std::string_view text, const dos::NamingFile& naming = {})
      : name(text), named_by(naming) {}
  ConfigName(const char* text) : ConfigName(std::string_view(text)) {}
  ConfigName(const std::string& text) : ConfigName(std::string_view(text)) {}
  std::string_view name;     ///< the DOS name; must outlive the ConfigName
  dos::NamingFile named_by;  ///< the file that named it, if any
};

/// Sets the area name of `slot` from the area record `area_number` of the
/// config.bbs `config_file`; leaves it unchanged when config.bbs holds no
/// such record.  A missing config.bbs is created empty, as the BBS would
/// have one; the failures of opening it are thrown.
void area_name_lookup(const ConfigName& config_file, EchoSet& echoes, int area_number, int slot);

/// The area name lookup of slots 1 to the echo count, as opening a set does
/// it; config.bbs is not opened for an empty set.  `missing` says what a
/// config.bbs that is not there becomes.
void area_name_lookups(const ConfigName& config_file, EchoSet& echoes,
                       dos::Missing missing = dos::Missing::created);
/// The same for a table and its names apart from an echo set.
void area_name_lookups(const ConfigName& config_file, const EchoTable& table, AreaNames& names,
                       dos::Missing missing);
