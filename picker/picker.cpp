#include "picker/picker.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <memory>

#include "picker/echo_outputs.h"
#include "platform/dos/dos_name.h"
#include "platform/dos/file_writing.h"
#include "platform/process/exit_status.h"
#include "platform/process/failure.h"
#include "platform/text/cp437.h"
#include "platform/text/pc_colours.h"
#include "shared/number_text.h"

namespace {
constexpr std::string_view makers_notice = "Random origin lines for QBBS echo areas, by KEST";
constexpr std::string_view banner_text =
    "TOLVA " KEST_VERSION ". Random origin lines for QBBS echo areas, by KEST";
static_assert(banner_text.ends_with(makers_notice));
static_assert(banner_text.size() == 60,
              "the banner fills 60 columns: a version of another length needs the notice fitted");
}  // namespace

const std::string_view picker_banner = banner_text;

// ---------------------------------------------------------------------------
// The screen: PC colours on a terminal, plain lines elsewhere

namespace {

/// Clears the screen in the terminal's own colours, cursor at the top left.
void clear_screen(PickerScreen& s) {
  if (s.ansi) s.out << ansi_reset << "\x1b[H\x1b[2J";
  s.out.flush();
}

/// Prints `text` in the colours and ends the line.  The colours are reset
/// before the line end, so that a scrolling terminal paints no new row.
void print_line(PickerScreen& s, std::string_view text, int fg, int bg) {
  if (s.ansi && !text.empty()) {
    s.out << ansi_colours(fg, bg) << text << ansi_reset;
  } else {
    s.out << text;
  }
  s.out << '\n';
  s.out.flush();
}

/// A name from outside as the screen shows it: by its PC glyphs, never as
/// the control bytes it may hold.  Plain output (cron's mail, a log) is
/// UTF-8 whatever the locale; a terminal whose locale is not UTF-8 gets
/// ASCII (shown_glyph's fold), as it could misread UTF-8's bytes.
std::string shown(const PickerScreen& s, std::string_view name) {
  return shown_text(name, !s.ansi || locale_is_utf8());
}

/// Gives the terminal back its own colours.
void restore_colours(PickerScreen& s) {
  if (s.ansi) s.out << ansi_reset;
  s.out.flush();
}

}  // namespace

// ---------------------------------------------------------------------------
// Command line and generator

std::string pc_bytes(std::string_view command_line) {
  std::optional<std::string> bytes = dos::name_from_host_text(command_line);
  if (!bytes) {
    throw Failure(FailureKind::unusable_name,
                  "the command line holds a character the PC's character set lacks");
  }
  return *bytes;
}

PickerRequest take_command_line(std::string_view command_line) {
  // The text up to its CR, as DOS handed it over; a crontab or a script
  // saved with DOS line ends passes that CR along as part of the argument.
  command_line = command_line.substr(0, command_line.find_first_of("\r\n"));
  while (!command_line.empty() && command_line.front() == ' ') command_line.remove_prefix(1);
  // Upper-cased as a whole, switch and name alike.  Unlike a name typed in
  // the editor, the name keeps the blanks after it: "SET1 " is named so in
  // the message, and the DOS lookup still opens SET1 when no "SET1 " exists.
  std::string text = dos::ascii_upper(pc_bytes(command_line));
  PickerRequest request;
  if (text.starts_with("/A")) {
    // The switch and the one character after it go; "/A" alone has no
    // character to spare and no name.
    if (text.size() < 3) throw Failure(FailureKind::unusable_name, "/A without a name");
    request.append_mode = true;
    request.origin_set_name = text.substr(3);
  } else {
    request.origin_set_name = text;
  }
  request.set_in_hand = request.origin_set_name;
  return request;
}

PickerRequest take_request(std::string_view command_line, std::span<const std::string> also) {
  PickerRequest request = take_command_line(command_line);
  for (const std::string& name : also) request.also.push_back(dos::ascii_upper(pc_bytes(name)));
  return request;
}

std::uint64_t OriginGenerator::next() { return engine() >> 11; }

// ---------------------------------------------------------------------------
// Choosing a line and building the output line

