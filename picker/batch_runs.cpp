#include "picker/batch_runs.h"

#include <memory>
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

/// With /A, what the append would cut off after echoorig.ctl's end mark.
void tell_what_append_drops(const PickerRequest& request, BatchOutput& o) {
  if (!request.append_mode) return;
  if (std::uint64_t dropped = dos::append_would_drop(output_file_name)) {
    o.err << "tolva: " << output_file_name << ": /A would drop the " << dropped
          << (dropped == 1 ? " byte" : " bytes") << " after its Ctrl-Z end mark\n";
  }
}

int dry_run(std::string_view command_line, std::uint64_t seed, bool readable, BatchOutput& o,
            std::span<const std::string> also) {
  PickerRequest request;
  try {
    std::string lines = chosen_lines(command_line, seed, request, also);
    tell_what_append_drops(request, o);
    o.out << (readable ? readable_lines(lines) : lines);
    if (int status = written(o)) return status;
    // Every step of the real run short of the write, so that the status is
    // the one the real run would end with.
    if (request.append_mode) {
      dos::check_append(output_file_name);
    } else {
      dos::check_replace(output_file_name);
    }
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
    OutputPlan plan = plan_echo_outputs(command_line, seed, also, outputs, request);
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
