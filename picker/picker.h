#pragma once
// The origin picker's run: one pass from the banner to echoorig.ctl.  The
// pieces are separate so that the choice of a line, the output line and the
// command line can each be checked on their own.

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/file_writing.h"
#include "shared/origin_set.h"
#include "shared/version.h"

inline constexpr std::string_view picker_version = KEST_VERSION;
/// "TOLVA", the version, ". " and the maker's notice: exactly 60 characters.
extern const std::string_view picker_banner;
inline constexpr std::string_view wait_message =
    "TOLVA is doing it's thing. Hold on for a few seconds.........";
inline constexpr std::string_view not_found_message = " was not found. Are you sure you made one?";
inline constexpr std::string_view output_file_name = "echoorig.ctl";

/// Where the picker's texts go.  On a terminal (ansi) the PC colours become
/// ANSI colour sequences and clearing clears the screen; anywhere else (a
/// pipe, cron) every text is a plain line and nothing else is written.
struct PickerScreen {
  std::ostream& out;
  bool ansi = false;
  /// Where a failure's cause goes as one line, beside the screen's message:
  /// standard error, so that cron's mail or a log tells why, not only the
  /// status.  None when null.
  std::ostream* causes = nullptr;
  /// -q: no banner, no wait message, no clearing: nothing but the causes.
  bool quiet = false;
  /// -v: where an output in place of echoorig.ctl tells each file it wrote
  /// (standard error); none when null.
  std::ostream* told = nullptr;
  /// Where what a run that succeeds has to tell goes (a Ctrl-Z that
  /// readers stop at before the lines /A added): standard error, after the
  /// screen's last clear.  None when null.
  std::ostream* notes = nullptr;
};

struct EchoOutputs;

/// What the command line asks for.
struct PickerRequest {
  bool append_mode = false;
  std::string origin_set_name;  ///< upper-cased; may be empty
  /// --also's sets, DOS names upper-cased as the command line is, in order:
  /// their echoes follow those of origin_set_name, in the same one write.
  std::vector<std::string> also;
  /// The set a failure names: the one in hand (being loaded) when it came.
  std::string set_in_hand;
};

/// The command line, or a name given in an option, in the PC's bytes: it
/// arrives in UTF-8, as the shell and cron pass it, and names the file whose
/// name shows the same.  unusable_name for a character CP437 lacks.
std::string pc_bytes(std::string_view command_line);

/// Takes the command line (the text after the program name): leading blanks
/// skipped, a-z upper-cased, "/A" and the one character after it taken as
/// the switch.  Exactly "/A" leaves no name at all: unusable_name.
PickerRequest take_command_line(std::string_view command_line);
/// The command line and --also's names, which arrive in UTF-8 as the
/// command line does and become DOS names the same way.
PickerRequest take_request(std::string_view command_line, std::span<const std::string> also);

/// The uniform generator, drawn once per echo entry: a draw is a whole
/// number below 2^53, the fraction draw / 2^53 of [0, 1) (the top 53 bits
/// of the 64-bit Mersenne Twister's output).
struct OriginGenerator {
  explicit OriginGenerator(std::uint64_t seed) : engine(seed) {}
  std::uint64_t next();
  std::mt19937_64 engine;
};

/// Draws span [0, 2^53).
inline constexpr std::uint64_t draw_span = std::uint64_t{1} << 53;

/// The origin line number that `draw` (below draw_span) picks from an entry
/// of `origin_count` lines (0 to 35): 1 to origin_count, and 1 for no lines.
/// The first and last lines come up half again as often as those between:
/// the system has always chosen so.  Whole-number arithmetic that gives,
/// for every draw, the line of the double-precision rule it has always
/// been: floor(u * (count + 1) + 0.5) with u = draw / 2^53, each step
/// rounded as a double is, the result kept within 1 and the count.
int draw_origin_line(std::uint64_t draw, int origin_count);

/// The area number in its shortest decimal form, without an exponent:
/// 7, -5, 2.5, 123456789.
std::string area_number_text(double area_number);
/// The output line for an entry, without its CR LF: the area number with
/// its blanks in front, a blank, and the 60 characters of the origin line.
std::string output_line(double area_number, std::string_view origin_line);

/// The bytes written to echoorig.ctl for a loaded table: one output line and
/// CR LF per entry in slot order.  The generator is drawn once per entry; an
/// entry without origin lines gives no output line, since the 60 NULs of an
/// unloaded position would corrupt the file the BBS reads.
std::string output_lines(const EchoTable& table, OriginGenerator& generator);

/// How long a set's loading waits for a writer's lock: a run waits as long
/// as any writer of ours needs; a dry run tries it once, so that it ends
/// at once with the status the run would give up with.
enum class SetLocks { waited_for, tried };

/// The set the command line names, loaded as the run loads it (an empty
/// name is not_found).  On the heap, as the table is large.  `ends`, when
/// not null, gets how its origin lines ended.
std::unique_ptr<EchoTable> load_requested_set(const PickerRequest& request,
                                              LineEnds* ends = nullptr,
                                              SetLocks locks = SetLocks::waited_for);

struct LoadedSet {
  std::string name;  ///< the DOS name, as the request gives it
  std::unique_ptr<EchoTable> table;
  LineEnds line_ends;  ///< how its origin lines ended, for the check
};
/// Every set of the request, the command line's first, then --also's: all
/// are loaded before any is used, so that a missing or bad one ends the run
/// before anything is written.  The one in hand is kept in set_in_hand.
std::vector<LoadedSet> load_requested_sets(PickerRequest& request,
                                           SetLocks locks = SetLocks::waited_for);

/// The run up to what echoorig.ctl gets: takes the command line and --also's
/// names into `request` (so that a failure handler can name the set), loads
/// the sets and draws their lines from `seed`, the sets one after another.
/// The real run and the dry run both start so.
std::string chosen_lines(std::string_view command_line, std::uint64_t seed, PickerRequest& request,
                         std::span<const std::string> also = {},
                         SetLocks locks = SetLocks::waited_for);

/// The whole run for a command line, seeded with `seed` (run_seed() for a
/// real run).  Returns the exit
/// status: 0, or exit_status() of the failure that ended the run.  With
/// `outputs` asking for one (--each, --synchronet, --template), that output
/// takes the place of echoorig.ctl.
int picker_run(std::string_view command_line, std::uint64_t seed, PickerScreen& screen,
               std::span<const std::string> also = {}, const EchoOutputs* outputs = nullptr);

/// Tells a failure's cause on standard error: "tolva: " in front of each of
/// its lines (a refusal of a tags file tells one line per bad line).
void tell_cause(std::ostream& err, std::string_view cause);

/// The line, CR LF-less and with "tolva: " in front, that tells of a Ctrl-Z
/// before echoorig.ctl's last 128 bytes (shape.hidden_mark): readers stop
/// there, so what follows it, the lines /A adds too, is not read.  The run
/// and the dry run tell it alike.
std::string hidden_mark_note(const dos::AppendShape& shape);

/// Short usage text for --help, -h and /?.
std::string picker_usage();
/// What followed the program name on a DOS command line: the arguments
/// joined by single blanks.
std::string command_line_of(int argc, const char* const* argv);