namespace {

/// `v` rounded to 53 significant bits, to the nearest and from two equally
/// near to the even one, as a double holds it.
std::uint64_t as_double_rounds(std::uint64_t v) {
  const int width = 64 - std::countl_zero(v);
  if (width <= 53) return v;
  const int cut = width - 53;
  const std::uint64_t rest = v & ((std::uint64_t{1} << cut) - 1);
  const std::uint64_t half = std::uint64_t{1} << (cut - 1);
  std::uint64_t kept = v >> cut;
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  return kept << cut;
}

}  // namespace

int draw_origin_line(std::uint64_t draw, int origin_count) {
  // Rounded, u * (count + 1) runs from 0 to count + 1, the two ends half as
  // likely as the steps between; 0 counts as line 1 and count + 1 as the
  // last line, which so come up half again as often.  In units of 2^-53:
  // the product (below 2^59) and the sum with one half (2^52) are each
  // rounded to a double's 53 bits, and the whole part is what lies above
  // bit 53.  An entry without lines still takes its draw (nothing is
  // written for it); it gets line 1 too, so that the line is always one of
  // the table's.
  if (origin_count <= 0) return 1;
  const std::uint64_t steps = static_cast<std::uint64_t>(origin_count) + 1;
  const std::uint64_t scaled = as_double_rounds((draw & (draw_span - 1)) * steps);
  const std::uint64_t lifted = as_double_rounds(scaled + (draw_span >> 1));
  return std::clamp(static_cast<int>(lifted >> 53), 1, origin_count);
}

std::string area_number_text(double area_number) { return shortest_plain_text(area_number + 0.0); }

std::string output_line(double area_number, std::string_view origin_line) {
  std::string line = area_number_text(area_number);
  // Two independent tests, as the system has always made them: a number
  // between 9 and 10 (a fraction) passes both and gets three blanks.
  if (area_number < 10) line.insert(0, "  ");
  if (area_number > 9 && area_number < 100) line.insert(0, " ");
  line += ' ';
  line += origin_line;
  return line;
}

std::string output_lines(const EchoTable& table, OriginGenerator& generator) {
  std::string lines;
  for (int slot = 1; slot <= table.echo_count; ++slot) {
    const EchoEntry& entry = table.slots[slot];
    int r = draw_origin_line(generator.next(), entry.origin_count);
    if (entry.origin_count == 0) continue;
    lines += output_line(entry.area_number, entry.origin_lines[r]);
    lines += "\r\n";
  }
  return lines;
}

// ---------------------------------------------------------------------------
// The run

std::unique_ptr<EchoTable> load_requested_set(const PickerRequest& request, LineEnds* ends,
                                              SetLocks locks) {
  if (request.origin_set_name.empty()) throw Failure(FailureKind::not_found, "no origin set name");
  const long wait_ms = locks == SetLocks::tried ? 0 : dos::lock_wait_seconds * 1000L;
  return loaded_origin_set(request.origin_set_name, NumberMode::picker, NulRule::left_out, ends,
                           wait_ms);
}

std::vector<LoadedSet> load_requested_sets(PickerRequest& request, SetLocks locks) {
  std::vector<LoadedSet> sets;
  request.set_in_hand = request.origin_set_name;
  sets.push_back({request.origin_set_name, nullptr, {}});
  sets.back().table = load_requested_set(request, &sets.back().line_ends, locks);
  for (const std::string& name : request.also) {
    request.set_in_hand = name;
    PickerRequest one;
    one.origin_set_name = name;
    sets.push_back({name, nullptr, {}});
    sets.back().table = load_requested_set(one, &sets.back().line_ends, locks);
  }
  return sets;
}

std::string chosen_lines(std::string_view command_line, std::uint64_t seed, PickerRequest& request,
                         std::span<const std::string> also, SetLocks locks) {
  OriginGenerator generator(seed);
  request = take_request(command_line, also);
  std::string lines;
  for (const LoadedSet& set : load_requested_sets(request, locks)) {
    lines += output_lines(*set.table, generator);
  }
  return lines;
}

