#include "editor/console/field_editor.h"

#include "editor/console/console.h"

namespace {

struct CellPosition {
  int row, column;
};

// Character i (from 0) of the field text sits i cells after the field start,
// continuing on the next row past column 80 as printing does.
CellPosition field_cell(int start_row, int start_column, std::size_t i) {
  int offset = start_column - 1 + static_cast<int>(i);
  return {start_row + offset / screen_columns, offset % screen_columns + 1};
}

// Every extended key outside these (F11, F12, Shift, Ctrl and Alt with a
// function key, Ctrl and Alt with the cursor keys, Alt with a letter) is
// typed text: its NUL and scan code become two characters of the field.
bool is_ignored(const KeyNames& k, const KeyText& key) {
  for (const KeyText* named : {&k.esc, &k.tab, &k.shift_tab, &k.asterisk, &k.up, &k.down, &k.left,
                               &k.right, &k.ins, &k.del, &k.home, &k.end, &k.pg_up, &k.pg_dn}) {
    if (key == *named) return true;
  }
  // A lone NUL is no key: an extended key's NUL never comes without its
  // scan code.
  if (key == std::string_view("\0", 1)) return true;
  // Every key text from F1's to F10's inclusive, as the PC compared them.
  if (key >= k.f.front() && key <= k.f.back()) return true;
  // LF ends a line and Ctrl-Z ends the data when an origin set is read back,
  // so neither may ever reach a saved line.
  return key == "\n" || key == "\x1a";
}

}  // namespace

std::string field_editor(Console& c, std::string_view initial_text, int maximum_length) {
  Screen& s = c.screen;
  const int start_row = current_row(s);
  const int start_column = current_column(s);
  const KeyNames& k = pc_key_names();
  std::string text(initial_text);
  for (;;) {
    KeyText key = read_key(c);
    if (key == k.enter) return text;
    if (key == k.backspace) {
      if (text.empty()) continue;
      text.pop_back();
      CellPosition freed = field_cell(start_row, start_column, text.size());
      place_cursor(s, freed.row, freed.column);
      print(s, " ");
      place_cursor(s, freed.row, freed.column);
      continue;
    }
    if (key.empty() || is_ignored(k, key)) continue;
    // The full-field test comes first: the key that would be one too many is
    // never shown and is lost.
    if (static_cast<int>(text.size()) >= maximum_length) return text;
    // An extended key's two characters when only one place is left: the
    // key is ignored, so the text never grows past the field.
    if (static_cast<int>(text.size() + key.size()) > maximum_length) continue;
    CellPosition next = field_cell(start_row, start_column, text.size());
    place_cursor(s, next.row, next.column);
    print(s, key);
    text += key;
  }
}
