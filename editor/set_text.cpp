#include "editor/set_text.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/dos/dos_name.h"
#include "platform/process/failure.h"
#include "platform/text/cp437.h"

// ---------------------------------------------------------------------------
// Writing the text

namespace {

/// U+2400 SYMBOL FOR NULL: how the text writes a NUL of a line.  Code page
/// 437 shows byte 0 as a blank, which would come back as a blank; this sign
/// is visible to a reader and taken back as NUL.
constexpr char32_t nul_sign = 0x2400;

/// The bytes of an origin line as text: each PC byte as its glyph, a NUL as
/// the sign for it.
void append_line_text(std::string& text, std::string_view bytes) {
  for (std::size_t nul; (nul = bytes.find('\0')) != std::string_view::npos;) {
    append_as_utf8(text, bytes.substr(0, nul));
    text += utf8_encode(nul_sign);
    bytes.remove_prefix(nul + 1);
  }
  append_as_utf8(text, bytes);
}

}  // namespace

std::string set_text(std::string_view set_name, const EchoTable& table,
                     const AreaNames& area_names) {
  std::string text = "# origin set " + cp437_to_utf8(set_name) + "\n";
  text.reserve(64 * 1024);  // room for a full set of ASCII lines
  for (int slot = 1; slot <= table.echo_count; ++slot) {
    const EchoEntry& entry = table.slots[slot];
    const std::string number = std::to_string(static_cast<int>(entry.area_number));
    std::string_view name = dos::without_trailing_blanks(area_names[slot]);
    if (!name.empty()) {
      text.append("# area ").append(number).append(": ").append(cp437_to_utf8(name));
      text += '\n';
    }
    // The number alone keeps this echo apart from one of the same area just
    // before it, and stands for an echo without lines.
    bool same_area_before = slot > 1 && table.slots[slot - 1].area_number == entry.area_number;
    if (entry.origin_count == 0 || same_area_before) text.append(number) += '\n';
    for (int line = 1; line <= entry.origin_count; ++line) {
      text.append(number) += '\t';
      append_line_text(text, dos::without_trailing_blanks(entry.origin_lines[line]));
      text += '\n';
    }
  }
  return text;
}

// ---------------------------------------------------------------------------
// Reading the text

namespace {

/// The names of the bytes no set can hold, as a refusal tells them.
const char* unstorable_byte_name(int byte) {
  switch (byte) {
    case '\n': return "LF";
    case '\r': return "CR";
    case 0x1A: return "Ctrl-Z";
    default: return nullptr;
  }
}

std::string code_point_text(char32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
  return text;
}

/// A printable character as a refusal shows it: itself, as it was typed,
/// with its code point.
std::string shown_character(char32_t code) {
  return "\"" + utf8_encode(code) + "\" (" + code_point_text(code) + ")";
}

bool is_control(char32_t code) { return code < 0x20 || (code >= 0x7F && code < 0xA0); }

/// A field of a line as a refusal quotes it: as it was typed, cut to 40
/// characters ("..." after the quote tells that it goes on).
std::string quoted_field(std::string_view field) {
  constexpr std::size_t most = 40;
  std::size_t end = 0;
  for (std::size_t characters = 0; end < field.size() && characters < most; ++characters) {
    Utf8Step step = utf8_decode(field.substr(end));
    end += step.length > 0 ? static_cast<std::size_t>(step.length) : field.size() - end;
  }
  std::string quoted = "\"" + control_glyphs(field.substr(0, end)) + "\"";
  if (end < field.size()) quoted += "...";
  return quoted;
}

/// A number as a refusal shows it, cut to 40 digits.
std::string shown_number(std::string_view digits) {
  return digits.size() <= 40 ? std::string(digits) : std::string(digits.substr(0, 40)) + "...";
}

/// `text` without a character cut off at its end: a line kept only in part
/// may end in the middle of one.
std::string_view without_cut_character(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    Utf8Step step = utf8_decode(text.substr(at));
    if (step.length == 0) return text.substr(0, at);
    at += static_cast<std::size_t>(step.length);
  }
  return text;
}

