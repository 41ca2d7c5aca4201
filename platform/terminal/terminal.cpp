#include "platform/terminal/terminal.h"

// ncursesw keeps its own copy of what the terminal shows and sends the least
// output that turns it into the new screen; this module only tells it which
// cells changed.  Keys bypass curses: the bytes go through the key decoder,
// so the PC key texts do not depend on what terminfo says a terminal sends.

#include <curses.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/dos_file.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/plain_text.h"

namespace {

/// A window size as the terminal reports it; 0 where it says nothing.
struct WindowSize {
  int rows = 0;
  int cols = 0;  // not "columns": <term.h> makes that a macro
};

}  // namespace

struct Terminal {
  SCREEN* screen = nullptr;
  KeyDecoder decoder;
  Grid shown{};                         ///< what the terminal shows, when shown_valid
  bool shown_valid = false;             ///< false: send every cell on the next show
  bool too_small = false;               ///< the size message is on the screen
  bool utf8 = false;                    ///< the locale can show the PC glyphs
  bool bright_colours = false;          ///< 16 colours: bright foregrounds are colours 8-15
  std::array<short, 16 * 8> pair_of{};  ///< curses pair per (foreground, background); 0 unset
  short next_pair = 1;
  WindowSize window;        ///< as reported, before bounding: the size message tells it
  int esc_delay_ms = 1000;  ///< wait for the rest of a sequence after an Esc
  sigset_t wait_mask{};     ///< the mask while waiting for keys: job control let in
  /// terminfo's sgr0, op and cnorm, and cup: looked up once, as the text
  /// that gives the terminal back is made again at every key wait.
  std::string reset_text;
  std::string cup_text;  ///< not "cursor_address": <term.h> makes that a macro
};

// ---------------------------------------------------------------------------
// Signals.  The handlers only set flags, or give the terminal back with
// async-signal-safe calls that never block: a terminal that has stopped
// reading (a stalled link) must not keep any signal from ending the program.
//
// SIGTERM and SIGHUP ask the program to end.  Their handler notes the
// request, which the key wait, interrupted by the signal, reports to the
// program; the program keeps what it must (the editor writes a rescue copy
// of its open set), gives the terminal back and ends by the signal.  A
// program that is not at its key wait may be stuck in a write to a stalled
// terminal, which would never return: so the handler points standard
// output, where curses writes, at /dev/null, which ends such a write at
// once; nothing more is drawn after a request anyway.  (Making the output
// non-blocking would not do: curses tries a write that would block again
// and again.)  If the program has
// still not reached its key wait after end_grace_seconds (a slow step, or a
// fault), an alarm gives the terminal back and ends it by the signal.
//
// Every other signal whose default ends a program gives the terminal back
// and ends it at once.  SIGPIPE and SIGXFSZ are the program's to ignore, so
// that a write fails and is reported.

