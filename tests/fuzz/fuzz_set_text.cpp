// A set's text as veltran --import reads it.  Any input is either refused,
// leaving the table as it was, with the number of a line the input has, or
// taken into a table within its limits that holds no byte a set file cannot
// (NUL, LF, CR, Ctrl-Z), saves to a file the editor opens as the same set,
// and whose export reads back as the same set.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "editor/set_text.h"
#include "tests/fuzz/origin_set_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  static const EchoTable initial = blank_table();
  static EchoTable table, reloaded;
  static std::array<std::string, max_echoes + 1> no_names;
  for (std::string& name : no_names) name.assign(16, ' ');
  table = initial;
  std::istringstream in(bytes);
  if (std::optional<SetTextRefusal> refusal = read_set_text(in, table)) {
    FUZZ_CHECK(same_set(table, initial));
    long lines = 1;
    for (char c : bytes) lines += c == '\n';
    FUZZ_CHECK(refusal->line >= 1 && refusal->line <= lines);
    FUZZ_CHECK(!refusal->what.empty());
    return 0;
  }
  check_loaded_table(table);
  for (int slot = 1; slot <= table.echo_count; ++slot) {
    double a = table.slots[slot].area_number;
    FUZZ_CHECK(a == static_cast<std::int16_t>(a));
  }

  const std::string saved = origin_set_bytes(table);
  reloaded = initial;
  try {
    load_origin_set_bytes(saved, NumberMode::editor, reloaded);
  } catch (const Failure&) {
    FUZZ_CHECK(!"an imported set does not open");
  }
  FUZZ_CHECK(same_set(table, reloaded));

  std::istringstream text(set_text("FUZZ.SET", table, no_names));
  reloaded = initial;
  FUZZ_CHECK(!read_set_text(text, reloaded));
  FUZZ_CHECK(origin_set_bytes(reloaded) == saved);
  return 0;
}