int picker_run(std::string_view command_line, std::uint64_t seed, PickerScreen& screen,
               std::span<const std::string> also, const EchoOutputs* outputs) {
  if (!screen.quiet) {
    clear_screen(screen);
    print_line(screen, picker_banner, 15, 4);
    print_line(screen, "", 15, 4);
    print_line(screen, wait_message, 11, 0);
  }

  // From here on every failure ends the run through the handler below.
  PickerRequest request;
  try {
    if (outputs && outputs->any()) {
      if (!screen.quiet) print_line(screen, "", 11, 0);
      write_echo_outputs(command_line, seed, also, *outputs, request, screen.out, screen.told);
      if (!screen.quiet) clear_screen(screen);
      restore_colours(screen);
      return exit_code::ok;
    }
    std::string lines = chosen_lines(command_line, seed, request, also);

    dos::AppendShape shape;
    if (request.append_mode) {
      shape = dos::append_file(output_file_name, lines);
    } else {
      if (!screen.quiet) print_line(screen, "", 11, 0);
      dos::replace_file(output_file_name, lines);
    }
    if (!screen.quiet) clear_screen(screen);
    restore_colours(screen);
    // After the last clear has reached the terminal, so that it stays in view.
    if (shape.hidden_mark && screen.notes) {
      screen.out.flush();
      *screen.notes << hidden_mark_note(shape) << std::flush;
    }
    return exit_code::ok;
  } catch (const Failure& failure) {
    if (!screen.quiet) {
      print_line(screen, "", 11, 0);
      if (failure.kind == FailureKind::not_found) {
        print_line(screen, shown(screen, request.set_in_hand) + std::string(not_found_message), 28,
                   0);
      }
    }
    restore_colours(screen);
    if (screen.causes) tell_cause(*screen.causes, failure.what());
    return exit_status(failure.kind);
  } catch (const std::exception& e) {
    // Out of memory or the like: no message is known for it.
    if (!screen.quiet) print_line(screen, "", 11, 0);
    restore_colours(screen);
    if (screen.quiet && screen.causes) *screen.causes << "tolva: " << e.what() << '\n';
    return exit_code::software;
  }
}

std::string hidden_mark_note(const dos::AppendShape& shape) {
  return "tolva: " + std::string(output_file_name) + ": readers stop at its Ctrl-Z end mark " +
         std::to_string(shape.hidden_mark_at) + " bytes into the file: the " +
         std::to_string(shape.hidden_bytes) + (shape.hidden_bytes == 1 ? " byte" : " bytes") +
         " after it and the lines /A adds are not read\n";
}

void tell_cause(std::ostream& err, std::string_view cause) {
  while (true) {
    std::size_t end = cause.find('\n');
    err << "tolva: " << cause.substr(0, end) << '\n';
    if (end == std::string_view::npos) break;
    cause.remove_prefix(end + 1);
  }
}

