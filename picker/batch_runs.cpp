#include "picker/batch_runs.h"

#include <memory>
#include <string>

#include "picker/origin_check.h"
#include "picker/picker.h"
#include "platform/files/cp437.h"
#include "platform/files/dos_file.h"
#include "platform/files/dos_name.h"
#include "platform/files/exit_status.h"
#include "platform/files/failure.h"

namespace {

/// Reports a failure as the real run would end with it: the "was not
/// found" message for a set that is not there, the cause for the rest.
int failed(const Failure& failure, std::string_view origin_set_name, BatchOutput& o) {
  if (failure.kind == FailureKind::not_found) {
    o.err << dos::shown_name(origin_set_name) << not_found_message << '\n';
  } else {
    o.err << "tolva: " << failure.what() << '\n';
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

int written(BatchOutput& o) {
  o.out.flush();
  if (o.out) return exit_code::ok;
  o.err << "tolva: standard output could not be written\n";
  return exit_code::io_error;
}

}  // namespace

int dry_run(std::string_view command_line, std::uint64_t seed, bool readable, BatchOutput& o) {
  PickerRequest request;
  try {
    std::string lines = chosen_lines(command_line, seed, request);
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
    return failed(failure, request.origin_set_name, o);
  } catch (const std::exception& e) {
    return internal_error(e, o);
  }
}

int check_run(std::string_view address, std::string_view command_line, BatchOutput& o) {
  if (!is_ftn_address(address)) {
    o.err << "tolva: --check: \"" << control_glyphs(address)
          << "\" is not an FTN address (zone:net/node, optionally .point and @domain, such as "
             "2:280/464 or 1:123/45.6@fidonet)\n";
    return exit_code::usage;
  }
  std::string origin_set_name;
  try {
    PickerRequest request = take_command_line(command_line);
    origin_set_name = request.origin_set_name;
    auto table = load_requested_set(request);
    std::vector<OriginFinding> findings = origin_findings(*table, address);
    for (const OriginFinding& finding : findings) {
      o.out << finding_line(origin_set_name, *table, finding) << '\n';
    }
    if (int status = written(o)) return status;
    return findings.empty() ? exit_code::ok : exit_code::found;
  } catch (const Failure& failure) {
    return failed(failure, origin_set_name, o);
  } catch (const std::exception& e) {
    return internal_error(e, o);
  }
}
