// Origin set loading as the editor does it: 16-bit whole numbers.  Any input
// either fails with a Failure, leaving the table as it was, or loads into a
// table within its limits that saves to a file which loads back to the same
// set, so a set the editor opened survives its next save.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/origin_set.h"
#include "tests/fuzz/origin_set_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  static const EchoTable initial = blank_table();
  static EchoTable table, reloaded;
  table = initial;  // assignment reuses the strings' storage: no allocation per run
  try {
    load_origin_set_bytes(bytes, NumberMode::editor, table);
  } catch (const Failure&) {
    FUZZ_CHECK(same_set(table, initial));
    return 0;
  }
  check_loaded_table(table);
  for (int slot = 1; slot <= table.echo_count; ++slot) {
    double a = table.slots[slot].area_number;
    FUZZ_CHECK(a == static_cast<std::int16_t>(a));
  }

  std::string saved = origin_set_bytes(table);
  reloaded = initial;
  try {
    load_origin_set_bytes(saved, NumberMode::editor, reloaded);
  } catch (const Failure&) {
    FUZZ_CHECK(!"a saved set does not load");
  }
  FUZZ_CHECK(same_set(table, reloaded));
  FUZZ_CHECK(origin_set_bytes(reloaded) == saved);
  return 0;
}
