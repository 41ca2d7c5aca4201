/*
 * Draws a line for every echo of the loaded sets, then writes or shows the files an output has
 * planned from them. draw_sets comes first and its DrawnSets owns the tables that the echoes point
 * into, so the echoes must not outlive the sets. The lock choice kept there is turned into waits
 * and checks by lock_wait_ms and target_lock. write_plan and show_plan take the same OutputPlan
 * and begin with the same size check, but only write_plan changes files. Failures leave as
 * exceptions.
 */
#include "picker/output_plan.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/dos_name.h"
#include "platform/dos/file_removal.h"
#include "platform/dos/file_writing.h"
#include "platform/dos/input_files.h"
#include "platform/text/cp437.h"

DrawnSets draw_sets(std::string_view command_line, std::uint64_t seed, PickerRequest& request,
                    std::span<const std::string> also, std::string_view tags_name, SetLocks locks) {
  request = take_request(command_line, also);
  // Checked before any set is loaded, so a refused run has read no set.
  if (request.append_mode) {
    throw Failure(FailureKind::unusable_name,
                  "/A adds to echoorig.ctl, which this run does not write");
  }
  DrawnSets drawn;
  drawn.locks = locks;
  drawn.sets = load_requested_sets(request, locks);
  if (!tags_name.empty()) {
    // Set before the read, so that a failure in reading the tags names the tags file.
    request.set_in_hand = std::string(tags_name);
    drawn.tags_name = std::string(tags_name);
    drawn.tags = read_echo_tags(tags_name, lock_wait_ms(locks));
  }
  // Drawn as output_lines draws for echoorig.ctl: once per echo, in order.
  OriginGenerator generator(seed);
  for (const LoadedSet& set : drawn.sets) {
    for (int slot = 1; slot <= set.table->echo_count; ++slot) {
      DrawnEcho echo;
      echo.set_name = set.name;
      echo.table = set.table.get();
      echo.slot = slot;
      // A number is taken even for an echo without lines. Echoes with 3, 0 and 5 lines use up
      // three numbers, so the third echo's draw does not depend on the second being empty.
      int r = draw_origin_line(generator.next(), echo.entry().origin_count);
      echo.drawn = echo.entry().origin_count == 0 ? 0 : r;
      if (!drawn.tags_name.empty()) echo.tag = tag_of(drawn.tags, *set.table, slot);
      drawn.echoes.push_back(std::move(echo));
    }
  }
  return drawn;
}

void require_echo_tags(const DrawnSets& drawn, std::string_view needed_by) {
  // Asks for the name, not for entries: a tags file that was given but lacks tags is dealt with
  // set by set below.
  if (drawn.tags_name.empty()) {
    throw Failure(FailureKind::unusable_name,
                  std::string(needed_by) + " names echoes by tag: give the tags file with --tags");
  }
  std::string refusals;
  for (const LoadedSet& set : drawn.sets) {
    // Caught for each set, so that one message can list the missing tags of all sets instead of
    // stopping at the first.
    try {
      require_tags(drawn.tags, drawn.tags_name, *set.table);
    } catch (const Failure& failure) {
      refusals += refusals.empty() ? "" : "\n";
      refusals += failure.what();
    }
  }
  if (!refusals.empty()) throw Failure(FailureKind::bad_data, refusals);
}

long lock_wait_ms(SetLocks locks) {
  return locks == SetLocks::tried ? 0 : dos::lock_wait_seconds * 1000L;
}

dos::LockTry target_lock(SetLocks locks) {
  return locks == SetLocks::tried ? dos::LockTry::once : dos::LockTry::left_to_the_write;
}

std::string read_bounded_file(std::string_view dos_name, std::size_t bound, SetLocks locks) {
  dos::InputFile file(
      dos_name, dos::Reading{.named_by = {}, .most_bytes = 0, .lock_wait_ms = lock_wait_ms(locks)});
  std::string bytes;
  for (std::string_view block = file.read_block(); !block.empty(); block = file.read_block()) {
    bytes.append(block);
    // Tested after each block, so memory holds at most one block beyond the bound; a file of
    // exactly `bound` bytes is accepted. The shift turns bytes into whole MiB for the message:
    // 4194304 is told as 4.
    if (bytes.size() > bound) {
      throw Failure(FailureKind::bad_data, dos::shown_name(dos_name) + ": more than " +
                                               std::to_string(bound >> 20) +
                                               " MiB, more than any such file holds");
    }
  }
  return bytes;
}

