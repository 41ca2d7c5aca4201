/*
 * Reads a tags file into memory, cuts it at the first Ctrl-Z and hands it line by line to
 * take_line, which either stores an area's tag or notes a refusal in the shared Reading. A bad
 * line does not stop the reading: the refusals are thrown together at the end, so a caller gets
 * the tags of a file without bad lines or a Failure. Afterwards tag_of leads from an echo's slot
 * over its area number to the tag, and require_tags gathers the echoes for which that finds
 * nothing.
 */
#include "picker/echo_tags.h"

#include <cmath>
#include <vector>

#include "picker/picker.h"
#include "platform/dos/dos_name.h"
#include "platform/dos/input_files.h"
#include "platform/text/pc_case.h"

namespace {

/// More bytes than any tags file holds (200 lines and their comments): a
/// longer file (a wrong name, /dev/zero behind a link) is refused as soon
/// as the bound is passed, never read whole.
constexpr std::size_t tags_file_bound = 1024 * 1024;
constexpr std::size_t longest_tags_line = 255;
/// The refused lines a reading tells; the rest are only counted.
constexpr int told_refusals = 20;

struct Reading {
  std::string file;  ///< the name as messages show it
  EchoTags tags;
  // Indexed by area, beside tags.tag: the tag keeps its case for the output while this copy is
  // what duplicates are compared by.
  std::vector<std::string> upper_tag_of_area = std::vector<std::string>(highest_tagged_area + 1);
  std::string refusals;
  long refused = 0;
};

void refuse(Reading& r, long line, const std::string& cause) {
  if (++r.refused <= told_refusals)
    r.refusals += r.file + ":" + std::to_string(line) + ": " + cause + "\n";
}

bool blank(char c) { return c == ' ' || c == '\t'; }

/// The area of a line's first word, 0 when it is no number of 1 to 200.
int area_of(std::string_view word) {
  // Three digits at most keep the sum under 1000, so it cannot overflow; "012" is area 12, "0012"
  // is refused.
  if (word.empty() || word.size() > 3) return 0;
  int area = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return 0;
    area = area * 10 + (c - '0');
  }
  return area <= highest_tagged_area ? area : 0;
}

void take_line(Reading& r, long number, std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > longest_tags_line) {
    refuse(r, number,
           std::to_string(line.size()) + " characters, more than a line of a tags file holds");
    return;
  }
  // Comment lines pass these checks too, since '#' is looked for further down.
  for (char c : line) {
    // A plain char may be signed: 0xC3 would then be negative and compare as below 0x20.
    auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7f) {
      refuse(r, number, "a control character in the line");
      return;
    }
    if (u >= 0x80) {
      refuse(r, number, "a character outside ASCII, which an echo tag never holds");
      return;
    }
  }
  std::size_t start = 0;
  while (start < line.size() && blank(line[start])) ++start;
  if (start == line.size() || line[start] == '#') return;
  std::vector<std::string_view> words;
  for (std::size_t i = start; i < line.size();) {
    std::size_t end = i;
    while (end < line.size() && !blank(line[end])) ++end;
    words.push_back(line.substr(i, end - i));
    i = end;
    while (i < line.size() && blank(line[i])) ++i;
  }
  // The area is judged before the words are counted, so "TAG" alone is told as a bad area number,
  // "12" alone as an area without a tag.
  int area = area_of(words[0]);
  if (area == 0) {
    refuse(r, number, "\"" + std::string(words[0]) + "\" is no area number of 1 to 200");
    return;
  }
  if (words.size() != 2) {
    refuse(r, number, words.size() == 1 ? "an area without a tag" : "more than an area and a tag");
    return;
  }
  // Lines count from 1, so 0 means untagged. A refused line stores nothing: after "12 TWO WORDS" a
  // later "12 CHAT" is no duplicate.
  if (r.tags.line[area] != 0) {
    refuse(r, number,
           "area " + std::to_string(area) + " tagged twice (first on line " +
               std::to_string(r.tags.line[area]) + ")");
    return;
  }
  std::string upper = dos::ascii_upper(words[1]);
  for (int other = 1; other <= highest_tagged_area; ++other)
    if (r.upper_tag_of_area[other] == upper) {
      refuse(r, number,
             "tag " + std::string(words[1]) + " given twice (first on line " +
                 std::to_string(r.tags.line[other]) + ")");
      return;
    }
  r.tags.tag[area] = std::string(words[1]);
  r.tags.line[area] = number;
  r.upper_tag_of_area[area] = std::move(upper);
}

}  // namespace

EchoTags read_echo_tags(std::string_view dos_name, long lock_wait_ms) {
  Reading r;
  r.file = dos::shown_name(dos_name);
  std::string bytes;
  {
    dos::InputFile file(
        dos_name, dos::Reading{.named_by = {}, .most_bytes = 0, .lock_wait_ms = lock_wait_ms});
    // The bound is tested after each block, so at most one block is held beyond it; exactly 1 MiB
    // still passes.
    for (std::string_view block = file.read_block(); !block.empty(); block = file.read_block()) {
      bytes.append(block);
      if (bytes.size() > tags_file_bound)
        throw Failure(FailureKind::bad_data,
                      r.file + ": the file goes on past 1 MiB, more than any tags file");
    }
  }
  // As every text of the PC's, the data ends at the first Ctrl-Z.
  if (std::size_t z = bytes.find('\x1a'); z != std::string::npos) bytes.resize(z);
  std::string_view rest = bytes;
  // A last line without LF is taken whole, and a final LF starts no further line.
  for (long number = 1; !rest.empty(); ++number) {
    std::size_t end = rest.find('\n');
    take_line(r, number, rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  if (r.refused > told_refusals)
    r.refusals += r.file + ": and " + std::to_string(r.refused - told_refusals) + " more\n";
  if (r.refused > 0) {
    r.refusals.pop_back();
    throw Failure(FailureKind::bad_data, r.refusals);
  }
  return r.tags;
}

const std::string& tag_of(const EchoTags& tags, const EchoTable& table, int slot) {
  static const std::string none;
  double area = table.slots[slot].area_number;
  // The range is tested before the cast, which is undefined for a double no int can hold; the
  // negated form turns NaN away as well. 12.5 fails against its floor, 12.
  if (!(area >= 1 && area <= highest_tagged_area) || area != std::floor(area)) return none;
  return tags.tag[static_cast<int>(area)];
}

// Slots count from 1, and every echo without a tag is told, with no limit as told_refusals sets
// for lines.
void require_tags(const EchoTags& tags, std::string_view tags_name, const EchoTable& table) {
  std::string refusals;
  for (int slot = 1; slot <= table.echo_count; ++slot) {
    if (!tag_of(tags, table, slot).empty()) continue;
    refusals += dos::shown_name(tags_name) + ": no tag for area " +
                area_number_text(table.slots[slot].area_number) + " (echo " + std::to_string(slot) +
                " of the set)\n";
  }
  if (refusals.empty()) return;
  refusals.pop_back();
  throw Failure(FailureKind::bad_data, refusals);
}
