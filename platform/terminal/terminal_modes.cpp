#include "platform/terminal/terminal_modes.h"

#include <term.h>
#include <unistd.h>

#include "platform/process/ending_signals.h"
#include "platform/terminal/terminal_type.h"

void set_key_modes(const Terminal& t) {
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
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
  def_prog_mode();
}

std::string normal_screen_kept() {
  std::string enter, leave;
  const bool has_enter = capability("smcup", enter);
  const bool has_leave = capability("rmcup", leave);
  if (has_enter) *tigetstr("smcup") = '\0';
  if (has_leave) *tigetstr("rmcup") = '\0';
  return has_enter ? leave : std::string();  // a terminal that takes none keeps it
}

void mouse_modes_taken(const Terminal& t) {
  if (t.mouse) write_all(t.tty.get(), mouse_reporting_on);
}

void modes_taken(const Terminal& t) { fill_give_back(t.tty.get(), &t.original_modes); }

void give_modes_back(bool may_block) { give_terminal_back(may_block); }
