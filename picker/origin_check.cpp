/*
 * Judges FTN addresses and measures the origin lines of a loaded set against them. address_fault
 * and aka_of turn address text into a verdict or an Aka, and area_in_two_akas finds overlaps,
 * which should be ruled out before the check because for_area takes the first AKA that fits.
 * origin_findings then walks the echoes, echo_findings appends what it finds for each to one
 * shared vector, and finding_line formats a finding with the same table it came from. Slots and
 * lines count from 1 throughout, which leaves 0 free to mean none or the whole echo.
 */
#include "picker/origin_check.h"

#include <algorithm>
#include <array>

#include "picker/picker.h"
#include "platform/dos/dos_name.h"
#include "platform/text/cp437.h"

namespace {

// 11 characters with its blanks, all of which count towards the length of the line.
constexpr std::string_view origin_prefix = " * Origin: ";

// ---------------------------------------------------------------------------
// Addresses

/// Takes the decimal digits at the front of `text` (at most 5, up to
/// 65535); nothing when there are none or too many.
std::optional<std::string_view> take_number(std::string_view& text) {
  // Counts the whole run of digits before judging it, so "123456" is refused instead of being read
  // as 12345 with a 6 left over.
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // With one to five digits, stoul below can neither throw nor overflow. The limit is on digits as
  // well as on value: "000001" is refused although it is 1.
  if (digits == 0 || digits > 5) return std::nullopt;
  std::string_view number = text.substr(0, digits);
  if (std::stoul(std::string(number)) > 65535) return std::nullopt;
  // The text moves on only after success. The number is returned as written, because address_fault
  // still has to see its leading zeros.
  text.remove_prefix(digits);
  return number;
}

// Consumes the character only when it matches, so a caller can try an optional part and go on with
// the text untouched.
bool take_char(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// Compares plain ASCII ranges, so the result does not depend on the locale and bytes above 0x7F
// are refused.
bool is_domain_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

/// An address taken apart: its numbers as written, and the domain.
struct AddressParts {
  // Views into the text that was parsed, so that text must outlive the parts. After parts_of
  // succeeds there are three or four.
  std::vector<std::string_view> numbers;  ///< zone, net, node and maybe point
  std::string_view domain;
};

// Each round takes a number and then the separator that may follow it. "2:280/464" takes 2 and
// ':', 280 and '/', then 464; no '.' follows, so it ends with three numbers.
std::optional<AddressParts> parts_of(std::string_view text) {
  AddressParts parts;
  for (char separator : {':', '/', '.'}) {
    std::optional<std::string_view> number = take_number(text);
    if (!number) return std::nullopt;
    parts.numbers.push_back(*number);
    if (!take_char(text, separator)) {
      // Only the point may be missing: zone and net need what follows them.
      if (separator != '.') return std::nullopt;
      break;
    }
    // The point has no separator of its own after it, so it is read here and not in a fourth
    // round. A '.' with no number behind it is refused.
    if (separator == '.') {
      std::optional<std::string_view> point = take_number(text);
      if (!point) return std::nullopt;
      parts.numbers.push_back(*point);
    }
  }
  if (take_char(text, '@')) {
    // An '@' promises a domain, so "2:280/464@" is refused rather than read as an address without
    // one.
    if (text.empty()) return std::nullopt;
    for (char c : text) {
      if (!is_domain_char(c)) return std::nullopt;
    }
    // The domain takes all that is left; clearing the text lets the check for leftovers below
    // pass.
    parts.domain = text;
    text = {};
  }
  // Refuses anything left over, such as a trailing blank or the ".2" of "2:280/464.1.2", and a
  // zone of 0 in any spelling. numbers[0] exists, since a round without a number has returned
  // already.
  if (!text.empty() || std::stoul(std::string(parts.numbers[0])) == 0) return std::nullopt;
  return parts;
}

/// The address as a tosser prints it: each number without leading zeros.
std::string printed_form(const AddressParts& parts) {
  // separators[i] goes in front of number i: nothing before the zone, and four entries for at most
  // four numbers.
  static constexpr std::string_view separators[] = {"", ":", "/", "."};
  std::string text;
  for (std::size_t i = 0; i < parts.numbers.size(); ++i) {
    text += separators[i];
    // Converting to a number and back drops the zeros: "02:0280/464" becomes "2:280/464".
    text += std::to_string(std::stoul(std::string(parts.numbers[i])));
  }
  if (!parts.domain.empty()) text += "@" + std::string(parts.domain);
  return text;
}

}  // namespace

// Tests the form first, then leading zeros, then the domain's length, and tells only the first
// fault. The later tests need the parts that the first one yields.
std::string address_fault(std::string_view text) {
  const std::string quoted = "\"" + control_glyphs(text) + "\"";
  std::optional<AddressParts> parts = parts_of(text);
  if (!parts) {
    return quoted +
           " is not an FTN address (zone:net/node, optionally .point and @domain, such as "
           "2:280/464 or 1:123/45.6@fidonet)";
  }
  for (std::string_view number : parts->numbers) {
    // A lone "0" is a proper number, as in node 0, so only longer ones are tested: "0464" and "00"
    // are faults.
    if (number.size() > 1 && number.front() == '0') {
      return quoted +
             " has a leading zero, which no tosser prints: give the address as your "
             "mail software writes it, such as " +
             printed_form(*parts);
    }
  }
  if (parts->domain.size() > ftn_domain_limit) {
    return quoted + " has a domain of " + std::to_string(parts->domain.size()) +
           " characters; an FTN domain has at most " + std::to_string(ftn_domain_limit);
  }
  return "";
}

bool is_ftn_address(std::string_view text) { return address_fault(text).empty(); }

std::size_t ftn_origin_length(std::string_view origin_line, std::string_view address) {
  // The 2 is " (" and the last 1 is ")". With the 9 characters of 2:280/464, a text of 56 gives 11
  // + 56 + 2 + 9 + 1 = 79, just the limit.
  return origin_prefix.size() + dos::without_trailing_blanks(origin_line).size() + 2 +
         address.size() + 1;
}

// ---------------------------------------------------------------------------
// Per-echo addresses

namespace {

/// An area number of an --aka: 1 to 200 in decimal digits alone.
std::optional<int> aka_area(std::string_view text) {
  // Three characters at most keep the sum below within 999, so it cannot overflow. A leading zero
  // is allowed here, unlike in an address: "012" is area 12.
  if (text.empty() || text.size() > 3) return std::nullopt;
  int area = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    area = area * 10 + (c - '0');
  }
  if (!is_message_area(area)) return std::nullopt;
  return area;
}

/// "12", "12-20": the range; nothing for anything else.
std::optional<std::pair<int, int>> aka_range(std::string_view text) {
  // Without a dash, substr gets npos and yields the whole text, and the number serves as both
  // ends. In "12-20-3" the second part is "20-3", which aka_area refuses.
  const std::size_t dash = text.find('-');
  std::optional<int> first = aka_area(text.substr(0, dash));
  std::optional<int> last =
      dash == std::string_view::npos ? first : aka_area(text.substr(dash + 1));
  // A range may not run backwards: "20-12" is refused, while "12-12" is just area 12.
  if (!first || !last || *last < *first) return std::nullopt;
  return std::pair{*first, *last};
}

}  // namespace

