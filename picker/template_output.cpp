/*
 * Reads a template, parses it and renders the drawn echoes through it into bytes held in memory.
 * Those bytes, the output name and any notes go back to the caller as a plan. A failure thrown at
 * any step leaves the caller with no plan at all.
 */
#include "picker/template_output.h"

#include "platform/dos/dos_name.h"
#include "platform/dos/file_writing.h"
#include "platform/dos/name_lookup.h"

std::string read_template_file(std::string_view dos_name, SetLocks locks) {
  std::string bytes = read_bounded_file(dos_name, template_file_bound, locks);
  // The Ctrl-Z goes too: "ab", Ctrl-Z, "cd" leaves the two bytes "ab".
  if (std::size_t z = bytes.find('\x1a'); z != std::string::npos) bytes.resize(z);
  return bytes;
}

OutputPlan plan_template(const DrawnSets& drawn, std::string_view template_name,
                         std::string_view output_name, OriginCharset charset) {
  const std::string shown = dos::shown_name(template_name);
  const OriginTemplate parsed =
      parse_origin_template(read_template_file(template_name, drawn.locks), shown);
  // Zero means that no line calls for tags; otherwise the line number joins the name in the label,
  // as in NAME:3.
  if (parsed.tags_line != 0) {
    require_echo_tags(drawn, shown + ":" + std::to_string(parsed.tags_line));
  }
  OutputPlan plan;
  // This loop only adds notes; the rendering below still gets every echo, those with nothing drawn
  // included.
  for (const DrawnEcho& echo : drawn.echoes) {
    if (echo.drawn == 0) {
      plan.notes.push_back("area " + area_number_text(echo.area()) +
                           " has no origin lines: the template leaves it out");
    }
  }
  PlannedFile file;
  file.name = std::string(output_name);
  file.bytes = render_origin_template(parsed, drawn.echoes, charset);
  file.utf8 = charset == OriginCharset::utf8;
  if (!file.name.empty()) {
    // Whose data the output would destroy, before any check of the disk.
    auto refuse_input = [&](std::string_view input) {
      if (dos::same_file(input, file.name)) {
        throw Failure(FailureKind::unusable_name, dos::shown_name(file.name) +
                                                      ": --output would write over " +
                                                      dos::shown_name(input) + ", which it reads");
      }
    };
    for (const LoadedSet& set : drawn.sets) refuse_input(set.name);
    if (!drawn.tags_name.empty()) refuse_input(drawn.tags_name);
    refuse_input(template_name);
    dos::check_replace(file.name, file.bytes, target_lock(drawn.locks));
  }
  // The move gives up the name and bytes, so the checks that use them come first.
  plan.files.push_back(std::move(file));
  return plan;
}
