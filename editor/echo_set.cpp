/*
 * Keeps the echo table and the list of area names in step, both indexed by slot from 1. An echo is
 * counted as soon as append_echo takes its slot, and echo_being_added remembers it until
 * end_adding_echo keeps it or, if it has no origin line, removes it. In between, saved_set_bytes
 * writes the set as if that ending had already come.
 */
#include "editor/echo_set.h"

AreaNames blank_area_names() {
  AreaNames names;
  for (std::string& name : names) name.assign(area_name_length, ' ');
  return names;
}

void table_clearing(EchoSet& s) {
  make_blank(s.table);
  for (std::string& name : s.area_names) name.assign(area_name_length, ' ');
  s.echo_being_added = 0;
}

int append_echo(EchoSet& s) {
  if (s.table.echo_count >= max_echoes) return 0;
  s.echo_being_added = ++s.table.echo_count;
  return s.echo_being_added;
}

void end_adding_echo(EchoSet& s) {
  const int slot = s.echo_being_added;
  // Cleared first, so the adding is over whether the echo stays or goes.
  s.echo_being_added = 0;
  if (slot >= 1 && slot <= s.table.echo_count && s.table.slots[slot].origin_count == 0)
    remove_echo(s, slot);
}

std::string saved_set_bytes(const EchoSet& s) {
  const int slot = s.echo_being_added;
  if (slot < 1 || slot > s.table.echo_count || s.table.slots[slot].origin_count != 0)
    return origin_set_bytes(s.table);
  // The echo being added is the set's last; the set without it.
  EchoTable without = s.table;
  // Works on the copy, so a save in the middle of adding leaves the set on screen unchanged. With
  // slot 4 of 4 the copy is written with 3 echoes.
  make_blank(without.slots[slot]);
  without.echo_count = slot - 1;
  return origin_set_bytes(without);
}

// A slot out of range is ignored. open_slot keeps its number, so afterwards it names the echo that
// moved down into it, or no echo if the last one went.
void remove_echo(EchoSet& s, int slot) {
  EchoTable& t = s.table;
  if (slot < 1 || slot > t.echo_count) return;
  if (slot == s.echo_being_added) s.echo_being_added = 0;
  for (int j = slot; j < t.echo_count; ++j) {
    t.slots[j] = t.slots[j + 1];
    s.area_names[j] = s.area_names[j + 1];
  }
  make_blank(t.slots[t.echo_count]);
  s.area_names[t.echo_count].assign(area_name_length, ' ');
  --t.echo_count;
}

void set_area_number(EchoSet& s, int slot, int area_number) {
  s.table.slots[slot].area_number = area_number;
  s.area_names[slot].assign(area_name_length, ' ');
}

void set_area_name(EchoSet& s, int slot, std::string_view name) {
  s.area_names[slot] = fixed_text(name, area_name_length);
}

// Passing a last_slot below the echo count leaves later slots out of the check; 0 finds nothing.
bool has_area_number(const EchoSet& s, int area_number, int last_slot) {
  for (int slot = 1; slot <= last_slot; ++slot) {
    if (s.table.slots[slot].area_number == area_number) return true;
  }
  return false;
}

void remove_origin_line(EchoEntry& entry, int line) {
  for (int j = line; j < entry.origin_count; ++j) entry.origin_lines[j] = entry.origin_lines[j + 1];
  entry.origin_lines[entry.origin_count].assign(origin_line_length, ' ');
  --entry.origin_count;
}

void open_echo(EchoSet& s, int slot) { s.open_slot = slot; }

bool echo_is_open(const EchoSet& s) {
  return s.open_slot >= 1 && s.open_slot <= s.table.echo_count;
}

// Call only while echo_is_open holds; the slot is not checked here.
EchoEntry& open_entry(EchoSet& s) { return s.table.slots[s.open_slot]; }

int open_area_number(const EchoSet& s) {
  return static_cast<int>(s.table.slots[s.open_slot].area_number);
}

std::string open_area_name(const EchoSet& s) {
  std::string name = fixed_text(s.area_names[s.open_slot], area_name_length);
  // For a name of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // text is erased.
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}
