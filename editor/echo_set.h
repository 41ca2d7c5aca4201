#pragma once
// The open origin set as the editor holds it: the echo table, the area name
// of every slot beside it, and the echo open on the echo screen.  A slot and
// its area name must always move together, so the functions here are the
// only ones that clear the set, add, remove or renumber an echo or name it;
// the screens read the set and call them.

#include <array>
#include <string>
#include <string_view>

#include "shared/origin_set.h"

inline constexpr int area_name_length = 16;

using AreaNames = std::array<std::string, max_echoes + 1>;

/// Every area name blank (16 blanks), as no name is known yet.
AreaNames blank_area_names();

/// Made with all numbers 0 and no echo: its texts are empty until the first
/// table_clearing, which both ways to a set (a new one, an opened one) begin
/// with; nothing shows or saves them before.
struct EchoSet {
  EchoTable table;       ///< the echoes, as they are saved
  AreaNames area_names;  ///< [1..25], 16 bytes each; [0] unused; blank for a slot not in use
  int open_slot = 0;                          ///< the echo on the echo screen; 0 for none
  /// The slot append_echo took for the echo being added, until adding it
  /// ends; 0 for none.  While it has no origin line, a save would not keep
  /// it (saved_set_bytes leaves it out).
  int echo_being_added = 0;
};

/// Empties the set: no echoes, every slot blank, every area name blank.
void table_clearing(EchoSet& s);

/// Takes the slot after the last echo for a new one and counts it at once
/// (the echo count is raised while the echo is being added).  Returns the
/// slot, or 0 when the set is full.
int append_echo(EchoSet& s);

/// Adding the echo in the slot append_echo took has ended: an echo left
/// without origin lines is not kept.
void end_adding_echo(EchoSet& s);

/// The set file's bytes as a save would write them now: an echo being added
/// that has no origin line yet is left out, as adding it would not keep it.
std::string saved_set_bytes(const EchoSet& s);

/// Removes the echo in `slot`: the echoes after it move down by one with
/// their area names, the freed last slot is left blank (with a blank area
/// name), the echo count drops.
void remove_echo(EchoSet& s, int slot);

/// Gives the echo in `slot` another area number.  Its area name is blanked:
/// the old name would be wrong under the new number, and the area name
/// lookup fills it in only when config.bbs holds that area.
void set_area_number(EchoSet& s, int slot, int area_number);

/// Stores `name` as the area name of `slot`, cut or filled to 16.
void set_area_name(EchoSet& s, int slot, std::string_view name);

/// The duplicate check: true when one of the echoes in slots 1 to
/// `last_slot` has `area_number`.
bool has_area_number(const EchoSet& s, int area_number, int last_slot);

/// Removes origin line `line` of `entry`: the lines after it move up by one,
/// the freed last line becomes blanks, the origin count drops.
void remove_origin_line(EchoEntry& entry, int line);

// The open echo.  The echo screen and the screens below it show what the
// open slot holds now, so a renumbering shows at once.
void open_echo(EchoSet& s, int slot);
/// True while the open slot holds an echo of the set.
bool echo_is_open(const EchoSet& s);
EchoEntry& open_entry(EchoSet& s);
int open_area_number(const EchoSet& s);
/// The open echo's area name without its trailing blanks.
std::string open_area_name(const EchoSet& s);
