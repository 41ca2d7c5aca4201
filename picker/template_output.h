#pragma once
// A template's text as the run's output (--template=FILE, to standard output
// or --output=FILE): the template read and taken apart, the echoes drawn as
// for echoorig.ctl written through it, and the output planned and checked as
// every other output of the run is.

#include <string_view>

#include "picker/origin_template.h"
#include "picker/output_plan.h"

/// The most bytes a template file may hold: far more than any template, so
/// that a wrong name (a binary, /dev/zero behind a link) is refused as soon
/// as the bound is passed, never read whole.
inline constexpr std::size_t template_file_bound = 1024 * 1024;

/// The text of the template file `dos_name`, up to the end of its data (its
/// first Ctrl-Z, as with every text of the PC's).  Failures as every file
/// read meets them; bad_data past template_file_bound; a writer's lock
/// waited for as `locks` says.
std::string read_template_file(std::string_view dos_name, SetLocks locks = SetLocks::waited_for);

/// The output of the template `template_name` (a DOS name) for the drawn
/// echoes, planned and checked: `output_name` (a DOS name) gets it, or
/// standard output where it is empty.  Echoes without origin lines are left
/// out, as echoorig.ctl leaves them.  Failures before anything is written:
/// the template's faults and the lines it cannot say (bad_data, each told);
/// a template that names tags without --tags (unusable_name) or echoes
/// without a tag (bad_data); an output that is a file the run reads (a set,
/// the tags file, the template: unusable_name); the output's own failure as
/// its write would meet it.
OutputPlan plan_template(const DrawnSets& drawn, std::string_view template_name,
                         std::string_view output_name, OriginCharset charset);