namespace {

/// The terminal: standard output, and once the terminal is open a copy of
/// it, which stays the terminal when standard output is pointed elsewhere.
int tty_fd = STDOUT_FILENO;
int null_fd = -1;  ///< /dev/null, for standard output after a request to end

volatile sig_atomic_t resized = 0;
volatile sig_atomic_t suspend_asked = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t modes_changed = 0;  ///< the terminal is in the editor's modes
volatile sig_atomic_t end_requested = 0;  ///< SIGTERM or SIGHUP, once one asked to end
termios original_modes;

/// How long a program asked to end may take to reach its key wait, and then
/// to give the terminal back and write its last lines.
constexpr unsigned end_grace_seconds = 2;

// What puts the terminal back for the shell: attributes off, cursor visible,
// cursor below the last screen.  Two buffers, so that a handler never reads
// one being rewritten.
char leave_text[2][256];
volatile sig_atomic_t leave_length[2] = {0, 0};
volatile sig_atomic_t leave_index = 0;

Terminal* open_terminal = nullptr;

constexpr int request_signals[] = {SIGTERM, SIGHUP};
/// The signals besides the requests whose default action ends a program
/// (the real-time signals too, which are not constants).
constexpr int fatal_signals[] = {
    SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGALRM, SIGXCPU, SIGIO,   SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
constexpr int job_signals[] = {SIGTSTP, SIGWINCH, SIGCONT};
struct sigaction saved_actions[NSIG];
sigset_t saved_mask;
sigset_t request_mask;  ///< SIGTERM and SIGHUP

std::vector<int> fatal_signal_list() {
  std::vector<int> all(std::begin(fatal_signals), std::end(fatal_signals));
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) all.push_back(sig);
  return all;
}

void write_all(const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = write(tty_fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;  // with O_NONBLOCK: the terminal takes no more now
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

/// Async-signal-safe: leaves the last screen as it is and gives the terminal
/// back in the modes it had.  Unless `may_block`, the text that places the
/// cursor is written only as far as the terminal takes it at once.
void restore_modes(bool may_block) {
  if (!modes_changed) return;
  int i = leave_index;
  int flags = may_block ? -1 : fcntl(tty_fd, F_GETFL);
  // The flag belongs to the open terminal, which the shell shares: it is
  // taken off again before anything else.
  bool non_blocking = flags >= 0 && fcntl(tty_fd, F_SETFL, flags | O_NONBLOCK) == 0;
  write_all(leave_text[i], static_cast<std::size_t>(leave_length[i]));
  if (non_blocking) fcntl(tty_fd, F_SETFL, flags);
  tcsetattr(tty_fd, TCSANOW, &original_modes);
  modes_changed = 0;
}

/// Ends the program by `sig` with its default action, from a handler too.
void default_action(int sig) {
  struct sigaction a {};
  a.sa_handler = SIG_DFL;
  sigemptyset(&a.sa_mask);
  sigaction(sig, &a, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
}

void on_fatal_signal(int sig) {
  // Ctrl-C ends the editor like Ctrl-Break: nothing is saved.  The alarm
  // after a request to end says the program did not end in time: it ends by
  // the signal that asked.
  // A save cut short leaves no temporary file beside the set; the set on
  // disk is whole either way.
  int saved_errno = errno;
  dos::remove_temporary_file();
  restore_modes(false);
  default_action(sig == SIGALRM && end_requested != 0 ? end_requested : sig);
  errno = saved_errno;
}

void on_end_request(int sig) {
  int saved_errno = errno;
  if (end_requested == 0) end_requested = sig;
  if (null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
  alarm(end_grace_seconds);
  errno = saved_errno;
}

void on_job_signal(int sig) {
  if (sig == SIGWINCH) resized = 1;
  if (sig == SIGTSTP) suspend_asked = 1;
  if (sig == SIGCONT) continued = 1;
}

/// Installs `handler` for `sig` unless the signal is ignored (as under
/// nohup, which the program must honour).
void take_signal(int sig, void (*handler)(int), int flags) {
  sigaction(sig, nullptr, &saved_actions[sig]);
  if (saved_actions[sig].sa_handler == SIG_IGN) return;
  struct sigaction a {};
  a.sa_handler = handler;
  a.sa_flags = flags;
  sigemptyset(&a.sa_mask);
  sigaction(sig, &a, nullptr);
}

void install_handlers() {
  int copy = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (copy >= 0) tty_fd = copy;
  null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  end_requested = 0;
  sigemptyset(&saved_mask);
  sigprocmask(SIG_SETMASK, nullptr, &saved_mask);
  sigemptyset(&request_mask);
  for (int sig : request_signals) sigaddset(&request_mask, sig);
  for (int sig : fatal_signal_list()) take_signal(sig, on_fatal_signal, SA_RESETHAND);
  // Restarted, so that a file being read or written when the request comes
  // goes on unharmed; the key wait is interrupted all the same.
  for (int sig : request_signals) take_signal(sig, on_end_request, SA_RESTART);
  for (int sig : job_signals) {
    sigaction(sig, nullptr, &saved_actions[sig]);
    if (sig == SIGTSTP && saved_actions[sig].sa_handler == SIG_IGN) continue;
    struct sigaction a {};
    a.sa_handler = on_job_signal;
    a.sa_flags = SA_RESTART;
    sigemptyset(&a.sa_mask);
    sigaction(sig, &a, nullptr);
  }
  // Job control signals wait while the screen is being drawn, and come in
  // only while the editor waits for keys, so a handler never interrupts
  // curses half-way through its output.
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int sig : job_signals) sigaddset(&blocked, sig);
  sigprocmask(SIG_BLOCK, &blocked, nullptr);
}

/// After a request to end, the alarm stays armed and its handler in place:
/// the program's last lines, written after this, must not block either.
void remove_handlers() {
  for (int sig : fatal_signal_list()) {
    if (sig != SIGALRM || end_requested == 0) sigaction(sig, &saved_actions[sig], nullptr);
  }
  for (int sig : request_signals) sigaction(sig, &saved_actions[sig], nullptr);
  for (int sig : job_signals) sigaction(sig, &saved_actions[sig], nullptr);
  sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
  if (tty_fd != STDOUT_FILENO) {
    if (end_requested != 0) dup2(tty_fd, STDOUT_FILENO);
    close(tty_fd);
    tty_fd = STDOUT_FILENO;
  }
  if (null_fd >= 0) close(null_fd);
  null_fd = -1;
}

void close_at_exit() {
  if (open_terminal != nullptr) terminal_close(open_terminal);
}

bool capability(const char* name, std::string& out) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1) || *s == '\0') return false;
  out = s;
  return true;
}

/// The modes of the editor: keys one by one, unechoed and untranslated (so
/// Ctrl-S, Ctrl-Q, Ctrl-V and CR reach the decoder), while Ctrl-C and Ctrl-Z
/// keep signalling.  Ctrl-\ is typed text, as every other Ctrl key on a PC:
/// only Ctrl-C is the break key.
void set_key_modes() {
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  termios m;
  if (tcgetattr(tty_fd, &m) == 0) {
    m.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    m.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    m.c_lflag |= ISIG;
    m.c_cc[VMIN] = 1;
    m.c_cc[VTIME] = 0;
    m.c_cc[VQUIT] = _POSIX_VDISABLE;
    tcsetattr(tty_fd, TCSADRAIN, &m);
  }
  def_prog_mode();
}

/// The alternate screen would take the last screen away when the program
/// ends.  newterm has already sent the switch to it; flush that, switch back
/// at once and keep curses from switching again.
void stay_on_normal_screen() {
  std::string enter, leave;
  bool has_enter = capability("smcup", enter);
  bool has_leave = capability("rmcup", leave);
  if (has_enter) *tigetstr("smcup") = '\0';
  if (has_leave) *tigetstr("rmcup") = '\0';
  refresh();
  if (has_enter && has_leave) write_all(leave.data(), leave.size());
  clearok(curscr, TRUE);
}

/// A whole number from the environment, at most `largest`; -1 when the
/// variable is unset or not a number.
long number_from_environment(const char* name, long largest) {
  const char* s = std::getenv(name);
  if (s == nullptr || *s == '\0') return -1;
  char* end = nullptr;
  errno = 0;
  long n = std::strtol(s, &end, 10);
  if (*end != '\0' || n < 0) return -1;
  return errno == ERANGE ? largest : std::min(n, largest);
}

// The wait after an Esc only decides when a lone Esc is given, and no screen
// acts on it; the longer it is, the slower a link can be and still deliver
// parted keys whole (the rest of a key that comes later is swallowed).  A
// second is what curses waits when ESCDELAY is unset.
int esc_delay_from_environment() {
  long ms = number_from_environment("ESCDELAY", 10000);
  return ms < 0 ? 1000 : static_cast<int>(ms);
}

// ---------------------------------------------------------------------------
// The window size

/// The editor never draws more than 80 x 25, and curses cannot draw a window
/// of 32,768 rows or columns (and would take gigabytes for one of 5000 x
/// 5000), while any client may claim up to 65,535: a reported size is taken
/// only up to this.
constexpr int largest_side = 1000;

/// The size the terminal reports: the kernel's window size, else LINES and
/// COLUMNS from the environment.
WindowSize reported_size() {
  WindowSize size;
  winsize ws{};
  if (ioctl(tty_fd, TIOCGWINSZ, &ws) == 0) {
    size.rows = ws.ws_row;
    size.cols = ws.ws_col;
  }
  if (size.rows <= 0)
    size.rows = static_cast<int>(std::max(0L, number_from_environment("LINES", 65535)));
  if (size.cols <= 0)
    size.cols = static_cast<int>(std::max(0L, number_from_environment("COLUMNS", 65535)));
  return size;
}

int bounded(int side) { return std::min(side, largest_side); }

/// Curses takes its size at newterm from LINES and COLUMNS before the
/// kernel's: so they hold the bounded size while it starts, and get their
/// old values back afterwards.
struct SizeForStart {
  std::optional<std::string> old_lines, old_columns;
};

std::optional<std::string> environment_value(const char* name) {
  const char* s = std::getenv(name);
  if (s == nullptr) return std::nullopt;
  return std::string(s);
}

void put_environment(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

SizeForStart bound_size_for_start(const WindowSize& size) {
  SizeForStart saved{environment_value("LINES"), environment_value("COLUMNS")};
  auto side = [](int n) -> std::optional<std::string> {
    if (n <= 0) return std::nullopt;  // curses takes the terminal type's own
    return std::to_string(bounded(n));
  };
  put_environment("LINES", side(size.rows));
  put_environment("COLUMNS", side(size.cols));
  use_env(TRUE);
  use_tioctl(FALSE);
  return saved;
}

void restore_size_environment(const SizeForStart& saved) {
  put_environment("LINES", saved.old_lines);
  put_environment("COLUMNS", saved.old_columns);
}

// ---------------------------------------------------------------------------
// The terminal type

/// A name from outside, fit to be shown: bytes outside printable ASCII as "?".
std::string printable(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c < 0x20 || c > 0x7E) c = '?';
  return s;
}

/// What keeps the terminal that TERM names from showing the screens, or
/// empty.  Asked before curses starts, so that nothing is written to a
/// terminal that cannot take it and no key is read blind.
std::string terminal_type_problem() {
  const char* type = std::getenv("TERM");
  if (type == nullptr)
    return "TERM is not set: it must name the type of this terminal, such as xterm";
  if (*type == '\0') return "TERM is empty: it must name the type of this terminal, such as xterm";
  const std::string name = printable(type);
  int status = 0;
  if (setupterm(type, tty_fd, &status) != OK) {
    if (status < 0) return "no terminal types are known here (the terminfo database is missing)";
    return "unknown terminal type \"" + name + "\"";
  }
  std::string cup;
  bool addressable = capability("cup", cup);
  del_curterm(cur_term);
  if (!addressable) return "the terminal \"" + name + "\" cannot place the cursor";
  return {};
}

// ---------------------------------------------------------------------------
// Showing the grid

constexpr short pc_to_curses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short pair_for(Terminal& t, short fg, short bg) {
  short& pair = t.pair_of[fg * 8 + bg];
  if (pair == 0 && t.next_pair < COLOR_PAIRS) {
    init_pair(t.next_pair, fg, bg);
    pair = t.next_pair++;
  }
  return pair;
}

void draw_cell(Terminal& t, int r, int c, const Cell& cell) {
  int fg = cell.fg & 15;
  attr_t attr = A_NORMAL;
  short pair = 0;
  if (cell.fg & 16) attr |= A_BLINK;
  if (has_colors()) {
    short colour = pc_to_curses[fg % 8];
    if (fg >= 8) {
      if (t.bright_colours) {
        colour = static_cast<short>(colour + 8);
      } else {
        attr |= A_BOLD;
      }
    }
    pair = pair_for(t, colour, pc_to_curses[cell.bg & 7]);
  } else {
    if (fg >= 8) attr |= A_BOLD;
    if ((cell.bg & 7) != 0) attr |= A_REVERSE;
  }
  wchar_t glyph[2] = {static_cast<wchar_t>(shown_glyph(cell.ch, t.utf8)), L'\0'};
  cchar_t cc;
  setcchar(&cc, glyph, attr, pair, nullptr);
  mvadd_wch(r, c, &cc);
}

/// The rows of the grid the terminal has room for: rows 24 and 25 are never
/// written by the editor, so a 24-row terminal shows the first 24.
int shown_rows() { return std::min(LINES, screen_rows); }

bool blank(const Cell& cell) { return (cell.ch == ' ' || cell.ch == 0) && (cell.bg & 7) == 0; }

/// What a terminal too small for the screen shows instead.
std::string size_message(const Terminal& t) {
  char text[120];
  int wide = t.window.cols > 0 ? t.window.cols : COLS;
  int high = t.window.rows > 0 ? t.window.rows : LINES;
  std::snprintf(text, sizeof text, "The editor needs 80 x 24; this terminal is %d x %d.", wide,
                high);
  return text;
}

/// Prepares what the handlers and terminal_close write on the way out: the
/// shell's prompt comes on the first line below both the last screen's text
/// and the cursor, as after a PC program.
void prepare_leave_text(const Terminal& t, const Grid& grid, int row, int column) {
  int target = 1;  // 0-based terminal row for the prompt
  if (t.too_small) {
    int width = std::max(COLS, 1);
    target = (static_cast<int>(size_message(t).size()) + width - 1) / width;  // below its wrap
  } else {
    int last_used = -1;
    for (int r = 0; r < shown_rows(); ++r)
      for (const Cell& cell : grid[r])
        if (!blank(cell)) last_used = r;
    int cursor_row = std::clamp(row, 1, shown_rows()) - 1;
    target = std::max(last_used + 1, column <= 1 ? cursor_row : cursor_row + 1);
  }
  std::string text = t.reset_text;
  if (!t.cup_text.empty()) {
    const char* move = tiparm(t.cup_text.c_str(), std::min(target, LINES - 1), 0);
    if (move != nullptr) text += move;
  }
  if (target > LINES - 1) text += "\r\n";
  int next = 1 - leave_index;
  std::size_t n = std::min(text.size(), sizeof leave_text[0]);
  std::memcpy(leave_text[next], text.data(), n);
  leave_length[next] = static_cast<sig_atomic_t>(n);
  leave_index = next;
}

void show_size_message(const Terminal& t) {
  erase();
  attrset(A_NORMAL);
  // Curses wraps the text at the terminal's width, so even a very narrow
  // terminal shows both sizes.
  mvaddstr(0, 0, size_message(t).c_str());
  refresh();
}

void take_new_size(Terminal& t) {
  resized = 0;
  WindowSize size = reported_size();
  if (size.rows > 0 && size.cols > 0) {
    t.window = size;
    resizeterm(bounded(size.rows), bounded(size.cols));
  }
  t.shown_valid = false;
  clearok(curscr, TRUE);
}

/// Lets job control signals that came while drawing run their handlers.
void let_signals_in(const Terminal& t) {
  sigset_t old;
  sigprocmask(SIG_SETMASK, &t.wait_mask, &old);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

/// Ctrl-Z: gives the terminal back, stops, and on resume takes it again.
void suspend(Terminal& t, const Grid& grid, int row, int column) {
  suspend_asked = 0;
  prepare_leave_text(t, grid, row, column);
  endwin();
  restore_modes(true);
  struct sigaction ours, dflt{};
  dflt.sa_handler = SIG_DFL;
  sigemptyset(&dflt.sa_mask);
  sigaction(SIGTSTP, &dflt, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);  // stops here until SIGCONT
  sigprocmask(SIG_BLOCK, &tstp, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  modes_changed = 1;
  reset_prog_mode();
  let_signals_in(t);  // the SIGCONT that resumed us: this repaint covers it
  continued = 0;
  take_new_size(t);
}

/// Acts on what job control signals asked for.
void handle_signals(Terminal& t, const Grid& grid, int row, int column) {
  let_signals_in(t);
  if (suspend_asked) suspend(t, grid, row, column);
  if (continued) {  // stopped by someone else: the modes and the screen may be gone
    continued = 0;
    reset_prog_mode();
    take_new_size(t);
  }
  if (resized) take_new_size(t);
}

void present(Terminal& t, const Grid& grid, int row, int column) {
  handle_signals(t, grid, row, column);
  if (LINES < 24 || COLS < screen_columns) {
    t.too_small = true;
    t.shown_valid = false;
    prepare_leave_text(t, grid, row, column);
    show_size_message(t);
    return;
  }
  if (t.too_small) {
    // Keys still waiting were typed while only the size message showed:
    // typed blind, none of them may act.
    tcflush(STDIN_FILENO, TCIFLUSH);
    t.decoder = KeyDecoder{};
  }
  if (t.too_small || !t.shown_valid) {
    t.too_small = false;
    erase();
  }
  int rows = shown_rows();
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < screen_columns; ++c)
      if (!t.shown_valid || grid[r][c] != t.shown[r][c]) draw_cell(t, r, c, grid[r][c]);
  t.shown = grid;
  t.shown_valid = true;
  move(std::clamp(row, 1, rows) - 1, std::clamp(column, 1, screen_columns) - 1);
  // Ready before the screen goes out: a signal may end the program the
  // moment it is visible.
  prepare_leave_text(t, grid, row, column);
  refresh();
}

/// The terminal has gone (hang-up, closed window): the program is to end
/// as on SIGHUP, which the kernel sends as well.
int terminal_gone() {
  if (end_requested == 0) end_requested = SIGHUP;
  return end_requested;
}

/// The request to end, reported at the key wait: the program has reached
/// it, so the alarm that would have ended it is not needed.
int take_end_request() {
  alarm(0);
  return end_requested;
}

}  // namespace

// ---------------------------------------------------------------------------
// The interface

Terminal* terminal_open(std::string& problem) {
  problem.clear();
  if (open_terminal != nullptr) {
    problem = "the terminal is in use already";
    return nullptr;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) || tcgetattr(tty_fd, &original_modes) != 0) {
    problem = "standard input and output must be a terminal";
    return nullptr;
  }
  std::setlocale(LC_ALL, "");
  problem = terminal_type_problem();
  if (!problem.empty()) return nullptr;
  const WindowSize size = reported_size();
  const SizeForStart saved = bound_size_for_start(size);
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  restore_size_environment(saved);
  if (screen == nullptr) {
    problem = "the terminal \"" + printable(std::getenv("TERM")) + "\" cannot be used";
    return nullptr;
  }
  auto* t = new Terminal;
  t->screen = screen;
  t->window = size;
  t->utf8 = utf8_locale();
  t->esc_delay_ms = esc_delay_from_environment();
  std::string s;
  for (const char* name : {"sgr0", "op", "cnorm"})
    if (capability(name, s)) t->reset_text += s;
  capability("cup", t->cup_text);
  modes_changed = 1;
  // Keys are read from the descriptor directly; curses must not hold back
  // output because input is waiting.
  typeahead(-1);
  set_key_modes();
  if (has_colors()) {
    start_color();
    use_default_colors();  // pair 0 is the terminal's own: resetting to it costs least
    t->bright_colours = COLORS >= 16;
  }
  stay_on_normal_screen();
  install_handlers();
  t->wait_mask = saved_mask;
  for (int sig : job_signals) sigdelset(&t->wait_mask, sig);
  for (int sig : request_signals) sigdelset(&t->wait_mask, sig);
  open_terminal = t;
  static bool registered = false;
  if (!registered) registered = std::atexit(close_at_exit) == 0;
  Grid empty{};
  prepare_leave_text(*t, empty, 1, 1);
  return t;
}