// On success `why` is left empty, whatever it held before; on failure it holds the reason.
std::optional<Aka> aka_of(std::string_view text, std::string& why) {
  const std::size_t equals = text.find('=');
  Aka aka;
  std::string_view areas = text.substr(0, equals);
  // Without an '=' the loop is skipped and the text is refused as a whole.
  bool areas_good = equals != std::string_view::npos;
  // Takes one list item per round: "12,14-16" gives {12, 12}, then {14, 16}, and the break leaves
  // areas_good true. An empty item, as in "12," or "=1:1/1", is refused by aka_range, so success
  // means at least one range.
  while (areas_good) {
    const std::size_t comma = areas.find(',');
    std::optional<std::pair<int, int>> range = aka_range(areas.substr(0, comma));
    if (!range) {
      areas_good = false;
    } else {
      aka.areas.push_back(*range);
      if (comma == std::string_view::npos) break;
      areas.remove_prefix(comma + 1);
    }
  }
  if (!areas_good) {
    why = "\"" + control_glyphs(text) +
          "\" is not AREAS=ADDRESS (AREAS an area from 1 to 200 such as 12, a range such as "
          "12-20, or a list such as 12,14-16)";
    return std::nullopt;
  }
  // An '=' at the very end gives an empty address, which address_fault refuses.
  aka.address = std::string(text.substr(equals + 1));
  why = address_fault(aka.address);
  if (!why.empty()) return std::nullopt;
  return aka;
}

