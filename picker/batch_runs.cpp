#include "picker/batch_runs.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "picker/echo_outputs.h"
#include "picker/origin_check.h"
#include "picker/picker.h"
#include "platform/dos/append_preview.h"
#include "platform/dos/dos_name.h"
#include "platform/dos/file_writing.h"
#include "platform/process/exit_status.h"
#include "platform/process/failure.h"
#include "platform/process/standard_output.h"
#include "platform/text/cp437.h"

namespace {

/// Reports a failure as the real run would end with it: the "was not
/// found" message for a set that is not there, the cause for the rest.
int failed(const Failure& failure, std::string_view set_in_hand, BatchOutput& o) {
  if (failure.kind == FailureKind::not_found) {
    o.err << dos::shown_name(set_in_hand) << not_found_message << '\n';
  } else {
    tell_cause(o.err, failure.what());
  }
  return exit_status(failure.kind);
}

/// Lines of echoorig.ctl (CR LF after each) as a terminal shows them best.
std::string readable_lines(std::string_view lines) {
  std::string out;
  for (std::size_t end; (end = lines.find("\r\n")) != std::string_view::npos;) {
    out += cp437_to_utf8(lines.substr(0, end));
    out += '\n';
    lines.remove_prefix(end + 2);
  }
  return out;
}

/// Out of memory or the like, which no message of the run names.
int internal_error(const std::exception& e, BatchOutput& o) {
  o.err << "tolva: " << e.what() << '\n';
  return exit_code::software;
}

int written(BatchOutput& o) { return output_status("tolva", o.out, o.err, exit_code::ok); }

}  // namespace

/// With /A, what the append would do beside adding the lines: cut off what
/// follows echoorig.ctl's end mark, end its last line, write behind a
/// Ctrl-Z that readers stop at.
void tell_what_append_does(const dos::AppendShape& shape, BatchOutput& o) {
  if (std::uint64_t dropped = dos::bytes_dropped(shape)) {
    o.err << "tolva: " << output_file_name << ": /A would drop the " << dropped
          << (dropped == 1 ? " byte" : " bytes") << " after its Ctrl-Z end mark\n";
  }
  if (shape.line_end == "\r\n") {
    o.err << "tolva: " << output_file_name
          << ": its last line has no CR LF: /A writes one before the new lines\n";
  } else if (!shape.line_end.empty()) {
    o.err << "tolva: " << output_file_name
          << ": its last line ends in a CR alone: /A writes the LF before the new lines\n";
  }
  if (shape.hidden_mark) o.err << hidden_mark_note(shape);
}

int dry_run(std::string_view command_line, std::uint64_t seed, bool readable, BatchOutput& o,
            std::span<const std::string> also) {
  PickerRequest request;
  try {
    // A set another program holds locked ends the dry run at once with
    // the status the run gives after its wait.
    std::string lines = chosen_lines(command_line, seed, request, also, SetLocks::tried);
    // Every step of the real run short of the write, through the one
    // lookup of echoorig.ctl, so that the status is the one the real run
    // would end with: the lock tried, the room and the size limit measured.
    // The bytes are shown all the same.
    std::optional<Failure> refusal;
    dos::AppendShape shape;
    try {
      if (request.append_mode) {
        shape = dos::check_append(output_file_name, lines);
      } else {
        dos::check_replace(output_file_name, lines);
      }
    } catch (const Failure& failure) {
      refusal = failure;
    }
    // What the checks' lookups left in errno is no cause of an output's
    // failure, which output_status tells by it.
    errno = 0;
    if (!refusal) tell_what_append_does(shape, o);
    if (readable) {
      o.out << (shape.line_end.empty() ? "" : "\n") << readable_lines(lines);
    } else {
      o.out << shape.line_end << lines;
    }
    if (int status = written(o)) return status;
    if (refusal) throw *refusal;
    return 0;
  } catch (const Failure& failure) {
    return failed(failure, request.set_in_hand, o);
  } catch (const std::exception& e) {
    return internal_error(e, o);
  }
}

int dry_run(std::string_view command_line, std::uint64_t seed, bool readable, BatchOutput& o,
            std::span<const std::string> also, const EchoOutputs& outputs, bool verbose) {
  PickerRequest request;
  try {
    OutputPlan plan =
        plan_echo_outputs(command_line, seed, also, outputs, request, SetLocks::tried);
    show_plan(plan, readable, o.out, o.err, verbose);
    return written(o);
  } catch (const Failure& failure) {
    return failed(failure, request.set_in_hand, o);
  } catch (const std::exception& e) {
    return internal_error(e, o);
  }
}

int check_run(const CheckAddresses& addresses, std::string_view command_line, BatchOutput& o,
              std::span<const std::string> also) {
  if (std::string why = address_fault(addresses.main); !why.empty()) {
    o.err << "tolva: --check: " << why << '\n';
    return exit_code::usage;
  }
  PickerRequest request;
  try {
    request = take_request(command_line, also);
    bool found = false;
    for (const LoadedSet& set : load_requested_sets(request)) {
      for (const OriginFinding& finding : origin_findings(*set.table, addresses, &set.line_ends)) {
        o.out << finding_line(set.name, *set.table, finding) << '\n';
        found = true;
      }
    }
    if (int status = written(o)) return status;
    return found ? exit_code::found : exit_code::ok;
  } catch (const Failure& failure) {
    return failed(failure, request.set_in_hand, o);
  } catch (const std::exception& e) {
    return internal_error(e, o);
  }
}
