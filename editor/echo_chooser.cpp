// The echo chooser: the echoes of the set by area name, ten a page behind
// the letters A to J.

#include <span>

#include "editor/editor.h"
#include "editor/pager.h"

Next echo_chooser(Editor& e) {
  Screen& s = e.console.screen;
  title_bar(s);
  print(s, "Edit an existing Echo");
  const EchoSet& set = e.echoes;
  const LetteredPage page{
      .entries = std::span(set.area_names).subspan(1, set.table.echo_count),
      .entry_width = area_name_length,
      .highlight = EntryHighlight::letter,
      .letters_choose = true,
      .prompt = ") to pick echo to edit, (Pg Up) or (Pg Dn) to move",
      .prompt_below = "or (Q)uit back to last menu.",
  };
  int page_top = 1;
  const int slot = choose_entry(e.console, page, page_top);
  if (slot == 0) return Next::echo_menu;
  open_echo(e.echoes, slot);
  return Next::echo_screen;
}