namespace {

// Both ends of a range belong to it.
bool covers(const Aka& aka, int area) {
  for (auto [first, last] : aka.areas) {
    if (area >= first && area <= last) return true;
  }
  return false;
}

}  // namespace

// Returns a reference into this object, so it holds only while the object lives and is not
// changed. `is_aka` may be null; otherwise it is set on every path.
const std::string& CheckAddresses::for_area(double area_number, bool* is_aka) const {
  if (is_aka) *is_aka = false;
  // Tested before the cast because area_number is a double that may hold a fraction or a value no
  // int can take. Such an echo is measured with the main address.
  if (is_message_area(area_number)) {
    for (const Aka& aka : akas) {
      if (covers(aka, static_cast<int>(area_number))) {
        if (is_aka) *is_aka = true;
        return aka.address;
      }
    }
  }
  return main;
}

// Tries the areas in rising order, so the lowest shared one is returned: "10-20" and "15" give 15.
std::optional<int> area_in_two_akas(const std::vector<Aka>& akas) {
  for (int area = lowest_message_area; area <= highest_message_area; ++area) {
    int claims = 0;
    // Counts AKAs, not ranges: one AKA with "1-5,3" claims area 3 once, so it does not clash with
    // itself.
    for (const Aka& aka : akas) claims += covers(aka, area);
    if (claims > 1) return area;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Findings

namespace {

/// The first earlier echo of the same area, or 0.
int earlier_echo_of_area(const EchoTable& table, int slot) {
  for (int earlier = 1; earlier < slot; ++earlier) {
    if (table.slots[earlier].area_number == table.slots[slot].area_number) return earlier;
  }
  return 0;
}

// Splits the byte into its two hex digits: 0x1B has 1 above and 11 below, giving "0x1B". The
// unsigned parameter keeps the index from going negative.
std::string hex_byte(unsigned char byte) {
  static constexpr char digits[] = "0123456789ABCDEF";
  return std::string("0x") + digits[byte >> 4] + digits[byte & 15];
}

/// The bytes of a line that mail software takes as more than a character,
/// one finding for each kind, at its first column.
void byte_findings(std::string_view text, int slot, int line, std::vector<OriginFinding>& found) {
  // The lambdas below capture nothing, so they convert to these function pointers and the table
  // can be constexpr.
  struct Kind {
    bool (*is)(unsigned char);
    std::string (*name)(unsigned char);
    std::string_view why;
  };
  // No byte belongs to two kinds: the second leaves out 0x01, so ^A is not reported twice.
  static constexpr Kind kinds[] = {
      {[](unsigned char b) { return b == 0x01; },
       [](unsigned char) { return std::string("^A (0x01)"); },
       "it begins an FTN kludge line, which mail software hides"},
      {[](unsigned char b) { return b < 0x20 && b != 0x01; },
       [](unsigned char b) { return "control byte " + hex_byte(b); },
       "mail software may drop it or act on it"},
      {[](unsigned char b) { return b == 0x7F; },
       [](unsigned char) { return std::string("0x7F (DEL)"); },
       "a control byte to mail software, which may drop it"},
      {[](unsigned char b) { return b == 0x8D; }, [](unsigned char) { return std::string("0x8D"); },
       "a soft CR in FTN, where mail software may break the line"},
  };
  // Most lines hold none of these bytes: one plain pass tells, before the
  // kinds are told apart.
  auto suspect = [](char c) {
    // Where char is signed, 0x8D would be negative and count as below 0x20; the cast keeps the
    // kinds apart.
    const auto b = static_cast<unsigned char>(c);
    // Has to cover every byte the kinds match. A kind added to the table alone would be missed in
    // lines that hold none of these bytes.
    return b < 0x20 || b == 0x7F || b == 0x8D;
  };
  if (std::none_of(text.begin(), text.end(), suspect)) return;
  for (const Kind& kind : kinds) {
    // For "a", tab, "b", tab, "c" the first is index 1 and the count 2: "control byte 0x09 at
    // column 2 (and 1 more in the line)". Different control bytes of the second kind are counted
    // together under the name of the first.
    std::size_t first = 0, count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (!kind.is(static_cast<unsigned char>(text[i]))) continue;
      if (count++ == 0) first = i;
    }
    if (count == 0) continue;
    std::string what = kind.name(static_cast<unsigned char>(text[first])) + " at column " +
                       std::to_string(first + 1);
    if (count > 1) what += " (and " + std::to_string(count - 1) + " more in the line)";
    found.push_back({slot, line, what + ": " + std::string(kind.why)});
  }
}

/// What the target software of the check finds in a line beyond the FTN
/// origin line: its own field's limit, or what its reader changes.
void target_findings(std::string_view text, CheckTarget target, int slot, int line,
                     std::vector<OriginFinding>& found) {
  // A text of 53 characters is reported as 3 over the 50. The early return also keeps the unsigned
  // subtraction from wrapping.
  auto too_long = [&](std::string_view field) {
    if (text.size() <= origin_field_limit) return;
    found.push_back({slot, line,
                     std::to_string(text.size()) + " characters, " +
                         std::to_string(text.size() - origin_field_limit) + " over the " +
                         std::to_string(origin_field_limit) + " " + std::string(field) + " holds"});
  };
  const bool blank_in_front = !text.empty() && text.front() == ' ';
  // There is no default, so a compiler can warn when a new CheckTarget has no case here.
  switch (target) {
    case CheckTarget::ftn: break;
    case CheckTarget::synchronet:
      too_long("that Synchronet's fidonet_origin=");
      if (blank_in_front) {
        found.push_back({slot, line, "a blank in front, which Synchronet's msgs.ini reader drops"});
      }
      break;
    case CheckTarget::mystic: too_long("that Mystic's Origin field"); break;
    case CheckTarget::golded:
      // At least two characters, or a lone quote would count as both the opening and the closing
      // one.
      if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        found.push_back({slot, line, "double quotes around it, which GoldED+ strips"});
      }
      if (blank_in_front) found.push_back({slot, line, "a blank in front, which GoldED+ drops"});
      break;
  }
}

/// An LF inside a line of a CR LF file: the line rule ends the line there.
bool cut_by_lone_lf(const LineEnds* ends, int slot, int line) {
  // Where lines end with a plain LF, every LF is a proper end and there is nothing to report.
  // Without `ends` the test is left out.
  if (ends == nullptr || !ends->cr) return false;
  for (const auto& [s, l] : ends->lone_lf)
    if (s == slot && l == line) return true;
  return false;
}

void echo_findings(const EchoTable& table, int slot, const CheckAddresses& addresses,
                   const LineEnds* ends, std::vector<OriginFinding>& found) {
  const EchoEntry& entry = table.slots[slot];
  // A bad area number does not end the check: the echo's lines are still measured.
  if (!is_message_area(entry.area_number)) {
    found.push_back(
        {slot, 0, "area number is no whole number from 1 to 200: no message area has it"});
  }
  if (int earlier = earlier_echo_of_area(table, slot)) {
    found.push_back({slot, 0,
                     "echo " + std::to_string(earlier) +
                         " has this area too, so echoorig.ctl gets two lines for it"});
  }
  if (entry.origin_count == 0) {
    found.push_back({slot, 0, "no origin lines, so tolva writes no line for this echo"});
  }
  bool is_aka = false;
  const std::string& address = addresses.for_area(entry.area_number, &is_aka);
  // Entry 0 stays empty so that the indexes match the line numbers. The entries are views, so the
  // table must not change meanwhile.
  std::array<std::string_view, max_origin_lines + 1> texts;  // as the BBS sends them
  // All texts are trimmed before the main loop, so lengths and repeats are judged on the same
  // form: two lines that differ only in trailing blanks count as a repeat.
  for (int line = 1; line <= entry.origin_count; ++line) {
    texts[line] = dos::without_trailing_blanks(entry.origin_lines[line]);
  }
  for (int line = 1; line <= entry.origin_count; ++line) {
    const std::string_view text = texts[line];
    if (cut_by_lone_lf(ends, slot, line)) {
      found.push_back({slot, line,
                       "ends at an LF without a CR, though the set's lines end with CR LF: what "
                       "followed the LF on that line is read as the next line of the set"});
    }
    std::size_t length = ftn_origin_length(text, address);
    // A text of 60 characters with 2:280/464 makes 83, reported as 4 over 79.
    if (length > ftn_origin_limit) {
      found.push_back({slot, line,
                       std::to_string(length) + " characters as an origin line" +
                           (is_aka ? " from " + address : std::string()) + ", " +
                           std::to_string(length - ftn_origin_limit) + " over " +
                           std::to_string(ftn_origin_limit)});
    }
    if (text.empty()) {
      found.push_back({slot, line, "empty origin line"});
      // An empty line has nothing for the later tests to look at, and two empty lines would
      // otherwise be called repeats.
      continue;
    }
    target_findings(text, addresses.target, slot, line, found);
    // Stops at the first match, so a third copy names the earliest line and gets one finding, not
    // two.
    for (int earlier = 1; earlier < line; ++earlier) {
      if (texts[earlier] == text) {
        found.push_back(
            {slot, line,
             "repeats line " + std::to_string(earlier) + ", so that text comes up more often"});
        break;
      }
    }
    byte_findings(text, slot, line, found);
  }
}

}  // namespace

// Findings come out in the order of slots and are not sorted by area number.
std::vector<OriginFinding> origin_findings(const EchoTable& table, const CheckAddresses& addresses,
                                           const LineEnds* ends) {
  std::vector<OriginFinding> findings;
  for (int slot = 1; slot <= table.echo_count; ++slot)
    echo_findings(table, slot, addresses, ends, findings);
  return findings;
}

std::string finding_line(std::string_view set_name, const EchoTable& table,
                         const OriginFinding& finding) {
  const double area = table.slots[finding.slot].area_number;
  const std::string area_text = area_number_text(area);
  std::string where = dos::shown_name(set_name) + ":" + area_text + ":";
  if (finding.line > 0) where += std::to_string(finding.line) + ":";
  // The finding's own echo is counted too, so more than 1 means that the area number alone does
  // not tell which echo is meant.
  int echoes_of_area = 0;
  for (int slot = 1; slot <= table.echo_count; ++slot)
    echoes_of_area += table.slots[slot].area_number == area;
  if (echoes_of_area > 1) {
    where += " echo " + std::to_string(finding.slot) + " (area " + area_text + "):";
  }
  return where + " " + finding.what;
}
