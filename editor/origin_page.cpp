/*
 * Titles the origin pages with the open echo's name and hands its lines to the shared pager.
 */
#include "editor/origin_page.h"

#include <span>
#include <string>

void origin_title(Editor& e, const char* caption) {
  Screen& s = e.console.screen;
  title_with_value(s, caption, open_area_name(e.echoes) + ".");
  work_area(s);
}

LetteredPage origin_page(Editor& e, bool letters_choose, std::string_view prompt) {
  const EchoEntry& entry = open_entry(e.echoes);
  // Lines count from index 1, so an origin_count of 3 spans indexes 1 to 3.
  return LetteredPage{
      .entries = std::span(entry.origin_lines).subspan(1, entry.origin_count),
      .entry_width = origin_line_length,
      .highlight = EntryHighlight::span,
      .letters_choose = letters_choose,
      .prompt = prompt,
      .prompt_below = {},
  };
}
