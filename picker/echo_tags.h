#pragma once
// Echo tags: FTN software names an echo by its tag, the origin set by its
// area number.  A tags file joins the two, one "AREA TAG" line per echo:
//
//   # echoes of the Byte Barn
//   12 FIDO_CHAT
//   40 fsxnet:general      (Synchronet: GROUP:CODE of its [sub:GROUP:CODE])
//
// AREA is 1 to 200, TAG a word without blanks or control characters; blanks
// or TABs part them and may stand around them.  Lines that begin with '#'
// and blank lines are comments; lines end with LF or CR LF.

#include <array>
#include <string>
#include <string_view>

#include "platform/dos/host_file.h"
#include "shared/origin_set.h"

/// The highest area number a tags file gives a tag.
inline constexpr int highest_tagged_area = 200;

/// The echo tags of a tags file: the tag of each area 1-200, "" where none.
struct EchoTags {
  std::array<std::string, highest_tagged_area + 1> tag;
  std::array<long, highest_tagged_area + 1> line{};  ///< where each tag was given, 0 where none
};

/// Reads a tags file of "AREA TAG" lines (# comments, blank lines); throws
/// Failure (the data-error kind that ends with 65) whose text holds every bad
/// line as "FILE:LINE: cause", one per line.  Refused: a line that is not
/// AREA and TAG, an area out of 1-200, an area twice, a tag twice (ASCII
/// case aside, as FTN software compares tags), a control character, a line
/// longer than 255 characters.  The file opens as every file does
/// (not_found, unusable_name, read_error, busy).
/// `lock_wait_ms`: how long a writer's lock is waited for (0: tried once).
EchoTags read_echo_tags(std::string_view dos_name,
                        long lock_wait_ms = dos::lock_wait_seconds * 1000L);

/// The tag of the echo in slot `slot` of `table` (1 to echo_count), "" when
/// its area has none (an area outside 1-200 or with a fraction never has).
const std::string& tag_of(const EchoTags& tags, const EchoTable& table, int slot);

/// Refuses, as read_echo_tags refuses a bad line, every echo of `table`
/// whose area has no tag in the file `tags_name`: bad_data whose text holds
/// "FILE: no tag for area N (echo S of the set)" for each, one per line.
/// For an output that names its echoes by tag.
void require_tags(const EchoTags& tags, std::string_view tags_name, const EchoTable& table);
