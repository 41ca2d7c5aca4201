#include "shared/origin_set.h"

#include <locale.h>

#include <cerrno>
#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/dos/file_writing.h"
#include "platform/dos/host_file.h"
#include "platform/dos/input_files.h"
#include "platform/dos/text_reader.h"
#include "platform/text/cp437.h"
#include "shared/number_text.h"

// ---------------------------------------------------------------------------
// Fixed text and the initial tables

std::string fixed_text(std::string_view text, std::size_t n) {
  std::string out(text.substr(0, n));
  out.resize(n, ' ');
  return out;
}

EchoTable picker_initial_table() { return EchoTable{}; }

void make_blank(EchoEntry& entry) {
  entry.area_number = 0;
  entry.origin_count = 0;
  for (std::string& line : entry.origin_lines) line.assign(origin_line_length, ' ');
}

void make_blank(EchoTable& table) {
  table.echo_count = 0;
  for (EchoEntry& entry : table.slots) make_blank(entry);
}

EchoTable blank_table() {
  EchoTable table;
  make_blank(table);
  return table;
}

// ---------------------------------------------------------------------------
// Reading the set

namespace {

using dos::TextReader;

/// True for a decimal number: optional sign, digits with an optional decimal
/// point (at least one digit), an optional exponent E with optional sign and
/// digits.  Anything else, hexadecimal, "inf" or an empty text included, is
/// refused rather than read as 0.
bool is_decimal(std::string_view t) {
  std::size_t i = 0, digits = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) ++digits;
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == t.size();
}

[[noreturn]] void bad_number(std::string_view text, const char* what) {
  // The text comes from the file: shown by its glyphs, never as control bytes.
  throw Failure(FailureKind::bad_data,
                std::string(what) + ": \"" + cp437_to_utf8(text) + "\" is not a usable number");
}

/// The value of a decimal number text (is_decimal); false when it is out of
/// range.
bool decimal_value(const std::string& text, double& value) {
  // strtod of the C library in its "C" locale, whatever locale the program
  // runs in: correctly rounded, as from_chars is, but without the rounding
  // mode calls that would bring in the maths library.  The text is a
  // decimal number already (is_decimal), so nothing else is read.
  static const locale_t c_numbers = ::newlocale(LC_NUMERIC_MASK, "C", locale_t{});
  if (c_numbers == locale_t{}) return false;
  char* end = nullptr;
  errno = 0;
  double v = ::strtod_l(text.c_str(), &end, c_numbers);
  if (end != text.c_str() + text.size()) return false;
  // Out of range means too large, or so small that it became 0; a number
  // that stays a subnormal one is taken, as from_chars takes it.
  if (errno == ERANGE && (v == 0 || v > DBL_MAX || v < -DBL_MAX)) return false;
  value = v;
  return true;
}

/// Longest number text kept; a longer one is no number a program could
/// have written, and is refused without being held in memory.
constexpr std::size_t max_number_text = 400;

/// Reads a number by the number rule and converts it as a decimal number.
double read_number(TextReader& in, const char* what) {
  in.expect_more(what);
  while (in.peek() == ' ') in.get();
  in.expect_more(what);

  std::string text;
  bool too_long = false;
  for (int c = in.peek(); c != -1 && c != ' ' && c != ',' && c != '\r' && c != '\n';
       c = in.peek()) {
    in.get();
    if (text.size() < max_number_text) {
      text.push_back(static_cast<char>(c));
    } else {
      too_long = true;
    }
  }
  while (in.peek() == ' ') in.get();
  if (in.peek() == ',') {
    in.get();
  } else {
    in.take_line_end();
  }

  if (too_long || !is_decimal(text)) bad_number(text, what);
  double value = 0;
  if (!decimal_value(text, value)) bad_number(text, what);
  return value + 0.0;  // -0 reads as 0
}

/// Whether x has no fraction.  From 2^52 on every double is whole.
bool is_whole(double x) {
  if (!(x > -0x1p52 && x < 0x1p52)) return true;
  return static_cast<double>(static_cast<std::int64_t>(x)) == x;
}

}  // namespace

