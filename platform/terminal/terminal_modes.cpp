#include "platform/terminal/terminal_modes.h"

#include <unistd.h>

#include "platform/process/ending_signals.h"
#include "platform/terminal/terminal_type.h"

void set_key_modes(const Terminal& t) {
  curses.cbreak();
  curses.noecho();
  curses.nonl();
  curses.intrflush(*curses.stdscr, FALSE);
  // The keypad stays as endwin left it at start (keypad_local sent), and
  // curses reads no key: no keypad(), which would send that once more.
  termios m;
  if (tcgetattr(t.tty.get(), &m) == 0) {
    m.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    m.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    m.c_lflag |= ISIG;
    m.c_cc[VMIN] = 1;
    m.c_cc[VTIME] = 0;
    m.c_cc[VQUIT] = _POSIX_VDISABLE;
    tcsetattr(t.tty.get(), TCSADRAIN, &m);
  }
  curses.def_prog_mode();
}

void keep_to_normal_screen() {
  drop_capability("smcup");
  drop_capability("rmcup");
}

void mouse_modes_taken(const Terminal& t) {
  if (t.mouse) write_all(t.tty.get(), mouse_reporting_on);
}

void modes_taken(const Terminal& t) { fill_give_back(t.tty.get(), &t.original_modes); }

void give_modes_back(bool may_block) { give_terminal_back(may_block); }
