#include "editor/area_name_lookup.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "platform/dos/input_files.h"

namespace {

// The area records of config.bbs: record n describes message area n.
constexpr std::uint64_t first_record_offset = 1911;
constexpr std::uint64_t record_length = 39;

std::uint64_t record_offset(int n) {
  return first_record_offset + record_length * static_cast<std::uint64_t>(n - 1);
}

// The lookup takes the records one after the other, up to and including the
// first one the file does not hold in full, whose missing bytes count as
// zeros.  So record n is seen exactly when records 1 to n - 1 are all there;
// any record beyond that keeps the slot's name as it was.
void look_up(dos::ByteFile& config, int area_number, AreaNames& names, int slot) {
  if (area_number <= 0) return;
  if (area_number > 1 && config.size() < record_offset(area_number)) return;
  std::array<unsigned char, record_length> record{};
  config.read_at(record_offset(area_number), record.data(), record.size());
  std::size_t length = std::min<std::size_t>(record[0], area_name_length);
  names[slot].assign(reinterpret_cast<const char*>(record.data() + 1), length);
  names[slot].resize(area_name_length, ' ');
}

}  // namespace

void area_name_lookup(const ConfigName& config_file, EchoSet& echoes, int area_number, int slot) {
  // Opened (and created empty when missing) even when no record can match.
  dos::ByteFile config(config_file.name, config_file.named_by);
  look_up(config, area_number, echoes.area_names, slot);
}

// The same names as one lookup per slot would find, with config.bbs opened
// once: a set of 25 echoes would otherwise open it 25 times.
void area_name_lookups(const ConfigName& config_file, const EchoTable& t, AreaNames& names,
                       dos::Missing missing) {
  if (t.echo_count == 0) return;
  dos::ByteFile config(config_file.name, config_file.named_by, missing);
  for (int slot = 1; slot <= t.echo_count; ++slot)
    look_up(config, static_cast<int>(t.slots[slot].area_number), names, slot);
}

void area_name_lookups(const ConfigName& config_file, EchoSet& echoes, dos::Missing missing) {
  area_name_lookups(config_file, echoes.table, echoes.area_names, missing);
}
