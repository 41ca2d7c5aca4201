#pragma once
// The outputs that take the place of echoorig.ctl (one file per echo,
// Synchronet's msgs.ini, a template): the run draws its lines as for
// echoorig.ctl, each output plans the files it would write and checks every
// one of them, and only then is the first written.  A dry run shows the
// plan instead of writing it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "picker/echo_tags.h"
#include "picker/picker.h"

/// One echo of the loaded sets and the line drawn for it.
struct DrawnEcho {
  std::string set_name;  ///< the DOS name of its set
  const EchoTable* table = nullptr;
  int slot = 0;     ///< its slot in the table, 1 to echo_count
  int drawn = 0;    ///< the line drawn, 1 to origin_count; 0 when it has no lines
  std::string tag;  ///< its area's tag; empty without a tags file or a tag
  const EchoEntry& entry() const { return table->slots[slot]; }
  double area() const { return entry().area_number; }
};

/// The sets of a run, drawn.
struct DrawnSets {
  std::vector<LoadedSet> sets;  ///< the command line's, then --also's
  std::string tags_name;        ///< the tags file's DOS name; empty when none was given
  EchoTags tags;
  /// Every echo of every set, in the order echoorig.ctl gets them; the
  /// generator drawn once per echo, as for echoorig.ctl, so that one seed
  /// gives the same lines in every output.
  std::vector<DrawnEcho> echoes;
  /// How the files of the run were and are to be locked: tried once in a
  /// dry run (the sets, msgs.ini, each target), waited for in a run.
  SetLocks locks = SetLocks::waited_for;
};

/// Loads the sets of the command line and --also, and the tags file when
/// `tags_name` (PC bytes) is not empty, and draws a line for every echo
/// from `seed`.  A failure names the file in hand in request.set_in_hand.
/// Refuses /A (unusable_name), which appends to echoorig.ctl alone.
DrawnSets draw_sets(std::string_view command_line, std::uint64_t seed, PickerRequest& request,
                    std::span<const std::string> also, std::string_view tags_name,
                    SetLocks locks = SetLocks::waited_for);

/// The lock wait of a read, and the lock check of a target, for `locks`.
long lock_wait_ms(SetLocks locks);
dos::LockTry target_lock(SetLocks locks);

/// Refuses every echo without a tag (bad_data, one "TAGS: no tag ..." line
/// each), for an output that names its echoes by tag.  Without a tags file
/// every echo lacks one: unusable_name, naming `needed_by` (the option).
void require_echo_tags(const DrawnSets& drawn, std::string_view needed_by);

/// An origin line as it goes out: its 60-character field without the
/// trailing blanks.
std::string_view field_text(std::string_view origin_line);

/// A file an output would write.
struct PlannedFile {
  std::string name;          ///< the DOS name; empty for standard output
  std::string bytes;         ///< its whole new content
  std::string index;         ///< a file to remove once it is written (GoldED+'s .sdx); empty: none
  bool index_there = false;  ///< the index was there when the plan was checked
  bool utf8 = false;         ///< its bytes are UTF-8 (--charset=utf-8), not the PC's
  /// For a file edited in place (msgs.ini): what it held when it was read,
  /// and the most bytes it may hold.  It is written only while it still
  /// holds them, so that a change another program made since is not lost.
  std::optional<std::string> read_as;
  std::size_t bound = 0;
};

/// The bytes of the file `dos_name`, read through the DOS file services; a
/// file of more than `bound` bytes is refused (bad_data) as soon as the
/// bound is passed, never read whole.
std::string read_bounded_file(std::string_view dos_name, std::size_t bound,
                              SetLocks locks = SetLocks::waited_for);

/// What an output would write, checked: every target passed the checks its
/// write would meet.
struct OutputPlan {
  std::vector<PlannedFile> files;
  bool per_echo = false;           ///< one file per echo: a dry run heads each with its name
  std::vector<std::string> notes;  ///< what -v tells besides the files, such as a key added
};

/// Writes the planned files in order, each through dos::replace_file (to
/// `out` for standard output), and removes each one's index after it.  A
/// file larger than the file size limit is refused (write_error) before
/// the first is written, and a file edited in place that changed since it
/// was read is refused (busy: try again).  A failure part way throws it: the files before stay
/// written, the one that failed keeps its old bytes, the rest are not touched.  With `verbose`,
/// each file written and index removed is told there, and the notes.
void write_plan(const OutputPlan& plan, std::ostream& out, std::ostream* verbose);

/// What a dry run shows of the plan on `out`: the bytes each file would get
/// (headed "==> NAME <==" for one file per echo), as CP437 glyphs in UTF-8
/// with LF line ends when `readable`; on `err`, each index that would be
/// removed, and with `verbose` the notes.  A file larger than the file size
/// limit is refused first, as write_plan refuses it.
void show_plan(const OutputPlan& plan, bool readable, std::ostream& out, std::ostream& err,
               bool verbose);