double round_half_even(double x) {
  // Beyond 2^52 (and for 0, infinity) there is no fraction to round.
  if (x == 0 || !(x > -0x1p52 && x < 0x1p52)) return x;
  const std::int64_t toward_zero = static_cast<std::int64_t>(x);
  const std::int64_t below = static_cast<double>(toward_zero) > x ? toward_zero - 1 : toward_zero;
  double rest = x - static_cast<double>(below);
  if (rest > 0.5) return static_cast<double>(below + 1);
  if (rest < 0.5) return static_cast<double>(below);
  return static_cast<double>(below % 2 == 0 ? below : below + 1);
}

bool is_message_area(double area_number) {
  return area_number >= lowest_message_area && area_number <= highest_message_area &&
         is_whole(area_number);
}

namespace {

/// A number as the mode stores it: the editor's 16-bit whole number, or the
/// picker's value as read.
double stored_number(double value, NumberMode mode, const char* what) {
  if (mode == NumberMode::picker) return value;
  double whole = round_half_even(value);
  if (whole < lowest_held_area_number || whole > highest_held_area_number) {
    throw Failure(FailureKind::bad_data, std::string(what) + " out of range");
  }
  return whole + 0.0;
}

/// A count: whole (the picker refuses a fraction, the editor rounds it) and
/// within 0..limit, so that loading never stores outside the table.
int read_count(TextReader& in, NumberMode mode, int limit, const char* what) {
  double value = stored_number(read_number(in, what), mode, what);
  if (!is_whole(value)) {
    throw Failure(FailureKind::bad_data, std::string(what) + " has a fraction");
  }
  if (value < 0 || value > limit) {
    throw Failure(FailureKind::bad_data, std::string(what) + " beyond the table's limits");
  }
  return static_cast<int>(value);
}

/// Reads a set into `fresh`, a table that holds nothing yet; `found` gets
/// the origin lines that ended at a lone LF.
void read_entries(TextReader& in, NumberMode mode, EchoTable& fresh, LineEnds& found) {
  fresh.echo_count = read_count(in, mode, max_echoes, "echo count");
  for (int slot = 1; slot <= fresh.echo_count; ++slot) {
    EchoEntry& entry = fresh.slots[slot];
    entry.area_number = stored_number(read_number(in, "area number"), mode, "area number");
    entry.origin_count = read_count(in, mode, max_origin_lines, "origin count");
    for (int line = 1; line <= entry.origin_count; ++line) {
      std::string& text = entry.origin_lines[line];
      text = in.read_line(origin_line_length, "origin line");
      text.resize(origin_line_length, ' ');
      if (in.last_end_lone_lf()) found.lone_lf.emplace_back(slot, line);
    }
  }
}

/// Reads a set into `fresh`, a table that holds nothing yet; `ends`, when
/// not null, gets how its origin lines ended once the whole set is read.
void read_into(TextReader& in, NumberMode mode, EchoTable& fresh, LineEnds* ends) {
  LineEnds found;
  try {
    read_entries(in, mode, fresh, found);
  } catch (const Failure& f) {
    // An LF inside an origin line of a CR LF file (a hand-made set) ends the
    // line there, and its rest is read as what follows: say so, as that is
    // what made the data wrong.
    if ((f.kind != FailureKind::bad_data && f.kind != FailureKind::end_of_data) ||
        found.lone_lf.empty() || !in.cr_line_ends_seen())
      throw;
    const auto [slot, line] = found.lone_lf.front();
    throw Failure(f.kind, std::string(f.what()) + " (origin line " + std::to_string(line) +
                              " of echo " + std::to_string(slot) +
                              " ends at an LF without a CR, so the rest of that line was read "
                              "as what follows it)");
  }
  found.cr = in.cr_line_ends_seen();
  if (ends != nullptr) *ends = std::move(found);
}

void load(TextReader& in, NumberMode mode, EchoTable& table, LineEnds* ends = nullptr) {
  // Read into a table of its own, so that `table` changes only when the
  // whole file loaded; then only what was read moves over (no line is
  // copied), and every position not read keeps what it held.
  auto loaded = std::make_unique<EchoTable>();
  read_into(in, mode, *loaded, ends);
  table.echo_count = loaded->echo_count;
  for (int slot = 1; slot <= loaded->echo_count; ++slot) {
    EchoEntry& from = loaded->slots[slot];
    EchoEntry& to = table.slots[slot];
    to.area_number = from.area_number;
    to.origin_count = from.origin_count;
    for (int line = 1; line <= from.origin_count; ++line) {
      to.origin_lines[line].swap(from.origin_lines[line]);
    }
  }
}

/// Runs `step` on the set file, NULs in its lines as `nuls` says; a
/// failure of its data names the file.
/// A writer's lock on it is waited for `lock_wait_ms` (0: tried once).
template <typename Step>
void on_set_file(std::string_view dos_name, NulRule nuls, long lock_wait_ms, const Step& step) {
  auto file =
      std::make_unique<dos::InputFile>(dos_name, dos::Reading{.named_by = {},
                                                              .most_bytes = most_set_file_bytes,
                                                              .lock_wait_ms = lock_wait_ms});
  TextReader in(*file);
  if (nuls == NulRule::kept) in.keep_nul_characters();
  try {
    step(in);
  } catch (const Failure& f) {
    // Failures of the file itself name it already; those of its data not.
    if (f.kind != FailureKind::end_of_data && f.kind != FailureKind::bad_data) throw;
    throw dos::failure_in(dos_name, f);
  }
}

}  // namespace

