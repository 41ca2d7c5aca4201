#include "platform/process/ending_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>

#include "platform/process/exit_status.h"
#include "platform/process/file_handle.h"

namespace {

/// The ending signals that are constants (the real-time ones are added
/// when the list is made).
constexpr int fixed_ending_signals[] = {
    SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS, SIGFPE,
    SIGUSR1,   SIGSEGV, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS, SIGIO,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

/// Faults the program raises itself: holding them back would not stop
/// them, the kernel kills a program that blocks one it raises.
constexpr int own_faults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};

/// How long a program asked to end may take to end, and then for its last
/// lines once its terminal is given back.
constexpr unsigned end_grace_seconds = 2;

bool taken = false;        ///< take_ending_signals has run
bool handlers_in = false;  ///< put_in_ending_handlers has run
/// Per signal: 1 inherited as SIG_IGN, 0 not, -1 not looked at yet.  Each
/// is found before this program first changes that signal, so it tells
/// what the program was started with.
signed char ignored_at_start[NSIG] = {};
bool ignored_known[NSIG] = {};
volatile sig_atomic_t end_requested = 0;  ///< SIGTERM or SIGHUP, once one asked to end
int null_fd = -1;                         ///< /dev/null, for standard output after a request

// Slot: what gives the terminal back.  Two text buffers, so that a handler
// never reads one being rewritten.
volatile sig_atomic_t give_back_armed = 0;
int give_back_fd = STDOUT_FILENO;
termios give_back_modes;
volatile sig_atomic_t give_back_has_modes = 0;
char give_back_text[2][256];
volatile sig_atomic_t give_back_length[2] = {0, 0};
volatile sig_atomic_t give_back_index = 0;

// The last line for standard error, two buffers as for the give-back text.
char last_line_text[2][PATH_MAX + 64];
volatile sig_atomic_t last_line_length[2] = {0, 0};
volatile sig_atomic_t last_line_index = 0;

/// Writes the last line to standard error as far as it takes it at once.
void write_last_line() {
  int i = last_line_index;
  if (last_line_length[i] == 0) return;
  int flags = fcntl(STDERR_FILENO, F_GETFL);
  bool non_blocking = flags >= 0 && fcntl(STDERR_FILENO, F_SETFL, flags | O_NONBLOCK) == 0;
  write_all(STDERR_FILENO,
            std::string_view(last_line_text[i], static_cast<std::size_t>(last_line_length[i])));
  if (non_blocking) fcntl(STDERR_FILENO, F_SETFL, flags);
}

// Slot: the temporary file of a replace.  Set and cleared with the ending
// signals held, so that a handler sees either no name or the whole name of
// a file that exists.
char temporary_path[PATH_MAX];
int temporary_folder = AT_FDCWD;  ///< the folder temporary_path is seen from
volatile sig_atomic_t temporary_named = 0;

// Slot: the rescue copy.
RescueStep rescue_step = nullptr;
void* rescue_program = nullptr;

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

void on_ending_signal(int sig) {
  // The alarm after a request to end says the program did not end in
  // time: it ends by the signal that asked.
  int saved_errno = errno;
  remove_temporary_file();
  give_terminal_back(false);
  write_last_line();
  default_action(sig == SIGALRM && end_requested != 0 ? end_requested : sig);
  errno = saved_errno;
}

void on_end_request(int sig) {
  int saved_errno = errno;
  note_end_request(sig);
  // A program not at its key wait may be stuck in a write to a stalled
  // terminal, which would never return: with standard output at /dev/null
  // such a write ends at once, and nothing more is drawn after a request
  // anyway.  (Making the output non-blocking would not do: curses tries a
  // write that would block again and again.)
  quiet_output_after_request();
  errno = saved_errno;
}

void take_requests(void (*handler)(int), int flags) {
  for (int sig : ending_signal_list())
    if (asks_to_end(sig)) take_signal(sig, handler, flags, nullptr);
}

}  // namespace

const std::vector<int>& ending_signal_list() {
  static const std::vector<int> all = [] {
    std::vector<int> list(std::begin(fixed_ending_signals), std::end(fixed_ending_signals));
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) list.push_back(sig);
    return list;
  }();
  return all;
}

bool asks_to_end(int signal_number) { return signal_number == SIGTERM || signal_number == SIGHUP; }

