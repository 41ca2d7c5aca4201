// The origin page, ten origin lines of the open echo behind the letters A to
// J, and what is done from it: viewing, editing a line and deleting one.
// Deleting the only line of an echo deletes the echo itself.

#include <algorithm>
#include <string>

#include "editor/echo_steps.h"
#include "editor/editor.h"

namespace {

constexpr int page_size = 10;

enum class PageKind { view, edit, del };

EchoEntry& open_entry(Editor& e) { return e.echo_table.slots[e.open_slot]; }

bool echo_is_open(const Editor& e) {
  return e.open_slot >= 1 && e.open_slot <= e.echo_table.echo_count;
}

void origin_title(Editor& e, const char* caption) {
  Screen& s = e.console.screen;
  title_bar(s);
  print(s, caption);
  set_colour(s, colour::bright_white, colour::blue);
  print(s, e.open_area_name + ".");
  work_area(s);
}

std::string page_prompt(PageKind kind, int m) {
  const char last_letter = static_cast<char>('@' + m);
  switch (kind) {
    case PageKind::view:
      return "Press (Pg Up) or (Pg Dn) to view or (Q)uit back to last menu.";
    case PageKind::edit:
      return std::string("Press (A-") + last_letter +
             ") to edit or (Pg Up) or (Pg Dn) to view or (Q)uit back to last menu.";
    case PageKind::del:
      return std::string("Press (A-") + last_letter +
             ") to delete or (Pg Up) or (Pg Dn) to view or (Q)uit back to last menu.";
  }
  return {};
}

// Draws the page from line `page_top`; returns how many lines it shows.
int draw_origin_page(Editor& e, PageKind kind, int page_top) {
  Screen& s = e.console.screen;
  work_area(s);
  const EchoEntry& entry = open_entry(e);
  const int m = std::max(0, std::min(page_size, entry.origin_count - page_top + 1));
  for (int k = 1; k <= m; ++k) {
    std::string text = "(";
    text += static_cast<char>('A' + k - 1);
    text += ") - " + fixed_text(entry.origin_lines[page_top + k - 1], origin_line_length);
    hotkey_line(s, text, k + 2);
  }
  hotkey_line(s, page_prompt(kind, m), m + 4);
  return m;
}

// Shows the page at `page_top` and pages until a line is chosen (its number)
// or Q is pressed (0).  The view page offers no letters.
int choose_line(Editor& e, PageKind kind, int& page_top) {
  Console& c = e.console;
  int m = draw_origin_page(e, kind, page_top);
  for (;;) {
    key_wait(c);
    const KeyText& key = c.last_key;
    const int origin_count = open_entry(e).origin_count;
    if (key == c.key_names.pg_up) {
      if (page_top - page_size >= 1) {
        page_top -= page_size;
        m = draw_origin_page(e, kind, page_top);
      }
    } else if (key == c.key_names.pg_dn) {
      if (page_top + page_size <= origin_count) {
        page_top += page_size;
        m = draw_origin_page(e, kind, page_top);
      }
    } else if (key == "Q") {
      return 0;
    } else if (kind != PageKind::view && key.size() == 1 && key[0] >= 'A' && key[0] < 'A' + m) {
      return page_top + (key[0] - 'A');
    }
  }
}

void delete_line(EchoEntry& entry, int line) {
  for (int j = line; j < entry.origin_count; ++j) entry.origin_lines[j] = entry.origin_lines[j + 1];
  entry.origin_lines[entry.origin_count].assign(origin_line_length, ' ');
  --entry.origin_count;
}

// The warning before the last line goes, and with it the echo.  Returns D or A.
char last_line_warning(Editor& e) {
  Screen& s = e.console.screen;
  work_area(s);
  place_cursor(s, 3, 1);
  set_colour(s, colour::light_red, colour::black);
  print(s, "Warning");
  set_colour(s, colour::light_cyan, colour::black);
  print(s, ", there is only one origin line left in echo! If you delete it,");
  place_cursor(s, 4, 1);
  print(s, "the whole echo will be deleted!");
  hotkey_line(s, "Press (D)elete to delete the echo or (A)bort.", 6);
  return wait_for(e.console, "DA");
}

}  // namespace

Next view_origin_lines(Editor& e) {
  if (!echo_is_open(e)) return Next::echo_chooser;
  origin_title(e, "View origin lines for ");
  int page_top = 1;
  choose_line(e, PageKind::view, page_top);
  return Next::echo_screen;
}

Next edit_origin_line(Editor& e) {
  if (!echo_is_open(e)) return Next::echo_chooser;
  origin_title(e, "Edit origin line from ");
  int page_top = 1;
  const int line = choose_line(e, PageKind::edit, page_top);
  if (line == 0) return Next::echo_screen;
  // The line is typed anew; its old text is not offered.
  for (;;) {
    echo_title(e.console.screen, e.open_area_number, e.open_area_name);
    TypedLine typed = type_origin_line(e, line);
    if (typed.answer == 'N') continue;
    if (typed.answer == 'Y')
      open_entry(e).origin_lines[line] = fixed_text(typed.text, origin_line_length);
    return Next::echo_screen;
  }
}

Next delete_origin_line(Editor& e) {
  if (!echo_is_open(e)) return Next::echo_chooser;
  Console& c = e.console;
  Screen& s = c.screen;
  origin_title(e, "Delete origin line from ");
  int page_top = 1;
  for (;;) {
    const int line = choose_line(e, PageKind::del, page_top);
    if (line == 0) return Next::echo_screen;
    EchoEntry& entry = open_entry(e);
    work_area(s);
    place_cursor(s, 3, 1);
    print(s, fixed_text(entry.origin_lines[line], origin_line_length));
    hotkey_line(s, "Do you really want to delete this origin line (Y/N)?", 5);
    if (wait_for(c, "YN") == 'N') return Next::delete_origin_line;
    if (entry.origin_count > 1) {
      delete_line(entry, line);
      return Next::delete_origin_line;
    }
    if (last_line_warning(e) == 'A') continue;  // same page top, title kept
    // The set keeps at least one echo: the only echo keeps its only line.
    if (e.echo_table.echo_count > 1) remove_echo(e, e.open_slot);
    return Next::echo_chooser;
  }
}
