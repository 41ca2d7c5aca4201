#pragma once
// The check of a set against the origin line a message will carry.  An FTN
// tosser sends " * Origin: " + the text + " (" + the board's address + ")";
// most tossers pass a longer line on untouched, but gateways (to news, to
// Internet mail) cut it at 79 characters, so a line that fits the set's 60
// may still lose its end once the address is added.  The check also finds
// what makes an echo give no line, or a line the mail software mangles.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/origin_set.h"

/// The longest FTN origin line a gateway keeps whole.
inline constexpr std::size_t ftn_origin_limit = 79;
/// The longest domain of a 5D address (zone:net/node.point@domain).
inline constexpr std::size_t ftn_domain_limit = 32;

/// Why `text` is no FTN address as the check takes it, for a message; empty
/// when it is one.  An address is zone:net/node, then optionally .point and
/// @domain (2:280/464, 1:123/45.6@fidonet): zone, net, node and point
/// decimal numbers up to 65535 without leading zeros (a tosser prints
/// none, so the count would be off), the zone not 0; the domain at most 32
/// letters, digits, '.', '-' and '_'.  The address is measured as given:
/// "2:280/464.0" (as some software prints a 4D address) is 2 longer.
std::string address_fault(std::string_view text);
/// True when address_fault finds nothing.
bool is_ftn_address(std::string_view text);

/// The length of the FTN origin line for an origin line: the text without
/// its trailing blanks (which the BBS drops), framed by " * Origin: " and
/// " (ADDRESS)".
std::size_t ftn_origin_length(std::string_view origin_line, std::string_view address);

/// An address of the board's other than the main one (an AKA), for the
/// echoes of some areas: --aka=AREAS=ADDRESS.
struct Aka {
  std::vector<std::pair<int, int>> areas;  ///< ranges of area numbers, first to last, 1-200
  std::string address;                     ///< as given, an FTN address
};

/// The --aka value AREAS=ADDRESS, AREAS a number (12), a range (12-20), a
/// list (12,14) or a mix (12,14-16) of areas 1 to 200.  Nothing, with the
/// reason in `why`, for anything else.
std::optional<Aka> aka_of(std::string_view text, std::string& why);

/// The FTN software whose limits the check measures lines with (--for):
/// - ftn: the 79-character FTN origin line with the echo's address, which
///   gateways keep whole and most software cuts silently beyond;
/// - synchronet: that, and the 50 characters of SBBSecho's fidonet_origin=
///   in msgs.ini, whose reader drops blanks in front;
/// - mystic: that, and the 50 characters of a message base's Origin field;
/// - golded: that, and what GoldED+ changes when it reads a line: double
///   quotes around it, which it strips, and blanks in front, which it drops.
enum class CheckTarget { ftn, synchronet, mystic, golded };

/// How many characters the origin field of Synchronet's and Mystic's
/// message areas holds.
inline constexpr std::size_t origin_field_limit = 50;

/// The addresses the echoes are measured with: an AKA's for its areas, the
/// main one for the rest; and the software whose limits apply.
struct CheckAddresses {
  std::string main;                       ///< --check's
  std::vector<Aka> akas = {};             ///< --aka's, no area in two of them
  CheckTarget target = CheckTarget::ftn;  ///< --for's
  /// The address of the echo of `area_number`, and whether it is an AKA.
  const std::string& for_area(double area_number, bool* is_aka = nullptr) const;
};

/// The first area that two AKAs both claim, for a message; nothing when
/// none is.
std::optional<int> area_in_two_akas(const std::vector<Aka>& akas);

/// One thing the check found, at origin line `line` (from 1) of `slot`, or
/// about the whole echo when `line` is 0.
struct OriginFinding {
  int slot;
  int line;
  std::string what;  ///< such as "83 characters as an origin line, 4 over 79"
};

/// Every finding for a loaded table, echo by echo; for each echo, first
/// what concerns it as a whole, then line by line:
/// - an area number that is no whole number from 1 to 200, which no QBBS
///   message area has;
/// - an area that an earlier echo has already (echoorig.ctl gets two lines
///   for it);
/// - an echo with no origin lines, which gives echoorig.ctl no line;
/// - a line too long as an FTN origin line with its echo's address;
/// - what the target of the addresses adds (see CheckTarget);
/// - an empty line (blanks only);
/// - a line whose text an earlier line of the same echo already has (a
///   repeat is drawn as often as a line of its own, so its text comes up
///   more often); an empty line is not also reported as a repeat;
/// - bytes mail software takes as more than a character: ^A (which begins
///   an FTN kludge line), other control bytes 0x00-0x1F, 0x7F (DEL), and
///   0x8D (an FTN soft CR); each kind once per line, at its first column;
/// - with `ends`, in a file whose lines end with CR LF, a line that ended
///   at a lone LF: an LF that came inside the line, whose rest the line
///   rule reads as what comes next in the file.
std::vector<OriginFinding> origin_findings(const EchoTable& table, const CheckAddresses& addresses,
                                           const LineEnds* ends = nullptr);

/// The report line for a finding, in the form compilers use:
/// "SETS.CTL:12:3: empty origin line" ("SETS.CTL:12: ..." for the whole
/// echo), the area number as the picker writes it and the set's name by its
/// glyphs in UTF-8.  Where the area is in the set more than once, the text
/// names the echo too: "SETS.CTL:12:3: echo 3 (area 12): empty origin line".
std::string finding_line(std::string_view set_name, const EchoTable& table,
                         const OriginFinding& finding);
