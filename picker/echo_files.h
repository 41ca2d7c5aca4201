#pragma once
// One file per echo (--each=PATTERN): for software that reads an echo's
// origin from a file of its own, as a line drawn per message (GoldED+'s
// "Origin @file", Mystic's @RANDOM=file, MsgEd's per-area file) or as the
// one line of the run.  The pattern names the files:
//
//   /home/bbs/origins/{tag_lower}.txt    {area}, {tag}, {tag_lower}; {{ and }} for braces
//
// Each file holds the line drawn for its echo, or with --lines=all every
// line of the echo in order; each line without the trailing blanks of its
// 60-character field, in CP437 (the bytes FTN packets carry) or UTF-8, with
// LF or CR LF after it.

#include <string>
#include <string_view>
#include <vector>

#include "picker/echo_tags.h"
#include "picker/output_plan.h"

/// Why `pattern` cannot name the files, for a message; empty when it can.
/// Refused: an unknown placeholder, a lone brace, and a pattern without
/// {area}, {tag} or {tag_lower}, which would give every echo one file.
std::string each_pattern_fault(std::string_view pattern);
/// True when the pattern names files by tag, so that --tags must be given.
bool each_pattern_uses_tags(std::string_view pattern);

/// The pattern with its placeholders filled for one echo.
std::string each_file_name(std::string_view pattern, std::string_view area, std::string_view tag);

/// The GoldED+ index beside a file: the name with its extension replaced
/// by .sdx ("ORIGINS/CHAT.TXT" gives "ORIGINS/CHAT.sdx"), or .sdx added
/// where the last part has none.
std::string index_name_of(std::string_view file_name);

/// How each file is written.
struct EachFormat {
  bool all_lines = false;  ///< every line of the echo, not the drawn one
  bool utf8 = false;       ///< UTF-8 in place of the set's CP437 bytes
  bool crlf = false;       ///< CR LF after each line in place of LF
};

/// The bytes of the file of `echo`.
std::string each_file_bytes(const DrawnEcho& echo, const EachFormat& format);

/// The files of every echo, planned and checked: the pattern (PC bytes) is
/// filled for each echo with lines, each target is checked as its write
/// would be (dos::check_replace) and its index as its removal would be;
/// nothing is written.  Failures, each before anything is written: bad_data
/// for an echo without a tag where the pattern needs one (every such echo
/// told), a tag that cannot be part of a file name (every one, as
/// TAGS:LINE), two echoes whose files are one; unusable_name for a file
/// that is one the run reads (a set, the tags file) or that would be its own
/// index; the first target's failure as the write would meet it.
OutputPlan plan_each_files(const DrawnSets& drawn, std::string_view pattern,
                           const EachFormat& format);
