#include "editor/pager.h"

#include <algorithm>

#include "shared/origin_set.h"

namespace {

int entry_count(const LetteredPage& page) { return static_cast<int>(page.entries.size()); }

// Draws the page that starts at entry `page_top` in the work area; returns
// how many entries it shows.  The k-th entry of the page (k from 1) stands
// on row k + 2 behind the letter A + k - 1; the prompt follows after one
// empty row.
int draw_page(Screen& s, const LetteredPage& page, int page_top) {
  work_area(s);
  const int shown = std::clamp(entry_count(page) - page_top + 1, 0, page_size);
  for (int k = 1; k <= shown; ++k) {
    std::string line = "(";
    line += static_cast<char>('A' + k - 1);
    line += ") - " + fixed_text(page.entries[page_top + k - 2], page.entry_width);
    if (page.highlight == EntryHighlight::letter) {
      letter_line(s, line, k + 2);
    } else {
      hotkey_line(s, line, k + 2);
    }
  }
  std::string prompt;
  if (page.letters_choose) prompt = std::string("Press (A-") + last_letter(shown);
  prompt += page.prompt;
  hotkey_line(s, prompt, shown + 4);
  if (!page.prompt_below.empty()) hotkey_line(s, page.prompt_below, shown + 5);
  return shown;
}

}  // namespace

char last_letter(int m) { return static_cast<char>('@' + m); }

int choose_entry(Console& c, const LetteredPage& page, int& page_top) {
  int shown = draw_page(c.screen, page, page_top);
  for (;;) {
    key_wait(c);
    const KeyText& key = c.last_key;
    if (key == c.key_names.pg_up) {
      if (page_top - page_size >= 1) {
        page_top -= page_size;
        shown = draw_page(c.screen, page, page_top);
      }
    } else if (key == c.key_names.pg_dn) {
      if (page_top + page_size <= entry_count(page)) {
        page_top += page_size;
        shown = draw_page(c.screen, page, page_top);
      }
    } else if (key == "Q") {
      return 0;
    } else if (page.letters_choose && key.size() == 1 && key[0] >= 'A' &&
               key[0] <= last_letter(shown)) {
      return page_top + (key[0] - 'A');
    }
  }
}
