#include "editor/set_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>

#include "platform/files/cp437.h"
#include "platform/files/dos_name.h"
#include "platform/files/failure.h"

namespace {

// The area numbers a set the editor opens may hold: 16 bits, beyond the
// 1 to 200 it lets a user type, as a hand-made set may have others.
constexpr int lowest_held_area_number = -32768;
constexpr int highest_held_area_number = 32767;

}  // namespace

// ---------------------------------------------------------------------------
// Writing the text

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
      append_as_utf8(text, dos::without_trailing_blanks(entry.origin_lines[line]));
      text += '\n';
    }
  }
  return text;
}

// ---------------------------------------------------------------------------
// Reading the text

namespace {

/// Lines of an input stream, read through a buffer.  A line keeps at most
/// `keep` bytes: anything but blanks beyond them only sets `overflow`, so
/// that a line without end costs no memory, while blanks at the end of a
/// line (which are dropped anyway) never make it too long.
class TextLines {
 public:
  explicit TextLines(std::istream& in) : in_(in) {}

  /// The next line without its LF; false at the end of the input.
  bool next(std::string& line, bool& overflow) {
    line.clear();
    overflow = false;
    bool started = false;
    for (;;) {
      if (position_ == length_ && !refill()) return started;
      started = true;
      const char* begin = buffer_ + position_;
      const void* lf = std::memchr(begin, '\n', length_ - position_);
      std::size_t n =
          lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : length_ - position_;
      take(std::string_view(begin, n), line, overflow);
      position_ += n;
      if (lf) {
        ++position_;
        return true;
      }
    }
  }

 private:
  static constexpr std::size_t keep = 4096;

  static void take(std::string_view part, std::string& line, bool& overflow) {
    std::size_t room = keep - std::min(keep, line.size());
    line.append(part.substr(0, room));
    if (part.size() > room && part.substr(room).find_first_not_of(" \r") != std::string_view::npos)
      overflow = true;
  }

  bool refill() {
    if (!in_) return false;
    in_.read(buffer_, sizeof buffer_);
    length_ = static_cast<std::size_t>(in_.gcount());
    position_ = 0;
    if (in_.bad()) throw Failure(FailureKind::read_error, "standard input could not be read");
    return length_ > 0;
  }

  std::istream& in_;
  char buffer_[65536];
  std::size_t length_ = 0, position_ = 0;
};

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

/// A character as a refusal shows it: itself where it has a glyph, with
/// its code point.
std::string shown_character(char32_t code) {
  bool control = code < 0x20 || (code >= 0x7F && code < 0xA0);
  return control ? code_point_text(code)
                 : "\"" + utf8_encode(code) + "\" (" + code_point_text(code) + ")";
}

/// Stores the text of an origin line as its PC bytes into `line`, filled
/// with blanks to 60; returns why it cannot be stored, empty when it can.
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
    std::size_t run = 0;
    while (run < text.size() && text[run] >= 0x20 && text[run] < 0x7F) ++run;
    if (run > 0) {
      keep(text.substr(0, run));
      text.remove_prefix(run);
      continue;
    }
    Utf8Step step = utf8_decode(text);
    bool malformed =
        step.length == 0 || (step.code == 0xFFFD && text.substr(0, 3) != "\xEF\xBF\xBD");
    if (malformed) return "not UTF-8 text";
    text.remove_prefix(static_cast<std::size_t>(step.length));
    int byte = unicode_to_cp437(step.code);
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
  line.assign(bytes, characters);
  line.resize(origin_line_length, ' ');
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
  std::string field(line.substr(0, line.find('\t')));
  if (i == digits_start) {
    number.refusal = "\"" + cp437_to_utf8(field) + "\" is not an area number";
  } else if (i < line.size() && line[i] == ' ') {
    number.refusal = "no TAB directly after the area number " + std::string(line.substr(0, i));
  } else if (i < line.size() && line[i] != '\t') {
    number.refusal = "\"" + cp437_to_utf8(field) + "\" is not a whole number";
  } else {
    if (digits_start == 1) value = -value;
    if (i - digits_start > 9 || value < lowest_held_area_number ||
        value > highest_held_area_number) {
      number.refusal = std::string(line.substr(0, i)) +
                       " is beyond the area numbers the editor holds (-32768 to 32767)";
    }
    number.value = static_cast<int>(value);
  }
  number.length = i;
  return number;
}

bool is_comment(std::string_view line) {
  return line.empty() || line.front() == '#' ||
         line.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

std::optional<SetTextRefusal> read_set_text(std::istream& in, EchoTable& table) {
  auto built = std::make_unique<EchoTable>(blank_table());
  EchoTable& t = *built;
  TextLines lines(in);
  std::string line;
  bool overflow = false;
  for (long line_number = 1; lines.next(line, overflow); ++line_number) {
    auto refuse = [&](std::string what) { return SetTextRefusal{line_number, std::move(what)}; };
    std::string_view text = line;
    if (text.ends_with('\r')) text.remove_suffix(1);
    if (line_number == 1 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (is_comment(text)) continue;

    AreaNumber number = area_number_at_start(text);
    if (!number.refusal.empty()) return refuse(number.refusal);
    const bool alone = number.length == text.size();
    const EchoEntry* last = t.echo_count > 0 ? &t.slots[t.echo_count] : nullptr;
    if (alone || !last || last->area_number != number.value) {
      if (t.echo_count == max_echoes) return refuse("a 26th echo; a set holds at most 25");
      EchoEntry& entry = t.slots[++t.echo_count];
      entry.area_number = number.value;
      entry.origin_count = 0;
    }
    if (alone) continue;

    EchoEntry& entry = t.slots[t.echo_count];
    if (overflow) return refuse("over 1000 characters, more than the 60 an origin line holds");
    if (entry.origin_count == max_origin_lines) {
      return refuse("a 36th origin line for area " + std::to_string(number.value) +
                    "; an echo holds at most 35");
    }
    std::string refusal =
        store_origin_text(dos::without_trailing_blanks(text.substr(number.length + 1)),
                          entry.origin_lines[entry.origin_count + 1]);
    if (!refusal.empty()) return refuse(std::move(refusal));
    ++entry.origin_count;
  }
  table = std::move(t);
  return std::nullopt;
}
