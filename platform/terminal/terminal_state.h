#pragma once
// What the parts of the terminal backend share: the one open terminal's
// state.  Only the files of platform/terminal include this; the program
// sees Terminal through terminal.h alone.

#include <signal.h>
#include <termios.h>

#include <array>
#include <optional>
#include <string>

#include "platform/process/file_handle.h"
#include "platform/terminal/curses_library.h"
#include "platform/terminal/grid.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/window_size.h"

struct Terminal {
  SCREEN* screen = nullptr;
  /// A copy of standard output, where curses writes: it stays the terminal
  /// when standard output is pointed at /dev/null after a request to end.
  FileHandle tty;
  termios original_modes{};  ///< the modes it had, given back on every way out
  KeyDecoder decoder;
  Grid shown{};                         ///< what the terminal shows, when shown_valid
  bool shown_valid = false;             ///< false: send every cell on the next show
  bool too_small = false;               ///< the size message is on the screen
  bool utf8 = false;                    ///< the locale can show the PC glyphs
  bool colours = false;                 ///< 8 colours or more; else bold and reverse stand in
  bool bright_colours = false;          ///< 16 colours: bright foregrounds are colours 8-15
  std::array<short, 16 * 8> pair_of{};  ///< curses pair per (foreground, background); 0 unset
  short next_pair = 1;
  WindowSize window;        ///< as reported, before bounding: the size message tells it
  /// LINES and COLUMNS as they were, until curses has come back from the
  /// endwin at start with the bounded size in them (the first frame).
  std::optional<SizeForStart> size_for_start;
  int esc_delay_ms = 1000;  ///< wait for the rest of a sequence after an Esc
  bool mouse = false;       ///< mouse reporting is on while the program has the terminal
  sigset_t wait_mask{};     ///< the mask while waiting for keys: job control let in
  /// terminfo's sgr0, op and cnorm, and cup: looked up once, as the text
  /// that gives the terminal back is made again at every key wait.
  std::string reset_text;
  std::string cup_text;  ///< not "cursor_address": <term.h> makes that a macro
};
