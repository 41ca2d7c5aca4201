/*
 * Holds the steps that echo screens have in common: waiting for a permitted key, putting numbers
 * into text, drawing the title and messages, and typing an origin line. The typing step builds on
 * the others and only hands back the text and the answer, so storing the line is up to the caller.
 */
#include "editor/echo_steps.h"

#include <cstdio>

char wait_for(Console& c, std::string_view choices) {
  for (;;) {
    key_wait(c);
    // The length test comes first so that a key whose text is empty or longer than one character
    // cannot match by its first letter.
    if (c.last_key.size() == 1 && choices.find(c.last_key[0]) != std::string_view::npos) {
      return c.last_key[0];
    }
  }
}

std::string without_trailing_blanks(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
}

std::string number_text(int number) { return " " + std::to_string(number); }

std::string three_columns(int number) {
  char buffer[16];
  // The width is a minimum: 7 gives two blanks and the digit, 200 fills the columns, and 1234
  // takes four. Sixteen bytes hold any 32-bit number with its sign.
  std::snprintf(buffer, sizeof buffer, "%3d", number);
  return buffer;
}

void echo_title(Screen& s, int area_number, std::string_view area_name) {
  title_bar(s);
  print(s, "Echo area ");
  set_colour(s, colour::bright_white, colour::blue);
  print(s, "#" + number_text(area_number));
  set_colour(s, colour::yellow, colour::blue);
  print(s, ". Name of Area is ");
  set_colour(s, colour::bright_white, colour::blue);
  print(s, area_name);
  set_colour(s, colour::yellow, colour::blue);
  print(s, ".");
  work_area(s);
}

bool is_in_set(const EchoTable& t, int area_number, int last_slot) {
  for (int slot = 1; slot <= last_slot; ++slot) {
    if (t.slots[slot].area_number == area_number) return true;
  }
  return false;
}

void board_exists_message(Editor& e) {
  Screen& s = e.console.screen;
  work_area(s);
  place_cursor(s, 2, 1);
  print(s, "That board already exists. You may edit it, but not add it to the list.");
  place_cursor(s, 3, 1);
  print(s, "Press any key to continue.");
  key_wait(e.console);
}

namespace {

const std::string sixty_blanks(origin_line_length, ' ');

// Leaves the cursor behind the blanks, so callers place it again before they write on the row.
void blank_row(Screen& s, int row) {
  set_colour(s, colour::light_cyan, colour::black);
  place_cursor(s, row, 1);
  print(s, sixty_blanks);
}

}  // namespace

TypedLine type_origin_line(Editor& e, int line_number) {
  Screen& s = e.console.screen;
  work_area(s);
  place_cursor(s, 3, 1);
  print(s, "Now creating origin line ");
  set_colour(s, colour::bright_white, colour::black);
  print(s, "#" + three_columns(line_number));
  set_colour(s, colour::light_cyan, colour::black);
  print(s, ".");
  place_cursor(s, 6, 1);
  print(s, std::string(origin_line_length, '-'));
  // A BBS name longer than a line (KEST.CTL is taken as it stands) is offered
  // as far as it fits; the stored line would be cut there anyway.
  const std::string bbs_name = e.bbs_name.substr(0, origin_line_length);
  place_cursor(s, 5, 1);
  print(s, bbs_name);
  hotkey_line(s, "Is it ok to use the BBS name on this? Press (Y)es or (N)o.", 8);
  std::string initial_text;
  if (wait_for(e.console, "YN") == 'Y') {
    initial_text = bbs_name;
  } else {
    // After N the offered name must leave the row, as the field starts there with an empty text.
    blank_row(s, 5);
  }
  blank_row(s, 8);
  place_cursor(s, 5, 1);
  set_colour(s, colour::light_cyan, colour::black);
  TypedLine typed;
  typed.text = field_editor(e.console, initial_text, origin_line_length);
  // The row is wiped and the text printed again, so that the question below refers to exactly what
  // is returned.
  blank_row(s, 5);
  place_cursor(s, 5, 1);
  print(s, typed.text);
  hotkey_line(s, "Is this ok? Press (Y)es or (N)o or (A)bort.", 8);
  typed.answer = wait_for(e.console, "YNA");
  return typed;
}

void remove_echo(Editor& e, int slot) {
  EchoTable& t = e.echo_table;
  if (slot < 1 || slot > t.echo_count) return;
  // With three echoes, removing slot 1 copies 2 to 1 and 3 to 2, names included; slot 3 is then
  // blanked before the count drops to 2.
  for (int j = slot; j < t.echo_count; ++j) {
    t.slots[j] = t.slots[j + 1];
    e.area_names[j] = e.area_names[j + 1];
  }
  t.slots[t.echo_count] = blank_table().slots[t.echo_count];
  e.area_names[t.echo_count].assign(area_name_length, ' ');
  --t.echo_count;
}
