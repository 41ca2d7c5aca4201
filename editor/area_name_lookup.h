#pragma once
// The area name lookup: the names of the BBS's message areas, from the area
// records of its config.bbs, into the open set beside its echoes.

#include <string_view>

#include "editor/echo_set.h"

/// Sets the area name of `slot` from the area record `area_number` of the
/// config.bbs named `config_file_name`; leaves it unchanged when config.bbs
/// holds no such record.  A missing config.bbs is created empty, as the BBS
/// would have one; the failures of opening it are thrown.
void area_name_lookup(std::string_view config_file_name, EchoSet& echoes, int area_number,
                      int slot);

/// The area name lookup of slots 1 to the echo count, as opening a set does
/// it; config.bbs is not opened for an empty set.
void area_name_lookups(std::string_view config_file_name, EchoSet& echoes);