void terminal_show(Terminal& t, const Grid& grid, int row, int column) {
  present(t, grid, row, column);
}

int terminal_read_keys(Terminal& t, const Grid& grid, int row, int column,
                       std::deque<std::string>& pending) {
  present(t, grid, row, column);
  const std::size_t before = pending.size();
  std::deque<std::string> dropped;  // typed while too small: the screen was not seen
  while (pending.size() == before) {
    dropped.clear();
    if (resized || suspend_asked || continued) present(t, grid, row, column);
    // A request to end that comes after this look waits for the pselect,
    // which lets it in: none is missed between the look and the wait.
    sigprocmask(SIG_BLOCK, &request_mask, nullptr);
    if (end_requested != 0) {
      sigprocmask(SIG_UNBLOCK, &request_mask, nullptr);
      return take_end_request();
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(STDIN_FILENO, &readable);
    bool waiting = key_decoder_waiting(t.decoder);
    timespec delay{t.esc_delay_ms / 1000, (t.esc_delay_ms % 1000) * 1000000L};
    int r = pselect(STDIN_FILENO + 1, &readable, nullptr, nullptr, waiting ? &delay : nullptr,
                    &t.wait_mask);
    int wait_errno = errno;
    sigprocmask(SIG_UNBLOCK, &request_mask, nullptr);
    if (r < 0) {
      if (wait_errno == EINTR) continue;
      return terminal_gone();
    }
    std::deque<std::string>& keys = t.too_small ? dropped : pending;
    if (r == 0) {  // nothing more after an Esc or part of a sequence
      key_decoder_flush(t.decoder, keys);
      continue;
    }
    char bytes[4096];
    ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return terminal_gone();
    key_decoder_feed(t.decoder, std::string_view(bytes, static_cast<std::size_t>(n)), keys);
  }
  return 0;
}

bool terminal_close(Terminal* t) {
  if (t == nullptr || t != open_terminal) return false;
  const bool last_screen_shown = t->shown_valid && !t->too_small;
  if (end_requested != 0) {
    // Asked to end: the terminal may have stopped reading, so nothing from
    // here on may wait for it.  What curses still sends goes nowhere (the
    // screen is shown already) and the alarm bounds the program's last
    // lines.
    if (null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
    alarm(end_grace_seconds);
  }
  endwin();
  modes_changed = 1;  // endwin gave the modes back; this places the cursor
  restore_modes(end_requested == 0);
  remove_handlers();
  delscreen(t->screen);
  open_terminal = nullptr;
  delete t;
  return last_screen_shown;
}

int terminal_end_request() { return end_requested; }

void end_by_signal(int signal_number) {
  alarm(0);
  default_action(signal_number);
  _exit(128 + signal_number);
}
