#include "editor/console/mouse.h"

#include <vector>

#include "editor/console/screen.h"

namespace {

bool highlighted(const Cell& c) { return c.fg == colour::yellow && c.bg == colour::black; }
bool plain(const Cell& c) { return c.fg == colour::light_cyan && c.bg == colour::black; }
bool is_letter_or_digit(unsigned char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
}

/// An offered key on a row: "(" in plain colours, a highlighted character
/// after it, the text up to the next ")".
struct Mark {
  int open = 0, close = 0;  ///< 0-based columns of "(" and ")"
  int end = 0;              ///< one past the word glued to ")"
  KeyText key;              ///< the key it offers; empty for a text of several letters
};

std::vector<Mark> marks_of(const std::array<Cell, screen_columns>& row) {
  std::vector<Mark> marks;
  for (int c = 0; c + 2 < screen_columns; ++c) {
    if (row[c].ch != '(' || !plain(row[c]) || !highlighted(row[c + 1]) || row[c + 1].ch == ')')
      continue;
    int close = c + 1;
    while (close < screen_columns && row[close].ch != ')') ++close;
    if (close == screen_columns) break;
    Mark m{c, close, close + 1, {}};
    std::string text;
    for (int i = c + 1; i < close; ++i) text += static_cast<char>(row[i].ch);
    if (text.size() == 1) m.key = text;
    if (text == "Pg Up") m.key = pc_key_names().pg_up;
    if (text == "Pg Dn") m.key = pc_key_names().pg_dn;
    while (m.end < screen_columns && (is_letter_or_digit(row[m.end].ch) || row[m.end].ch == '\''))
      ++m.end;
    marks.push_back(m);
    c = close;
  }
  return marks;
}

/// A click at 0-based `column` of `row`.
KeyText key_of_click(const std::array<Cell, screen_columns>& row, int column) {
  const std::vector<Mark> marks = marks_of(row);
  int first = 0, last = screen_columns - 1;
  while (first < screen_columns && row[first].ch == ' ') ++first;
  while (last >= 0 && row[last].ch == ' ') --last;
  if (column < first || column > last) return {};
  // An entry of a menu or a list: its whole text is its key, a "(C)" in the
  // text that follows it (an area name, an origin line) too.
  for (const Mark& m : marks)
    if (m.open == first && !m.key.empty()) return m.key;
  for (const Mark& m : marks) {
    if (column < m.open || column >= m.end) continue;
    if (!m.key.empty()) return m.key;
    // A letter of its own inside a mark of several: "(Y/N)".
    const unsigned char ch = row[column].ch;
    const bool alone = column > m.open && column < m.close && is_letter_or_digit(ch) &&
                       !is_letter_or_digit(row[column - 1].ch) &&
                       !is_letter_or_digit(row[column + 1].ch);
    if (alone && highlighted(row[column])) return KeyText(1, static_cast<char>(ch));
    break;  // a word in parentheses: the row's key, if it has one
  }
  const Mark* only = nullptr;
  int keys = 0;
  for (const Mark& m : marks) {
    if (m.key.empty()) continue;
    if (keys++ == 0) only = &m;
  }
  return keys == 1 ? only->key : KeyText{};
}

/// PgUp or PgDn, where some row of the screen offers it.
KeyText offered_page_key(const Grid& grid, const KeyText& key) {
  for (const auto& row : grid)
    for (const Mark& m : marks_of(row))
      if (m.key == key) return key;
  return {};
}

}  // namespace

KeyText key_of_mouse(const Grid& grid, const MouseReport& report) {
  if (report.kind == MouseReport::wheel_up) return offered_page_key(grid, pc_key_names().pg_up);
  if (report.kind == MouseReport::wheel_down) return offered_page_key(grid, pc_key_names().pg_dn);
  if (report.row < 1 || report.row > screen_rows || report.column < 1 ||
      report.column > screen_columns)
    return {};
  return key_of_click(grid[report.row - 1], report.column - 1);
}
