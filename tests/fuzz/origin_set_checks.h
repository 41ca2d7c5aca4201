#pragma once
// Invariants of a loaded echo table, shared by the two loading targets.

#include <cstring>
#include <string_view>

#include "shared/origin_set.h"
#include "tests/fuzz/fuzz_check.h"

/// A table that loading left in place: counts within the table's limits,
/// every loaded line exactly 60 characters with no line end, NUL or Ctrl-Z
/// in it (the reading rules take those out or stop at them), and every
/// other position as the initial table has it: blank or, in the picker's
/// table, which never reads them, empty.
inline void check_loaded_table(const EchoTable& t) {
  FUZZ_CHECK(t.echo_count >= 0 && t.echo_count <= max_echoes);
  for (int slot = 1; slot <= max_echoes; ++slot) {
    const EchoEntry& entry = t.slots[slot];
    FUZZ_CHECK(entry.origin_count >= 0 && entry.origin_count <= max_origin_lines);
    const int loaded = slot <= t.echo_count ? entry.origin_count : 0;
    for (int line = 1; line <= max_origin_lines; ++line) {
      std::string_view text = entry.origin_lines[line];
      if (line > loaded) {
        FUZZ_CHECK(text.empty() || text.size() == origin_line_length);
        continue;
      }
      FUZZ_CHECK(text.size() == origin_line_length);
      FUZZ_CHECK(text.find_first_of(std::string_view("\r\n\0\x1a", 4)) == text.npos);
    }
  }
}

/// Two tables hold the same set: same count and, for the slots in use, the
/// same numbers and lines.
inline bool same_set(const EchoTable& a, const EchoTable& b) {
  if (a.echo_count != b.echo_count) return false;
  for (int slot = 1; slot <= a.echo_count; ++slot) {
    const EchoEntry& x = a.slots[slot];
    const EchoEntry& y = b.slots[slot];
    if (x.area_number != y.area_number || x.origin_count != y.origin_count) return false;
    for (int line = 1; line <= x.origin_count; ++line)
      if (x.origin_lines[line] != y.origin_lines[line]) return false;
  }
  return true;
}
