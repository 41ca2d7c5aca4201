#include "shared/origin_set.h"

#include <charconv>
#include <cmath>
#include <memory>

#include "platform/dos/file_writing.h"
#include "platform/dos/host_file.h"
#include "platform/dos/input_files.h"
#include "platform/dos/text_reader.h"
#include "platform/text/cp437.h"

// ---------------------------------------------------------------------------
// Fixed text and the initial tables

std::string fixed_text(std::string_view text, std::size_t n) {
  std::string out(text.substr(0, n));
  out.resize(n, ' ');
  return out;
}

namespace {

EchoTable table_filled_with(char fill) {
  EchoTable table;
  for (EchoEntry& entry : table.slots) {
    for (std::string& line : entry.origin_lines) line.assign(origin_line_length, fill);
  }
  return table;
}

}  // namespace

EchoTable picker_initial_table() { return table_filled_with('\0'); }
EchoTable blank_table() { return table_filled_with(' '); }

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
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);  // from_chars takes no plus sign
  double value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) bad_number(text, what);
  return value + 0.0;  // -0 reads as 0
}

}  // namespace

double round_half_even(double x) {
  double below = std::floor(x);
  double rest = x - below;
  if (rest > 0.5) return below + 1;
  if (rest < 0.5) return below;
  return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

bool is_message_area(double area_number) {
  return area_number >= lowest_message_area && area_number <= highest_message_area &&
         area_number == std::floor(area_number);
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
  if (value != std::floor(value)) {
    throw Failure(FailureKind::bad_data, std::string(what) + " has a fraction");
  }
  if (value < 0 || value > limit) {
    throw Failure(FailureKind::bad_data, std::string(what) + " beyond the table's limits");
  }
  return static_cast<int>(value);
}

void load_entries(TextReader& in, NumberMode mode, EchoTable& loaded, LineEnds& found) {
  loaded.echo_count = read_count(in, mode, max_echoes, "echo count");
  for (int slot = 1; slot <= loaded.echo_count; ++slot) {
    EchoEntry& entry = loaded.slots[slot];
    entry.area_number = stored_number(read_number(in, "area number"), mode, "area number");
    entry.origin_count = read_count(in, mode, max_origin_lines, "origin count");
    for (int line = 1; line <= entry.origin_count; ++line) {
      entry.origin_lines[line] =
          fixed_text(in.read_line(origin_line_length, "origin line"), origin_line_length);
      if (in.last_end_lone_lf()) found.lone_lf.emplace_back(slot, line);
    }
  }
}

void load(TextReader& in, NumberMode mode, EchoTable& table, LineEnds* ends = nullptr) {
  LineEnds found;
  auto loaded = std::make_unique<EchoTable>(table);
  try {
    load_entries(in, mode, *loaded, found);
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
  table = std::move(*loaded);
  found.cr = in.cr_line_ends_seen();
  if (ends != nullptr) *ends = std::move(found);
}

}  // namespace

void load_origin_set(std::string_view dos_name, NumberMode mode, EchoTable& table, NulRule nuls,
                     LineEnds* ends) {
  auto file = std::make_unique<dos::InputFile>(
      dos_name, dos::Reading{.named_by = {}, .most_bytes = most_set_file_bytes});
  TextReader in(*file);
  if (nuls == NulRule::kept) in.keep_nul_characters();
  try {
    load(in, mode, table, ends);
  } catch (const Failure& f) {
    // Failures of the file itself name it already; those of its data not.
    if (f.kind != FailureKind::end_of_data && f.kind != FailureKind::bad_data) throw;
    throw dos::failure_in(dos_name, f);
  }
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
  char text[64];
  auto [end, error] = std::to_chars(text, text + sizeof text, value + 0.0);
  std::string digits = error == std::errc() ? std::string(text, end) : "0";
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), ' ');
  return digits + "\r\n";
}

}  // namespace

std::string origin_set_bytes(const EchoTable& table) {
  if (table.echo_count < 0 || table.echo_count > max_echoes) {
    throw Failure(FailureKind::bad_data, "echo count beyond the table's limits");
  }
  std::string bytes = number_line(table.echo_count);
  for (int slot = 1; slot <= table.echo_count; ++slot) {
    const EchoEntry& entry = table.slots[slot];
    if (entry.origin_count < 0 || entry.origin_count > max_origin_lines) {
      throw Failure(FailureKind::bad_data, "origin count beyond the table's limits");
    }
    bytes += number_line(entry.area_number);
    bytes += number_line(entry.origin_count);
    for (int line = 1; line <= entry.origin_count; ++line) {
      bytes += fixed_text(entry.origin_lines[line], origin_line_length);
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
