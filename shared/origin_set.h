#pragma once
// The origin set file and the echo table that holds it in memory, shared by
// the picker and the editor.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/host_file.h"
#include "platform/process/failure.h"

inline constexpr int max_echoes = 25;
inline constexpr int max_origin_lines = 35;
inline constexpr int origin_line_length = 60;

/// The largest set file the format holds: the echo count's line, then for
/// each of 25 echoes its two number lines and 35 origin lines, every line
/// ended by CR LF (numbers in three columns): 54,505 bytes.
inline constexpr std::uint64_t largest_set_file_bytes =
    5 + max_echoes * (2 * 5 + max_origin_lines * (origin_line_length + 2));
/// A set file larger than this is refused before a byte of it is read, so
/// that a huge or sparse file planted as a set cannot hold a run for
/// minutes.  Four times the largest set leaves room for what the readers
/// take besides (wider numbers, trailing blanks, NULs, text after the data).
inline constexpr std::uint64_t most_set_file_bytes = 4 * largest_set_file_bytes;

/// The area numbers the editor holds: the PC's 16-bit integers.  A set may
/// hold any of them (a hand-made one too); only a message area is typed.
inline constexpr int lowest_held_area_number = -32768;
inline constexpr int highest_held_area_number = 32767;
/// The BBS has message areas 1 to 200 only.
inline constexpr int lowest_message_area = 1;
inline constexpr int highest_message_area = 200;

/// Whether `area_number` names a message area: a whole number from 1 to 200.
bool is_message_area(double area_number);

/// A text of fixed length n: cut after n characters or filled with blanks.
std::string fixed_text(std::string_view text, std::size_t n);

/// One echo entry of the table.
struct EchoEntry {
  double area_number = 0;  ///< a whole number in the editor (16-bit range);
                           ///< the picker keeps a fraction as read
  int origin_count = 0;    ///< 0 to 35: origin_lines[1..origin_count] are in use
  /// [1..35], 60 bytes each; [0] unused
  std::array<std::string, max_origin_lines + 1> origin_lines;
};

struct EchoTable {
  int echo_count = 0;                           ///< slots 1..echo_count are in use
  std::array<EchoEntry, max_echoes + 1> slots;  ///< [1..25]; [0] unused
};

/// The nearest whole number, from two equally near the even one (1.5 and
/// 2.5 both give 2), as the PC rounds a number into an integer.
double round_half_even(double x);

/// How numbers are stored: the editor rounds to a 16-bit integer (half to
/// even, out of range a failure); the picker keeps the value as read.
enum class NumberMode { editor, picker };

/// The picker's table before loading: all numbers 0, no line held (each
/// empty).  The picker reads no position that was not loaded: an entry's
/// draw falls among its own lines, and an entry without lines writes none.
EchoTable picker_initial_table();
/// The editor's cleared table: all numbers 0, every line 60 blanks.
EchoTable blank_table();
/// The same done to a table or an entry in place: each line is filled with
/// blanks where it is, so that a table that held lines takes no new memory.
void make_blank(EchoTable& table);
void make_blank(EchoEntry& entry);

/// What loading does with a NUL character in an origin line: the programs
/// leave it out, as the PC programs read a line; the editor's export keeps
/// it, so that its text shows every byte of the file.
enum class NulRule { left_out, kept };

/// How the origin lines of a loaded file ended, for the check.  The line
/// rule ends a line at a lone LF as at a CR, so that a set a Linux editor
/// wrote loads; in a file whose lines end with CR LF, a lone LF is rather
/// one that came inside a line (a hand-made set), and the rest of that line
/// is read as what comes next in the file.
struct LineEnds {
  bool cr = false;                           ///< some line of the file ended with a CR (or CR LF)
  std::vector<std::pair<int, int>> lone_lf;  ///< (slot, line) of origin lines ended by a lone LF
};

/// Loads an origin set file into `table` (which is replaced only when the
/// whole file loaded).  Failures: not_found, unusable_name, read_error,
/// end_of_data (the data ends before the last announced line), bad_data
/// (a number that is not decimal, out of range, a count beyond the table's
/// limits or, for a count, with a fraction), busy (a writer held the file's
/// lock lock_wait_seconds).
/// `ends`, when not null, gets how the origin lines ended.
void load_origin_set(std::string_view dos_name, NumberMode mode, EchoTable& table,
                     NulRule nuls = NulRule::left_out, LineEnds* ends = nullptr);
/// The same into a new table, as picker_initial_table() gives one, which
/// holds nothing but what the file gave: loaded straight into it.  A
/// writer's lock is waited for `lock_wait_ms` (0 tries it once, for a dry
/// run: busy at once).
std::unique_ptr<EchoTable> loaded_origin_set(std::string_view dos_name, NumberMode mode,
                                             NulRule nuls = NulRule::left_out,
                                             LineEnds* ends = nullptr,
                                             long lock_wait_ms = dos::lock_wait_seconds * 1000L);
/// The same as load_origin_set from bytes in memory.
void load_origin_set_bytes(std::string_view bytes, NumberMode mode, EchoTable& table);

/// The file image of a table, exactly as it is saved.
std::string origin_set_bytes(const EchoTable& table);
/// Saves the table under `dos_name`, replacing any file atomically.
void save_origin_set(std::string_view dos_name, const EchoTable& table);