bool inherited_ignored(int signal_number) {
  if (signal_number <= 0 || signal_number >= NSIG) return false;
  if (!ignored_known[signal_number]) {
    struct sigaction now {};
    ignored_at_start[signal_number] =
        sigaction(signal_number, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
    ignored_known[signal_number] = true;
  }
  return ignored_at_start[signal_number] != 0;
}

void take_signal(int signal_number, void (*handler)(int), int flags, struct sigaction* old) {
  if (old != nullptr) sigaction(signal_number, nullptr, old);
  if (inherited_ignored(signal_number)) return;
  struct sigaction a {};
  a.sa_handler = handler;
  a.sa_flags = flags;
  sigemptyset(&a.sa_mask);
  sigaction(signal_number, &a, nullptr);
}

void take_ending_signals() {
  if (taken) return;
  taken = true;
  // A file size limit or a reader that went away makes a write fail, which
  // the program reports, instead of killing it half-way.
  for (int sig : {SIGPIPE, SIGXFSZ}) {
    struct sigaction a {
    }, before{};
    a.sa_handler = SIG_IGN;
    sigemptyset(&a.sa_mask);
    if (sigaction(sig, &a, &before) != 0) continue;
    ignored_known[sig] = true;
    ignored_at_start[sig] = before.sa_handler == SIG_IGN;
  }
}

void put_in_ending_handlers() {
  take_ending_signals();
  if (handlers_in) return;
  handlers_in = true;
  // One call a signal: the handler goes in and the disposition before it
  // comes back; one that was SIG_IGN is put back.  Until now nothing of
  // this program changed these signals, so what comes back is what it was
  // started with.  The signals are held meanwhile, so that an ignored one
  // arriving in between is dropped as an ignored signal is, never handled.
  EndingSignalsHeld held;
  struct sigaction a {};
  a.sa_handler = on_ending_signal;
  a.sa_flags = SA_RESETHAND;
  sigemptyset(&a.sa_mask);
  for (int sig : ending_signal_list()) {
    if (ignored_known[sig]) {
      take_signal(sig, on_ending_signal, SA_RESETHAND, nullptr);
      continue;
    }
    struct sigaction before {};
    if (sigaction(sig, &a, &before) != 0) continue;
    ignored_known[sig] = true;
    ignored_at_start[sig] = before.sa_handler == SIG_IGN;
    if (ignored_at_start[sig]) sigaction(sig, &before, nullptr);
  }
}

namespace {

/// The handlers, in a program that took its ending signals: code that did
/// not (a test with handlers of its own) keeps its own.
void handlers_when_needed() {
  if (taken) put_in_ending_handlers();
}

}  // namespace

void defer_end_requests(bool on) {
  put_in_ending_handlers();
  if (on) {
    end_requested = 0;
    if (null_fd < 0) null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Restarted, so that a file being read or written when the request
    // comes goes on unharmed; a wait is interrupted all the same.
    take_requests(on_end_request, SA_RESTART);
  } else {
    take_requests(on_ending_signal, SA_RESETHAND);
    if (null_fd >= 0) close(null_fd);
    null_fd = -1;
  }
}

int ending_signal() { return end_requested; }

int note_end_request(int signal_number) {
  if (end_requested == 0) end_requested = signal_number;
  return end_requested;
}

void quiet_output_after_request() {
  if (null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
  alarm(end_grace_seconds);
}

void end_by_signal(int signal_number) {
  alarm(0);
  if (!inherited_ignored(signal_number)) default_action(signal_number);
  _exit(status_of_signal(signal_number));
}

// ---------------------------------------------------------------------------
// The slots

void fill_give_back(int fd, const termios* modes) {
  handlers_when_needed();
  give_back_armed = 0;
  give_back_fd = fd;
  if (modes != nullptr) give_back_modes = *modes;
  give_back_has_modes = modes != nullptr;
  give_back_armed = 1;
}

void set_give_back_text(std::string_view text) {
  int next = 1 - give_back_index;
  std::size_t n = std::min(text.size(), sizeof give_back_text[0]);
  std::memcpy(give_back_text[next], text.data(), n);
  give_back_length[next] = static_cast<sig_atomic_t>(n);
  give_back_index = next;
}

void give_terminal_back(bool may_block) {
  if (!give_back_armed) return;
  give_back_armed = 0;
  int fd = give_back_fd;
  int i = give_back_index;
  int flags = may_block ? -1 : fcntl(fd, F_GETFL);
  // The flag belongs to the open terminal, which the shell shares: it is
  // taken off again before anything else.
  bool non_blocking = flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
  // With O_NONBLOCK the write stops where the terminal takes no more now.
  write_all(fd, std::string_view(give_back_text[i], static_cast<std::size_t>(give_back_length[i])));
  if (non_blocking) fcntl(fd, F_SETFL, flags);
  if (give_back_has_modes) tcsetattr(fd, TCSANOW, &give_back_modes);
}

bool give_back_filled() { return give_back_armed != 0; }

void empty_give_back() {
  give_back_armed = 0;
  give_back_length[0] = 0;
  give_back_length[1] = 0;
}

void set_last_line_text(std::string_view text) {
  int next = 1 - last_line_index;
  std::size_t n = std::min(text.size(), sizeof last_line_text[0]);
  std::memcpy(last_line_text[next], text.data(), n);
  last_line_length[next] = static_cast<sig_atomic_t>(n);
  last_line_index = next;
}

void fill_temporary_file(std::string_view path, int folder, bool held_until_emptied) {
  if (!held_until_emptied) handlers_when_needed();
  temporary_folder = folder;
  std::size_t n = std::min(path.size(), sizeof temporary_path - 1);
  std::memcpy(temporary_path, path.data(), n);
  temporary_path[n] = '\0';
  temporary_named = 1;
}

void empty_temporary_file() { temporary_named = 0; }

void remove_temporary_file() {
  if (temporary_named) {
    unlinkat(temporary_folder, temporary_path, 0);
    temporary_named = 0;
  }
}

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t ending;
  sigfillset(&ending);
  for (int s : own_faults) sigdelset(&ending, s);
  sigprocmask(SIG_BLOCK, &ending, &old);
}

EndingSignalsHeld::~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &old, nullptr); }

void fill_rescue_slot(RescueStep step, void* program) {
  if (step != nullptr) handlers_when_needed();
  rescue_step = step;
  rescue_program = program;
}

void empty_rescue_slot() { fill_rescue_slot(nullptr, nullptr); }

void keep_before_ending() {
  RescueStep step = rescue_step;
  void* program = rescue_program;
  empty_rescue_slot();
  if (step != nullptr) step(program);
}
