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

bool is_ignored(const KeyNames& k, const KeyText& key) {
  if (key == k.esc || key == k.tab || key == k.asterisk) return true;
  // Every extended key, not only the named ones (Shift-Tab, the cursor
  // keys, F1 to F10): their NUL and scan code would otherwise become two
  // characters of the text.
  if (key.size() != 1 || key[0] == '\0') return true;
  // LF ends a line and Ctrl-Z ends the data when an origin set is read back,
  // so neither may ever reach a saved line.
  return key[0] == '\n' || key[0] == '\x1a';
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
    if (is_ignored(k, key)) continue;
    // The full-field test comes first: the key that would be one too many is
    // never shown and is lost.
    if (static_cast<int>(text.size()) >= maximum_length) return text;
    CellPosition next = field_cell(start_row, start_column, text.size());
    place_cursor(s, next.row, next.column);
    print(s, key);
    text += key;
  }
}