/// Why a line holds something no line of a set's text may: a CR other than
/// that of a CR LF, text that is not UTF-8, a control character (a TAB
/// aside, which the origin line checks); empty when it holds none of them.
std::string line_fault(std::string_view text) {
  // Most lines are printable ASCII and TABs alone: none of the faults below
  // can be in them, and one pass tells so.
  std::size_t plain = 0;
  while ((plain = printable_ascii_end(text, plain)) < text.size() && text[plain] == '\t') ++plain;
  if (plain == text.size()) return {};
  if (text.find('\r') != std::string_view::npos) return "a CR inside the line";
  if (!is_utf8(text)) return "not UTF-8 text";
  while (!text.empty()) {
    text.remove_prefix(printable_ascii_end(text));  // most of any text
    if (text.empty()) break;
    Utf8Step step = utf8_decode(text);
    text.remove_prefix(static_cast<std::size_t>(step.length));
    if (step.code == '\t' || !is_control(step.code)) continue;
    std::string fault = "the control character " + code_point_text(step.code) + " inside the line";
    // A C0 control or DEL in a set is written as its PC glyph.
    const int byte = step.code < 0x80 ? static_cast<int>(step.code) : -1;
    if (byte > 0 && !unstorable_byte_name(byte)) {
      fault += " (a set's byte " + std::to_string(byte) + " is written as its glyph \"" +
               utf8_encode(cp437_to_unicode(static_cast<unsigned char>(byte))) + "\")";
    }
    return fault;
  }
  return {};
}

/// Stores the text of an origin line (UTF-8 without control characters but
/// TAB) as its PC bytes into `line`, filled with blanks to 60; returns why
/// it cannot be stored, empty when it can.
std::string store_origin_text(std::string_view text, std::string& line) {
  char bytes[origin_line_length];
  std::size_t characters = 0;
  auto keep = [&](std::string_view run) {
    if (characters < origin_line_length) {
      std::size_t n = std::min(run.size(), origin_line_length - characters);
      std::memcpy(bytes + characters, run.data(), n);
    }
    characters += run.size();
  };
  while (!text.empty()) {
    // Printable ASCII, most of any text, is its own byte: whole runs of it
    // are taken at once.
    std::size_t run = printable_ascii_end(text);
    if (run > 0) {
      keep(text.substr(0, run));
      text.remove_prefix(run);
      continue;
    }
    Utf8Step step = utf8_decode(text);
    text.remove_prefix(static_cast<std::size_t>(step.length));
    // The export writes a set's byte 9 as its glyph; a TAB typed into the
    // text is the separator put in the wrong place.
    if (step.code == '\t') return "a TAB inside the origin line";
    int byte = step.code == nul_sign ? 0 : unicode_to_cp437(step.code);
    if (byte < 0) {
      return shown_character(step.code) + " is not in the PC character set (code page 437)";
    }
    if (const char* name = unstorable_byte_name(byte)) {
      return shown_character(step.code) + " would be stored as " + name +
             ", which an origin set cannot hold";
    }
    const char stored = static_cast<char>(byte);
    keep(std::string_view(&stored, 1));
  }
  if (characters > origin_line_length) {
    return std::to_string(characters) + " characters, more than the 60 an origin line holds";
  }
  std::memset(bytes + characters, ' ', origin_line_length - characters);
  line = std::string(bytes, origin_line_length);  // made at its length: one allocation
  return {};
}

/// What an area number at the start of a line gives.
struct AreaNumber {
  int value = 0;
  std::size_t length = 0;  ///< bytes of the number in the line
  std::string refusal;
};