// The result is a view into the caller's bytes. Only spaces are dropped: "ab  " has its last other
// character at 1 and keeps 2, and a field of blanks alone gives an empty view.
std::string_view field_text(std::string_view origin_line) {
  std::size_t end = origin_line.find_last_not_of(' ');
  return origin_line.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

namespace {

std::string shown_target(const PlannedFile& file) {
  return file.name.empty() ? "standard output" : dos::shown_name(file.name);
}

/// Bytes as a terminal shows them best: CP437 glyphs in UTF-8 (UTF-8 with
/// its control characters as glyphs), LF line ends.
std::string readable_bytes(std::string_view bytes, bool utf8) {
  std::string out;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bool ended = end != std::string_view::npos;
    // Only a CR right before an LF is part of a line end; any other CR stays in the line and goes
    // through the glyph conversion.
    if (ended && line.ends_with('\r')) line.remove_suffix(1);
    out += utf8 ? control_glyphs(line) : cp437_to_utf8(line);
    if (ended) out += '\n';
    // The last line may lack its LF; then everything is taken, which ends the loop.
    bytes.remove_prefix(ended ? end + 1 : bytes.size());
  }
  return out;
}

/// A file larger than the file size limit (ulimit -f) fails its write
/// for sure: told before the first file is written, so that a limit
/// leaves every file as it was, not only those from the first too large.
void refuse_files_past_size_limit(const OutputPlan& plan) {
  struct rlimit limit {};
  // Without a readable or finite limit there is nothing to compare with, and the writes are left
  // to report their own errors.
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  for (const PlannedFile& file : plan.files) {
    // Standard output is passed over, and a file exactly as large as the limit is let through.
    if (!file.name.empty() && file.bytes.size() > limit.rlim_cur) {
      throw Failure(FailureKind::write_error, shown_target(file) + ": " + std::strerror(EFBIG));
    }
  }
}

}  // namespace

void write_plan(const OutputPlan& plan, std::ostream& out, std::ostream* verbose) {
  refuse_files_past_size_limit(plan);
  for (const PlannedFile& file : plan.files) {
    if (file.name.empty()) {
      out << file.bytes;
      // Flushed before the test, because a buffered stream may not show a failed write until then.
      out.flush();
      if (!out) throw Failure(FailureKind::read_error, "standard output could not be written");
      continue;
    }
    // Read again just before the replacement. An empty read_as still counts as set, so a file that
    // was empty when read is compared as well.
    if (file.read_as && read_bounded_file(file.name, file.bound) != *file.read_as) {
      throw Failure(FailureKind::busy, shown_target(file) +
                                           ": changed by another program while tolva read it; "
                                           "try again");
    }
    dos::replace_file(file.name, file.bytes);
    if (verbose) *verbose << "tolva: wrote " << shown_target(file) << '\n';
    // The removal stands before the test of verbose, so it happens in quiet runs too; the message
    // appears only if remove_file returns true. It follows the replacement, so a failed write
    // leaves the index in place.
    if (!file.index.empty() && dos::remove_file(file.index) && verbose) {
      *verbose << "tolva: removed " << dos::shown_name(file.index) << '\n';
    }
  }
  if (verbose) {
    for (const std::string& note : plan.notes) *verbose << "tolva: " << note << '\n';
  }
}

void show_plan(const OutputPlan& plan, bool readable, std::ostream& out, std::ostream& err,
               bool verbose) {
  // Thrown before anything is printed, so a refused plan shows no partial output.
  refuse_files_past_size_limit(plan);
  for (const PlannedFile& file : plan.files) {
    if (plan.per_echo) out << "==> " << shown_target(file) << " <==\n";
    out << (readable ? readable_bytes(file.bytes, file.utf8) : file.bytes);
    // Told on err, which keeps `out` to the files' bytes and their headings.
    if (file.index_there) {
      err << "tolva: " << dos::shown_name(file.index) << " would be removed (GoldED+'s index of "
          << shown_target(file) << ")\n";
    }
  }
  if (verbose) {
    for (const std::string& note : plan.notes) err << "tolva: " << note << '\n';
  }
}
