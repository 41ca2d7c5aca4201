#pragma once
// The lettered page that the echo chooser and the origin page share: up to
// ten entries in the work area, each behind a letter from A to J, a prompt
// under them, PgUp and PgDn moving ten entries at a time, a letter choosing
// and Q leaving.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "editor/console/console.h"

inline constexpr int page_size = 10;

/// How an entry line shows the parentheses in its text.
enum class EntryHighlight {
  letter,  ///< letter_line: only the character after each "(" is yellow
  span,    ///< hotkey_line: everything from "(" to ")" is yellow
};

/// What a lettered page shows, and whether its letters choose.
struct LetteredPage {
  std::span<const std::string> entries;  ///< entry n (from 1) is entries[n - 1]
  std::size_t entry_width;               ///< each shown as a fixed text of this width
  EntryHighlight highlight;
  bool letters_choose;  ///< false for a page that is only looked at
  /// The prompt at row m + 4, m being the number of entries shown.  When the
  /// letters choose it follows "Press (A-" and the last letter shown.
  std::string_view prompt;
  std::string_view prompt_below;  ///< a second prompt line at row m + 5, or empty
};

/// The letter of the m-th entry of a page.  An empty page (m = 0) gives
/// '@', the character before A, and its prompt offers "(A-@)", as the PC
/// printed it.
char last_letter(int m);

/// Shows the page from entry `page_top` and pages with PgUp and PgDn until
/// a letter chooses an entry (returns its number, from 1) or Q is pressed
/// (returns 0).  `page_top` is left on the page last shown, so a caller can
/// show the same page again.  Every other key is ignored.
int choose_entry(Console& c, const LetteredPage& page, int& page_top);