AreaNumber area_number_at_start(std::string_view line) {
  AreaNumber number;
  std::size_t i = line.starts_with('-') ? 1 : 0;
  std::size_t digits_start = i;
  long long value = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
    if (i - digits_start < 9) value = value * 10 + (line[i] - '0');
    ++i;
  }
  std::string_view field = line.substr(0, line.find('\t'));
  std::string_view digits = line.substr(0, i);
  if (i == digits_start) {
    number.refusal = quoted_field(field) + " is not an area number";
  } else if (i < line.size() && line[i] == ' ') {
    number.refusal = "no TAB directly after the area number " + shown_number(digits);
  } else if (i < line.size() && line[i] != '\t') {
    number.refusal = quoted_field(field) + " is not a whole number";
  } else {
    if (digits_start == 1) value = -value;
    if (i - digits_start > 9 || value < lowest_held_area_number ||
        value > highest_held_area_number) {
      number.refusal =
          shown_number(digits) + " is beyond the area numbers the editor holds (-32768 to 32767)";
    }
    number.value = static_cast<int>(value);
  }
  number.length = i;
  return number;
}

/// A comment: a line that begins with '#', or holds nothing but blanks and
/// TABs (a file of quotes with an empty line, a line a text editor indented).
bool is_comment(std::string_view line) {
  return line.starts_with('#') || line.find_first_not_of(" \t") == std::string_view::npos;
}

