#include "editor/origin_line_entry.h"

#include "editor/echo_title.h"

namespace {

const std::string sixty_blanks(origin_line_length, ' ');

void blank_row(Screen& s, int row) {
  set_colour(s, colour::light_cyan, colour::black);
  place_cursor(s, row, 1);
  print(s, sixty_blanks);
}

// Title bar of the origin line entry: the name as stored, with its blank fill.
void entry_title(Editor& e, int slot) {
  const EchoSet& set = e.echoes;
  echo_title(e.console.screen, static_cast<int>(set.table.slots[slot].area_number),
             fixed_text(set.area_names[slot], area_name_length));
}

}  // namespace

void origin_line_entry(Editor& e, int slot, int first_line) {
  EchoEntry& entry = e.echoes.table.slots[slot];
  if (first_line < 1 || first_line > max_origin_lines) return;
  Screen& s = e.console.screen;
  int line = first_line;
  entry_title(e, slot);
  for (;;) {
    TypedLine typed = type_origin_line(e, line);
    if (typed.answer == 'N') {
      entry_title(e, slot);
      continue;
    }
    if (typed.answer == 'A') break;
    // Counted at once: a line confirmed is in the set, and so in its rescue
    // copy, whatever ends the entry afterwards.
    entry.origin_lines[line] = fixed_text(typed.text, origin_line_length);
    entry.origin_count = line;
    if (line == max_origin_lines) break;
    place_cursor(s, 8, 1);
    print(s, sixty_blanks);
    hotkey_line(s, "Any more to add to this echo? Press (Y) or (N)o.", 8);
    if (wait_for_answer(e.console, "YN") == 'N') break;
    ++line;
  }
}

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
  const std::string bbs_name = e.settings.bbs_name.substr(0, origin_line_length);
  place_cursor(s, 5, 1);
  print(s, bbs_name);
  hotkey_line(s, "Is it ok to use the BBS name on this? Press (Y)es or (N)o.", 8);
  std::string initial_text;
  if (wait_for_answer(e.console, "YN") == 'Y') {
    initial_text = bbs_name;
  } else {
    blank_row(s, 5);
  }
  blank_row(s, 8);
  place_cursor(s, 5, 1);
  set_colour(s, colour::light_cyan, colour::black);
  TypedLine typed;
  typed.text = field_editor(e.console, initial_text, origin_line_length);
  blank_row(s, 5);
  place_cursor(s, 5, 1);
  print(s, typed.text);
  hotkey_line(s, "Is this ok? Press (Y)es or (N)o or (A)bort.", 8);
  typed.answer = wait_for_answer(e.console, "YNA");
  return typed;
}
