// Origin set loading as the picker does it: numbers kept as read, fractions
// included.  Any input either loads into a table within its limits or fails
// with a Failure, leaving the table as it was.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shared/origin_set.h"
#include "tests/fuzz/origin_set_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  static const EchoTable initial = picker_initial_table();
  static EchoTable table;
  table = initial;  // assignment reuses the strings' storage: no allocation per run
  try {
    load_origin_set_bytes(bytes, NumberMode::picker, table);
  } catch (const Failure&) {
    FUZZ_CHECK(same_set(table, initial));  // nothing of a partly loaded table is used
    return 0;
  }
  check_loaded_table(table);
  return 0;
}
