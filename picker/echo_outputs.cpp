/*
 * Draws the sets, has one of three planners turn them into an output plan, and writes that plan as
 * a separate step. The options are tried in a fixed order: files per echo, then Synchronet, then
 * the template as the remaining case.
 */
#include "picker/echo_outputs.h"

#include <stdexcept>

#include "picker/echo_files.h"
#include "picker/synchronet_subs.h"
#include "picker/template_output.h"

OutputPlan plan_echo_outputs(std::string_view command_line, std::uint64_t seed,
                             std::span<const std::string> also, const EchoOutputs& outputs,
                             PickerRequest& request, SetLocks locks) {
  const std::string tags = outputs.tags.empty() ? "" : pc_bytes(outputs.tags);
  DrawnSets drawn = draw_sets(command_line, seed, request, also, tags, locks);
  if (!outputs.each.empty()) {
    // Three bools in the order EachFormat declares them; a swap would still compile.
    EachFormat format{outputs.all_lines, outputs.utf8, outputs.crlf};
    return plan_each_files(drawn, pc_bytes(outputs.each), format);
  }
  if (!outputs.synchronet.empty()) {
    // Set before planning, so that a failure there names this file rather than the last set read.
    request.set_in_hand = pc_bytes(outputs.synchronet);
    return plan_synchronet(drawn, request.set_in_hand);
  }
  const std::string template_name = pc_bytes(outputs.template_file);
  const std::string output_name = outputs.output.empty() ? "" : pc_bytes(outputs.output);
  request.set_in_hand = template_name;
  return plan_template(drawn, template_name, output_name,
                       outputs.utf8 ? OriginCharset::utf8 : OriginCharset::cp437);
}

void write_echo_outputs(std::string_view command_line, std::uint64_t seed,
                        std::span<const std::string> also, const EchoOutputs& outputs,
                        PickerRequest& request, std::ostream& out, std::ostream* verbose) {
  // The whole plan is made and checked before write_plan starts.
  OutputPlan plan = plan_echo_outputs(command_line, seed, also, outputs, request);
  write_plan(plan, out, verbose);
}