std::string picker_usage() {
  return "Usage: tolva [-q] [-v] [--seed=N] [--also=SET]... [/A ]SETNAME\n"
         "       tolva --dry-run [-v] [--seed=N] [--also=SET]... [/A ]SETNAME\n"
         "       tolva --check=ADDRESS [--for=TARGET] [--aka=AREAS=AKA]... [--also=SET]...\n"
         "             [/A ]SETNAME\n"
         "       tolva [--dry-run] [-q] [-v] [--seed=N] [--also=SET]... OUTPUT SETNAME\n"
         "  with OUTPUT one of\n"
         "       --each=PATTERN [--tags=FILE] [--lines=all] [--charset=utf-8] [--eol=crlf]\n"
         "       --synchronet=MSGS.INI --tags=FILE\n"
         "       --template=FILE [--tags=FILE] [--output=FILE] [--charset=utf-8]\n"
         "Loads the origin set SETNAME, chooses one origin line at random for each of\n"
         "its echoes and writes them to echoorig.ctl in the current directory, one line\n"
         "per echo.  With /A the lines are added to the end of echoorig.ctl instead.\n"
         "Names are DOS names: \\ or / between folders (a run of them counts as\n"
         "one), any case, X: through the environment variable DOS_DRIVE_X.  Their\n"
         "PC characters are the UTF-8 characters of the host's file names.\n"
         "\n"
         "Options (before the name; -- ends them):\n"
         "  --dry-run          write nothing: print the bytes echoorig.ctl would get\n"
         "                     (with /A, the bytes that would be added, and on standard\n"
         "                     error how many bytes after a Ctrl-Z end mark /A drops);\n"
         "                     ends as the run would: the disk's room and ulimit -f\n"
         "                     measured, locks tried without waiting\n"
         "  --check=ADDRESS    write nothing: report every origin line that is too long\n"
         "                     as an FTN origin line with ADDRESS (zone:net/node[.point]\n"
         "                     [@domain], as the mail software prints it), empty,\n"
         "                     repeated within its echo, or holding ^A, a control byte,\n"
         "                     DEL or a soft CR (0x8D), or cut by an LF without CR in a\n"
         "                     CR LF set; every echo with no lines, and an area outside\n"
         "                     1-200 or twice in the set\n"
         "  --aka=AREAS=AKA    with --check: measure the echoes of AREAS (12, 12-20,\n"
         "                     12,14-16) with the address AKA; may be given again\n"
         "  --also=SET         the echoes of SET too, after those of SETNAME, in the\n"
         "                     same one write; may be given again\n"
         "  --seed=N           draw from seed N (0 to 18446744073709551615): the same N\n"
         "                     and set give the same lines\n"
         "  --tags=FILE        the echoes' tags: lines AREA TAG (AREA 1-200; # comments)\n"
         "  --each=PATTERN     one file per echo in place of echoorig.ctl, named by\n"
         "                     PATTERN's {area}, {tag} and {tag_lower} ({{ and }} for\n"
         "                     braces), holding the line drawn for the echo; GoldED+'s\n"
         "                     index beside each (its name with .sdx) is removed\n"
         "  --lines=all        with --each: every line of the echo, in order\n"
         "  --charset=CHARSET  cp437 (the set's bytes, the default) or utf-8\n"
         "  --eol=EOL          with --each: lf (the default) or crlf after each line\n"
         "  --synchronet=MSGS.INI\n"
         "                     set fidonet_origin= of each tagged sub ([sub:TAG]) to the\n"
         "                     line drawn for its echo, every other byte kept; a line\n"
         "                     of an echo longer than 50 characters is refused\n"
         "  --template=FILE    the lines of a template, filled for every echo, in place\n"
         "                     of echoorig.ctl, on standard output or into --output=FILE\n"
         "  --for=TARGET       with --check: measure by the limits of ftn (the default),\n"
         "                     synchronet, mystic or golded\n"
         "  -q, --quiet        no banner and no wait message; a failure's cause still\n"
         "                     goes to standard error\n"
         "  -v, --verbose      tell the seed drawn from on standard error (seed N), and\n"
         "                     each file an OUTPUT wrote or removed; on a terminal after\n"
         "                     the screen's last clear\n"
         "  -h, --help         show this help\n"
         "  --version          show the version\n"
         "--check goes with neither --dry-run, --seed nor --verbose, nor with an OUTPUT;\n"
         "an OUTPUT goes with no other OUTPUT and not with /A.  Every file an OUTPUT\n"
         "writes is checked before the first is written; a full disk part way leaves\n"
         "each file whole, those before it new, the rest old.\n"
         "\n"
         "Exit status:\n"
         "   0  done; with --check, nothing found\n"
         "   1  --check found something\n"
         "  64  unusable name (wildcard, control character, unmapped drive, missing\n"
         "      folder, a folder where a file belongs, or /A with nothing after it),\n"
         "      an unknown option, options that do not go together, or a bad seed,\n"
         "      address, --aka or PATTERN; a file of --each or --output that the run\n"
         "      reads\n"
         "  65  an origin set holds a bad number or ends before its last line; a bad\n"
         "      line of the tags file, an echo without a tag where the OUTPUT needs one,\n"
         "      a tag that names no sub, a line that does not fit fidonet_origin=, two\n"
         "      echoes for one file or sub, a bad line of a template, a line its\n"
         "      escape cannot say (each told as FILE:LINE: cause)\n"
         "  66  an origin set, the tags file, msgs.ini or the template was not found,\n"
         "      or no name was given\n"
         "  73  echoorig.ctl, or a file of an OUTPUT, could not be written (read-only,\n"
         "      a folder, a full disk)\n"
         "  74  an origin set, the tags file, msgs.ini or the template could not be\n"
         "      read, or standard output not written\n"
         "  75  a lock held by another program for 30 s: echoorig.ctl's with /A, or an\n"
         "      origin set's; --synchronet: msgs.ini changed by another program while\n"
         "      it was read; try again later (--dry-run: at once)\n"
         "With --also, the first set that fails gives the status, and nothing is written.\n";
}

std::string command_line_of(int argc, const char* const* argv) {
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  return command_line;
}