void load_origin_set(std::string_view dos_name, NumberMode mode, EchoTable& table, NulRule nuls,
                     LineEnds* ends) {
  on_set_file(dos_name, nuls, dos::lock_wait_seconds * 1000L,
              [&](TextReader& in) { load(in, mode, table, ends); });
}

std::unique_ptr<EchoTable> loaded_origin_set(std::string_view dos_name, NumberMode mode,
                                             NulRule nuls, LineEnds* ends, long lock_wait_ms) {
  auto table = std::make_unique<EchoTable>();
  on_set_file(dos_name, nuls, lock_wait_ms,
              [&](TextReader& in) { read_into(in, mode, *table, ends); });
  return table;
}

void load_origin_set_bytes(std::string_view bytes, NumberMode mode, EchoTable& table) {
  TextReader in(bytes);
  load(in, mode, table);
}

// ---------------------------------------------------------------------------
// Saving

namespace {

/// A number right-justified in three columns, then CR LF.
std::string number_line(double value) {
  std::string digits = shortest_text(value + 0.0);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), ' ');
  return digits + "\r\n";
}

}  // namespace

std::string origin_set_bytes(const EchoTable& table) {
  if (table.echo_count < 0 || table.echo_count > max_echoes) {
    throw Failure(FailureKind::bad_data, "echo count beyond the table's limits");
  }
  std::string bytes;
  bytes.reserve(largest_set_file_bytes);
  bytes += number_line(table.echo_count);
  for (int slot = 1; slot <= table.echo_count; ++slot) {
    const EchoEntry& entry = table.slots[slot];
    if (entry.origin_count < 0 || entry.origin_count > max_origin_lines) {
      throw Failure(FailureKind::bad_data, "origin count beyond the table's limits");
    }
    bytes += number_line(entry.area_number);
    bytes += number_line(entry.origin_count);
    for (int line = 1; line <= entry.origin_count; ++line) {
      // As fixed_text gives it, without a string of its own for each line.
      const std::string_view text =
          std::string_view(entry.origin_lines[line]).substr(0, origin_line_length);
      bytes += text;
      bytes.append(origin_line_length - text.size(), ' ');
      bytes += "\r\n";
    }
  }
  return bytes;
}

void save_origin_set(std::string_view dos_name, const EchoTable& table) {
  std::string bytes;
  try {
    bytes = origin_set_bytes(table);
  } catch (const Failure& f) {
    throw dos::failure_in(dos_name, f);
  }
  dos::refuse_non_file(dos_name);
  dos::replace_file(dos_name, bytes);
}