/// "26th", as a refusal counts.
std::string ordinal(int n) {
  const char* suffix = "th";
  if (n % 100 < 11 || n % 100 > 13) {
    if (n % 10 == 1) suffix = "st";
    if (n % 10 == 2) suffix = "nd";
    if (n % 10 == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

}  // namespace

struct SetTextReader::State {
  std::unique_ptr<EchoTable> table = std::make_unique<EchoTable>();  // numbers 0, no text
  SetTextReading reading;
  long line_number = 1;
  std::string line;           ///< the first bytes of the line being read, at most longest_text_line
  bool cr_past_kept = false;  ///< a CR came after them: it ends the line, or it is inside it
  std::size_t total = 0;      ///< bytes taken, at most set_text_bound
  bool ended = false;         ///< the reading ended early
  // The echo the lines go to, counted on past the table's limits, so that
  // each line after a limit is refused once, for what is wrong with it.
  int echoes = 0;         ///< echoes begun
  int area = 0;           ///< the area number of the last one
  int lines_in_echo = 0;  ///< origin lines given to it
  std::string scratch;    ///< where a line beyond the limits is stored to be checked
};

namespace {

void refuse(SetTextReader::State& s, std::string what) {
  if (s.reading.refusals.size() < static_cast<std::size_t>(told_refusals)) {
    s.reading.refusals.push_back({s.line_number, std::move(what)});
  } else {
    ++s.reading.more_refusals;
  }
}

/// Takes one line without its LF.  `cut` tells that only its first bytes
/// are there, the line going on past longest_text_line: it is refused.
void take_line(SetTextReader::State& s, std::string_view text, bool cut) {
  if (s.line_number == 1 && text.starts_with(byte_order_mark)) {
    text.remove_prefix(byte_order_mark.size());
  }
  if (cut) {
    text = without_cut_character(text);
    if (s.cr_past_kept) return refuse(s, "a CR inside the line");
  } else {
    if (text.ends_with('\r')) text.remove_suffix(1);
    if (is_comment(text)) return;
  }
  if (std::string fault = line_fault(text); !fault.empty()) return refuse(s, std::move(fault));
  AreaNumber number = area_number_at_start(text);
  if (!number.refusal.empty()) return refuse(s, std::move(number.refusal));
  if (cut) {
    return refuse(s, "over " + std::to_string(longest_text_line) +
                         " bytes, more than a line with an origin line of 60 characters holds");
  }

  EchoTable& t = *s.table;
  const bool alone = number.length == text.size();
  if (alone || s.echoes == 0 || s.area != number.value) {
    ++s.echoes;
    s.area = number.value;
    s.lines_in_echo = 0;
    if (s.echoes > max_echoes) {
      return refuse(s, "a " + ordinal(s.echoes) + " echo; a set holds at most 25");
    }
    EchoEntry& entry = t.slots[++t.echo_count];
    entry.area_number = number.value;
    entry.origin_count = 0;
  }
  if (alone) return;

  ++s.lines_in_echo;
  const bool in_table = s.echoes <= max_echoes && s.lines_in_echo <= max_origin_lines;
  std::string& stored = in_table ? t.slots[t.echo_count].origin_lines[s.lines_in_echo] : s.scratch;
  std::string refusal =
      store_origin_text(dos::without_trailing_blanks(text.substr(number.length + 1)), stored);
  if (!refusal.empty()) return refuse(s, std::move(refusal));
  if (s.lines_in_echo > max_origin_lines) {
    // The line that begins an echo past the 25th was refused already.
    if (s.echoes > max_echoes) return;
    return refuse(s, "a " + ordinal(s.lines_in_echo) + " origin line for area " +
                         std::to_string(number.value) + "; an echo holds at most 35");
  }
  if (in_table) ++t.slots[t.echo_count].origin_count;
}

/// Adds the next bytes of a line to what is kept of it.  False when they
/// make it longer than any line of a set's text: more than longest_text_line
/// bytes before its trailing blanks and the CR of a CR LF, unless it is a
/// comment or a blank line.
bool add_to_line(SetTextReader::State& s, std::string_view part) {
  std::size_t room = longest_text_line - std::min(longest_text_line, s.line.size());
  s.line.append(part.substr(0, room));
  if (part.size() <= room) return true;
  part.remove_prefix(room);
  std::string_view kept = s.line;
  if (s.line_number == 1 && kept.starts_with(byte_order_mark)) {
    kept.remove_prefix(byte_order_mark.size());
  }
  if (kept.starts_with('#')) return true;
  const bool blank = kept.find_first_not_of(" \t") == std::string_view::npos;
  for (char c : part) {
    if (s.cr_past_kept) return false;  // a byte after that CR: it was inside the line
    if (c == ' ' || (c == '\t' && blank)) continue;
    if (c != '\r') return false;
    s.cr_past_kept = true;
  }
  return true;
}

void next_line(SetTextReader::State& s) {
  s.line.clear();
  s.cr_past_kept = false;
  ++s.line_number;
}

}  // namespace

SetTextReader::SetTextReader() : s_(std::make_unique<State>()) {}
SetTextReader::~SetTextReader() = default;

bool SetTextReader::take(std::string_view bytes) {
  State& s = *s_;
  if (s.ended) return false;
  std::string_view within = bytes.substr(0, set_text_bound - s.total);
  const bool past_bound = within.size() < bytes.size();
  s.total += within.size();
  while (!within.empty()) {
    const void* lf = std::memchr(within.data(), '\n', within.size());
    std::size_t n =
        lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - within.data()) : within.size();
    if (!add_to_line(s, within.substr(0, n))) {
      take_line(s, s.line, true);
      s.ended = true;
      return false;
    }
    within.remove_prefix(n);
    if (lf) {
      take_line(s, s.line, false);
      next_line(s);
      within.remove_prefix(1);
    }
  }
  if (past_bound) {
    refuse(s, "the text goes on past 1 MiB, more than any set's text");
    s.ended = true;
    return false;
  }
  return true;
}

SetTextReading SetTextReader::finish(EchoTable& table) {
  State& s = *s_;
  // The last line needs no line end.
  if (!s.ended && (!s.line.empty() || s.cr_past_kept)) take_line(s, s.line, false);
  s.ended = true;
  if (s.reading.taken()) table = std::move(*s.table);
  return std::move(s.reading);
}

SetTextReading read_set_text(std::string_view text, EchoTable& table) {
  SetTextReader reader;
  reader.take(text);
  return reader.finish(table);
}

SetTextReading read_set_text(int fd, EchoTable& table) {
  SetTextReader reader;
  // Not cleared first: read() fills what is used.
  std::unique_ptr<char[]> buffer(new char[65536]);
  for (;;) {
    ssize_t n = ::read(fd, buffer.get(), 65536);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A descriptor left non-blocking by whoever gave it: wait for bytes.
      pollfd ready{fd, POLLIN, 0};
      if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    if (n < 0) {
      throw Failure(FailureKind::read_error,
                    std::string("standard input: ") + std::strerror(errno));
    }
    if (n == 0 || !reader.take(std::string_view(buffer.get(), static_cast<std::size_t>(n)))) break;
  }
  return reader.finish(table);
}
