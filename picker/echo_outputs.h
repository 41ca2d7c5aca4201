#pragma once
// The run of the outputs that take the place of echoorig.ctl: the sets
// drawn, the output the options ask for planned and checked, then written
// (or, in a dry run, shown).

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "picker/options.h"
#include "picker/output_plan.h"

/// The sets of the command line and --also drawn from `seed`, the tags file
/// read, and the one output of `outputs` planned: every target checked,
/// nothing written.  Names arrive as given (UTF-8) and become DOS names as
/// the command line does, their case kept.  request.set_in_hand names the
/// file in hand at a failure.
/// `locks`: tried once for a dry run, which ends at once where a run
/// would wait and give up.
OutputPlan plan_echo_outputs(std::string_view command_line, std::uint64_t seed,
                             std::span<const std::string> also, const EchoOutputs& outputs,
                             PickerRequest& request, SetLocks locks = SetLocks::waited_for);

/// The real run's part after the banner: plans, then writes the plan
/// (standard output to `out`), telling on `verbose` what it wrote.
void write_echo_outputs(std::string_view command_line, std::uint64_t seed,
                        std::span<const std::string> also, const EchoOutputs& outputs,
                        PickerRequest& request, std::ostream& out, std::ostream* verbose);
