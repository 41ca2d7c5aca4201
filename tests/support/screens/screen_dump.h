#pragma once
// Whole screens as readable dumps, compared with the stored ones in
// tests/screens.

#include <string>

#include "editor/console/screen.h"

/// Row `row` (1-25) of the screen as its 80 bytes.
std::string row_text(const Screen& s, int row);

/// The screen as a readable dump: the rows as text (CP437 shown as UTF-8),
/// then the colours of each cell as letters with a legend, then the cursor.
std::string screen_dump(const Screen& s);

/// Where a screen that differs from its stored dump `name` is written:
/// <build folder>/tests/screens/<name>.actual.txt, so that the source tree
/// may be read-only.
std::string actual_screen_path(const std::string& name);

/// Compares the screen with tests/screens/<name>.txt.  On a mismatch the new
/// dump is written to actual_screen_path(name) and the test fails, naming
/// the rows that differ.  With KEST_UPDATE_SCREENS=1 in the environment the
/// stored dump is written anew instead (review it before committing).
void expect_screen(const Screen& s, const std::string& name);
