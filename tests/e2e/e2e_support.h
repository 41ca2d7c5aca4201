#pragma once
// What the end-to-end tests share: a demo-like BBS folder, origin set files
// written byte for byte, and checks of colours on the emulated screen.

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"

/// The twelve message areas of the test BBS; area 12 is "Pascal Coding".
const std::vector<std::string>& test_area_names();

/// Writes KEST.CTL (its two lines, CR LF after each) and a config.bbs of
/// test_area_names() into `folder`.
void make_bbs(const std::string& folder, const std::string& bbs_name = "New",
              const std::string& config_file_name = "New");

/// An origin line as stored: cut or filled with blanks to 60 characters.
std::string origin_line(const std::string& text);

/// One echo of a set file as the tests write it out by hand, not through
/// shared/origin_set, so that a fault in the set file code cannot hide in
/// the expected bytes.
struct EchoLines {
  int area_number;
  std::vector<std::string> lines;  ///< texts, filled to 60 when written
};
/// The bytes the editor writes for a set (number lines right-justified in
/// three columns, origin lines of 60 characters, CR LF).
std::string set_file_bytes(const std::vector<EchoLines>& echoes);

/// A run of the editor or the picker in `folder` at the given size and TERM.
TerminalRunOptions veltran_in(const std::string& folder, const std::string& term = "xterm-256color",
                              int rows = 24);
TerminalRunOptions tolva_in(const std::string& folder, std::vector<std::string> arguments,
                            const std::string& term = "xterm-256color");

/// Expects `length` cells from (row, column) to show PC colours fg on bg,
/// with blink as given.
void expect_colours(const TerminalRun& run, int row, int column, int length, int fg, int bg,
                    bool blink = false);

/// Expects the row to hold exactly `text` (UTF-8) from column 1, blanks
/// after, waiting for it first: curses may redraw a screen in any order (it
/// scrolls rows into place and fixes the rest), so no single text marks a
/// finished screen.
void expect_row(TerminalRun& run, int row, const std::string& text);

// Steps of an editor session, each from the screen it names on.  They
// assert as they go: call them in ASSERT_NO_FATAL_FAILURE where the test
// would go on after a failed step.

/// At the full main menu: presses `key` (N for a new set, E for an existing
/// one), types `file_name` in the file name field and presses Enter.
void enter_file_name(TerminalRun& run, const std::string& key, const std::string& file_name);

/// enter_file_name, then waits for the echo menu.
void open_echo_menu(TerminalRun& run, const std::string& key, const std::string& file_name);

/// At the BBS name (input bar on row 9) or config path (row 7) screen: types
/// `text`, presses Enter and answers the question with `answer` (Y, N or A).
void answer_settings_field(TerminalRun& run, int bar_row, const std::string& text,
                           const std::string& answer);

/// At the full main menu: quits, and expects the farewell's status 0.
void quit_from_main_menu(TerminalRun& run);

/// At an origin page: back through the echo screen and the echo chooser to
/// the echo menu.
void back_to_echo_menu(TerminalRun& run);

/// At the echo menu: quits it, answers the save dialog with `answer` (Y to
/// save, D not to), then quit_from_main_menu.
void leave_echo_menu(TerminalRun& run, const std::string& answer);
