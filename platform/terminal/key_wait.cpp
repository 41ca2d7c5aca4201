#include "platform/terminal/key_wait.h"

#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/process/ending_signals.h"
#include "platform/terminal/drawing.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_modes.h"
#include "platform/terminal/window_size.h"

namespace {

constexpr int job_signals[] = {SIGTSTP, SIGWINCH, SIGCONT};

volatile sig_atomic_t resized = 0;
volatile sig_atomic_t suspend_asked = 0;
volatile sig_atomic_t continued = 0;
struct sigaction saved_job_actions[NSIG];
sigset_t saved_mask;
sigset_t request_mask;  ///< the signals that ask to end

void on_job_signal(int sig) {
  if (sig == SIGWINCH) resized = 1;
  if (sig == SIGTSTP) suspend_asked = 1;
  if (sig == SIGCONT) continued = 1;
}

void take_new_size(Terminal& t) {
  resized = 0;
  WindowSize size = reported_size(t.tty.get());
  if (size.rows > 0 && size.cols > 0) {
    t.window = size;
    curses.resizeterm(bounded(size.rows), bounded(size.cols));
  }
  t.shown_valid = false;
  curses.clearok(*curses.curscr, TRUE);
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
  curses.endwin();
  give_modes_back(true);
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
  modes_taken(t);
  curses.reset_prog_mode();
  mouse_modes_taken(t);
  let_signals_in(t);  // the SIGCONT that resumed us: this repaint covers it
  continued = 0;
  take_new_size(t);
}

/// The terminal has gone (hang-up, closed window): the program is to end
/// as on SIGHUP, which the kernel sends as well.
int terminal_gone() { return note_end_request(SIGHUP); }

/// The request to end, reported at the key wait: the program has reached
/// it, so the alarm that would have ended it is not needed.
int take_end_request() {
  alarm(0);
  return ending_signal();
}

}  // namespace

void take_job_signals(Terminal& t) {
  sigemptyset(&saved_mask);
  sigprocmask(SIG_SETMASK, nullptr, &saved_mask);
  sigemptyset(&request_mask);
  for (int sig : ending_signal_list())
    if (asks_to_end(sig)) sigaddset(&request_mask, sig);
  for (int sig : job_signals) {
    // A resize and a resume are the terminal's own news, whatever came in;
    // a suspend inherited ignored stays so.
    if (sig == SIGTSTP) {
      take_signal(sig, on_job_signal, SA_RESTART, &saved_job_actions[sig]);
      continue;
    }
    struct sigaction a {};
    a.sa_handler = on_job_signal;
    a.sa_flags = SA_RESTART;
    sigemptyset(&a.sa_mask);
    sigaction(sig, &a, &saved_job_actions[sig]);
  }
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int sig : job_signals) sigaddset(&blocked, sig);
  sigprocmask(SIG_BLOCK, &blocked, nullptr);
  t.wait_mask = saved_mask;
  for (int sig : job_signals) sigdelset(&t.wait_mask, sig);
  for (int sig : ending_signal_list())
    if (asks_to_end(sig)) sigdelset(&t.wait_mask, sig);
}

void give_job_signals_back() {
  for (int sig : job_signals) sigaction(sig, &saved_job_actions[sig], nullptr);
  sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
}

void handle_job_signals(Terminal& t, const Grid& grid, int row, int column) {
  let_signals_in(t);
  if (suspend_asked) suspend(t, grid, row, column);
  if (continued) {  // stopped by someone else: the modes and the screen may be gone
    continued = 0;
    curses.reset_prog_mode();
    mouse_modes_taken(t);
    take_new_size(t);
  }
  if (resized) take_new_size(t);
}

// The wait after an Esc only decides when a lone Esc is given, and no screen
// acts on it; the longer it is, the slower a link can be and still deliver
// parted keys whole (a later rest that completes a key's sequence is
// dropped with it; a plain key after the wait acts as itself).  A
// second is what curses waits when ESCDELAY is unset.
int esc_delay_from_environment() {
  long ms = number_from_environment("ESCDELAY", 10000);
  return ms < 0 ? 1000 : static_cast<int>(ms);
}

int terminal_read_keys(Terminal& t, const Grid& grid, int row, int column,
                       std::deque<std::string>& pending) {
  handle_job_signals(t, grid, row, column);
  present(t, grid, row, column);
  const std::size_t before = pending.size();
  std::deque<std::string> dropped;  // typed while too small: the screen was not seen
  while (pending.size() == before) {
    dropped.clear();
    if (resized || suspend_asked || continued) {
      handle_job_signals(t, grid, row, column);
      present(t, grid, row, column);
    }
    // A request to end that comes after this look waits for the pselect,
    // which lets it in: none is missed between the look and the wait.
    sigprocmask(SIG_BLOCK, &request_mask, nullptr);
    if (ending_signal() != 0) {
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
    const std::size_t had = keys.size();
    key_decoder_feed(t.decoder, std::string_view(bytes, static_cast<std::size_t>(n)), keys);
    // Reports of a mouse the program did not ask for (a terminal left in
    // mouse mode by another program) are swallowed and do nothing.
    if (!t.mouse) {
      auto reports = std::remove_if(keys.begin() + static_cast<std::ptrdiff_t>(had), keys.end(),
                                    [](const std::string& k) { return is_mouse_report(k); });
      keys.erase(reports, keys.end());
    }
  }
  return 0;
}
