#pragma once
// The check of a set against the origin line a message will carry.  An FTN
// tosser sends " * Origin: " + the text + " (" + the board's address + ")"
// and cuts that line at 79 characters, so a line that fits the set's 60 may
// still lose its end once the address is added.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "shared/origin_set.h"

/// The longest FTN origin line a tosser keeps whole.
inline constexpr std::size_t ftn_origin_limit = 79;

/// True for an FTN address as --check takes it: zone:net/node, then
/// optionally .point and @domain (2:280/464, 1:123/45.6@fidonet).  Zone,
/// net, node and point are decimal numbers up to 65535, the zone not 0; the
/// domain is letters, digits, '.', '-' and '_'.
bool is_ftn_address(std::string_view text);

/// The length of the FTN origin line for an origin line: the text without
/// its trailing blanks, framed by " * Origin: " and " (ADDRESS)".
std::size_t ftn_origin_length(std::string_view origin_line, std::string_view address);

/// One thing the check found, at origin line `line` (from 1) of `slot`.
struct OriginFinding {
  int slot;
  int line;
  std::string what;  ///< such as "83 characters as an origin line, 4 over 79"
};

/// Every finding for a loaded table, echo by echo and line by line: a line
/// too long as an FTN origin line, an empty line (blanks only), and a line
/// whose text an earlier line of the same echo already has (a repeat is
/// drawn as often as a line of its own, so its text comes up more often).
/// An empty line is reported as empty and not also as a repeat.
std::vector<OriginFinding> origin_findings(const EchoTable& table, std::string_view address);

/// The report line for a finding, in the form compilers use:
/// "SETS.CTL:12:3: empty origin line", the area number as the picker writes it
/// and the set's name by its glyphs in UTF-8.
std::string finding_line(std::string_view set_name, const EchoTable& table,
                         const OriginFinding& finding);
