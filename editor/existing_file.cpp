// Opening an existing origin set, and the area names from the BBS's
// config.bbs.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "editor/editor.h"
#include "editor/file_name_field.h"
#include "platform/files/dos_file.h"

namespace {

// The area records of config.bbs: record n describes message area n.
constexpr std::uint64_t first_record_offset = 1911;
constexpr std::uint64_t record_length = 39;

std::uint64_t record_offset(int n) {
  return first_record_offset + record_length * static_cast<std::uint64_t>(n - 1);
}

}  // namespace

Next existing_file_screen(Editor& e) {
  Screen& s = e.console.screen;
  for (;;) {
    clear_window(s);
    title_bar(s);
    print(s, "Get an existing file");
    set_window(s, 2, 23);
    set_colour(s, colour::light_cyan, colour::black);
    e.current_file_name = file_name_field(e);
    if (!refused_file_name(e.current_file_name)) break;
  }
  table_clearing(e);
  // The message stays on row 1, over the file-name screen, until the echo
  // menu draws its own.
  title_bar(s);
  print(s, "Getting information, hold on for a couple of secs...");
  load_origin_set(e.current_file_name, NumberMode::editor, e.echo_table);
  for (int slot = 1; slot <= e.echo_table.echo_count; ++slot) {
    area_name_lookup(e, static_cast<int>(e.echo_table.slots[slot].area_number), slot);
  }
  return Next::echo_menu;
}

// The lookup takes the records one after the other, up to and including the
// first one the file does not hold in full, whose missing bytes count as
// zeros.  So record n is seen exactly when records 1 to n - 1 are all there;
// any record beyond that keeps the slot's name as it was.
void area_name_lookup(Editor& e, int area_number, int slot) {
  // Opened (and created empty when missing) even when no record can match.
  dos::ByteFile config(e.config_file_name);
  if (area_number <= 0) return;
  if (area_number > 1 && config.size() < record_offset(area_number)) return;
  std::array<unsigned char, record_length> record{};
  config.read_at(record_offset(area_number), record.data(), record.size());
  std::size_t length = std::min<std::size_t>(record[0], area_name_length);
  std::string name(reinterpret_cast<const char*>(record.data() + 1), length);
  e.area_names[slot] = fixed_text(name, area_name_length);
}
