#pragma once
// Synchronet in place (--synchronet=MSGS.INI): Synchronet's message areas
// ("subs") are sections [sub:GROUP:CODE] of ctrl/msgs.ini, and SBBSecho
// takes each one's origin from its key fidonet_origin=, re-read at every
// run.  The picker sets that key for each tagged echo, the tag being the
// GROUP:CODE of its section, and leaves every other byte of the file as it
// was: comments, order, indentation, blank lines, line ends.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "picker/output_plan.h"

/// What fidonet_origin= holds: Synchronet keeps 50 characters and cuts the
/// rest, so a longer line is refused, never cut.
inline constexpr std::size_t synchronet_origin_limit = 50;

/// The origin to give one sub.
struct SubOrigin {
  std::string tag;     ///< GROUP:CODE; the section is [sub:GROUP:CODE], ASCII case aside
  std::string origin;  ///< the bytes after "fidonet_origin="
};

/// msgs.ini with the subs' origins set.
struct MsgsIniEdit {
  std::string bytes;                 ///< the whole new file
  std::vector<std::size_t> missing;  ///< the subs (their indexes) that no section names
  std::vector<std::string> notes;    ///< one per sub: "[sub:X] fidonet_origin set" or "... added"
  std::string fault;                 ///< a section given twice ("LINE: ..."); empty when none
};

/// Sets fidonet_origin= in the section of each sub.  A key already there
/// (every one, should the section hold it twice) gets the new value after
/// its '=' and the blanks after it; a section without it gets the key
/// after its last key (after its header when it has none), indented and
/// spaced around '=' as that key, with its line end.  Sections are lines
/// "[NAME]" (blanks around allowed), keys lines "NAME=VALUE"; lines that
/// begin with ';' or '#' are comments.  Lines end with LF or CR LF, each
/// as it was.
MsgsIniEdit set_sub_origins(std::string_view ini, const std::vector<SubOrigin>& subs);

/// The new msgs.ini for the drawn echoes, checked: every echo needs a tag,
/// every tag a section (refused as TAGS:LINE: cause), every origin line of
/// a tagged echo (not only the one drawn, so that a run's success does not
/// hang on its draw) must fit fidonet_origin= whole: at most 50 characters,
/// no control character, no blank in front (an INI reader drops it), else
/// bad_data with one "SET:AREA:LINE: cause" each.  An area in the sets
/// twice is refused too: a sub has one origin.  msgs.ini is read through the
/// DOS file services and checked as its write would be; nothing is written.
OutputPlan plan_synchronet(const DrawnSets& drawn, std::string_view msgs_ini);
