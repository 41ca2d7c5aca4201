#pragma once
// Steps that the echo screens share: the echo title bar, the questions that
// wait for one of a few keys, typing one origin line, and removing an echo
// from the set with the gap closed.

#include <string>
#include <string_view>

#include "editor/editor.h"

/// Waits until the last key is one of the letters in `choices` and returns it.
/// Every other key is ignored, as on every question of the editor.
char wait_for(Console& c, std::string_view choices);

/// The text with its trailing blanks removed (leading blanks stay).
std::string without_trailing_blanks(std::string_view text);

/// The number as the PC writes it into a sentence: a blank, then the digits
/// (" 12", " -5").
std::string number_text(int number);

/// The number right-justified in three columns, as in the origin set file.
std::string three_columns(int number);

/// Title bar "Echo area # n. Name of Area is <name>." with the number and the
/// name as values.
void echo_title(Screen& s, int area_number, std::string_view area_name);

/// The BBS has message areas 1 to 200 only; adding and renumbering an echo
/// refuse numbers above it.
inline constexpr int highest_area_number = 200;

/// True when one of the echoes in slots 1 to `last_slot` has `area_number`.
bool is_in_set(const EchoTable& t, int area_number, int last_slot);

/// The message for an area number the set already has; returns after any key.
void board_exists_message(Editor& e);

/// One typed origin line and the answer to "Is this ok?".
struct TypedLine {
  std::string text;  ///< as typed, at most 60 characters
  char answer;       ///< 'Y', 'N' or 'A'
};

/// Draws "Now creating origin line # n.", offers the BBS name, runs the field
/// editor and asks for the confirmation.  Stores nothing.
TypedLine type_origin_line(Editor& e, int line_number);

/// Removes the echo in `slot`: the slots after it move down by one, the freed
/// last slot is left blank (with a blank area name), the echo count drops.
void remove_echo(Editor& e, int slot);
