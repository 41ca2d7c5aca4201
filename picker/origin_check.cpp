#include "picker/origin_check.h"

#include "picker/picker.h"
#include "platform/files/dos_name.h"

namespace {

constexpr std::string_view origin_prefix = " * Origin: ";

/// Takes a decimal number of at most 5 digits up to 65535 from the front of
/// `text`; false when there is none.
bool take_number(std::string_view& text, unsigned& value) {
  std::size_t digits = 0;
  value = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    if (digits == 5) return false;
    value = value * 10 + static_cast<unsigned>(text[digits] - '0');
    ++digits;
  }
  if (digits == 0 || value > 65535) return false;
  text.remove_prefix(digits);
  return true;
}

bool take_char(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

bool is_domain_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

}  // namespace

bool is_ftn_address(std::string_view text) {
  unsigned zone = 0, net = 0, node = 0, point = 0;
  if (!take_number(text, zone) || zone == 0 || !take_char(text, ':')) return false;
  if (!take_number(text, net) || !take_char(text, '/') || !take_number(text, node)) return false;
  if (take_char(text, '.') && !take_number(text, point)) return false;
  if (take_char(text, '@')) {
    if (text.empty()) return false;
    for (char c : text) {
      if (!is_domain_char(c)) return false;
    }
    text = {};
  }
  return text.empty();
}

std::size_t ftn_origin_length(std::string_view origin_line, std::string_view address) {
  return origin_prefix.size() + dos::without_trailing_blanks(origin_line).size() + 2 +
         address.size() + 1;
}

std::vector<OriginFinding> origin_findings(const EchoTable& table, std::string_view address) {
  std::vector<OriginFinding> findings;
  for (int slot = 1; slot <= table.echo_count; ++slot) {
    const EchoEntry& entry = table.slots[slot];
    for (int line = 1; line <= entry.origin_count; ++line) {
      const std::string_view text = dos::without_trailing_blanks(entry.origin_lines[line]);
      std::size_t length = ftn_origin_length(text, address);
      if (length > ftn_origin_limit) {
        findings.push_back({slot, line,
                            std::to_string(length) + " characters as an origin line, " +
                                std::to_string(length - ftn_origin_limit) + " over " +
                                std::to_string(ftn_origin_limit)});
      }
      if (text.empty()) {
        findings.push_back({slot, line, "empty origin line"});
        continue;
      }
      for (int earlier = 1; earlier < line; ++earlier) {
        if (dos::without_trailing_blanks(entry.origin_lines[earlier]) == text) {
          findings.push_back(
              {slot, line,
               "repeats line " + std::to_string(earlier) + ", so that text comes up more often"});
          break;
        }
      }
    }
  }
  return findings;
}

std::string finding_line(std::string_view set_name, const EchoTable& table,
                         const OriginFinding& finding) {
  return dos::shown_name(set_name) + ":" + area_number_text(table.slots[finding.slot].area_number) +
         ":" + std::to_string(finding.line) + ": " + finding.what;
}
