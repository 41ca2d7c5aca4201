#include "platform/terminal/terminal.h"

// ncursesw keeps its own copy of what the terminal shows and sends the least
// output that turns it into the new screen; this module only tells it which
// cells changed.  Keys bypass curses: the bytes go through the key decoder,
// so the PC key texts do not depend on what terminfo says a terminal sends.

#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>

#include "platform/process/ending_signals.h"
#include "platform/terminal/drawing.h"
#include "platform/terminal/key_wait.h"
#include "platform/terminal/terminal_modes.h"
#include "platform/terminal/terminal_state.h"
#include "platform/terminal/terminal_type.h"
#include "platform/terminal/window_size.h"
#include "platform/text/cp437.h"

#if defined(__SANITIZE_ADDRESS__)
#define KEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KEST_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef KEST_ADDRESS_SANITIZER
// Where newterm cannot start the terminal (an unknown type), curses keeps
// the screen it had prepared for it, unreachable; the program ends at once.
extern "C" const char* __lsan_default_suppressions() { return "leak:new_prescr\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace {

Terminal* open_terminal = nullptr;  ///< not owned: for the close at exit()

void close_at_exit() {
  if (open_terminal != nullptr) terminal_close(*open_terminal);
}

/// Frees a screen that will not be used without sending what curses holds
/// for the terminal (the start of its set-up): that goes to /dev/null.
void drop_unsent(SCREEN* screen) {
  const FileHandle kept(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3));
  const FileHandle nowhere(open("/dev/null", O_WRONLY | O_CLOEXEC));
  const bool away = kept && nowhere && dup2(nowhere.get(), STDOUT_FILENO) >= 0;
  curses.delscreen(screen);
  if (away) dup2(kept.get(), STDOUT_FILENO);
}

}  // namespace

void TerminalDeleter::operator()(Terminal* t) const {
  if (t == nullptr) return;
  terminal_close(*t);
  if (t->screen != nullptr) curses.delscreen(t->screen);
  delete t;
}

TerminalPtr terminal_open(std::string& problem) {
  problem.clear();
  if (open_terminal != nullptr) {
    problem = "the terminal is in use already";
    return nullptr;
  }
  termios original_modes{};
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) ||
      tcgetattr(STDOUT_FILENO, &original_modes) != 0) {
    problem = "standard input and output must be a terminal";
    return nullptr;
  }
  put_in_ending_handlers();  // before curses, which would put in its own
  // The user's character set, which curses shows the glyphs in; nothing
  // else of the locale: the screens' texts are English, numbers and dates
  // are written the one way (as in the batch modes, which take no locale).
  std::setlocale(LC_CTYPE, "");
  problem = terminal_name_problem();
  if (!problem.empty() || !load_curses(problem)) return nullptr;
  const WindowSize size = reported_size(STDOUT_FILENO);
  const SizeForStart saved = bound_size_for_start(size);
  SCREEN* screen = curses.newterm(nullptr, stdout, stdin);
  std::string cup;
  if (screen != nullptr && !capability("cup", cup)) {
    drop_unsent(screen);
    screen = nullptr;
  }
  if (screen == nullptr) {
    // Nothing was sent: the modes newterm set go back, and the terminal's
    // description, loaded once more, says what keeps it from the screens.
    restore_size_environment(saved);
    tcsetattr(STDOUT_FILENO, TCSADRAIN, &original_modes);
    problem = terminal_type_problem(STDOUT_FILENO);
    if (problem.empty())
      problem = "the terminal \"" + printable(std::getenv("TERM")) + "\" cannot be used";
    return nullptr;
  }
  // Until curses has once been through endwin, it sends what it has after
  // every cursor motion: a frame would go out in some thirty writes, each
  // a wake-up of the terminal.  After it, a frame is one write.  Done at
  // once, before any mode, colour or screen is set up.  The endwin also
  // switches back from the alternate screen newterm asked for, and the
  // first frame, which brings curses back, stays on the normal one: the
  // last screen stays there when the program ends, as on a PC.  Coming
  // back takes the size anew, so it stays bounded until then.
  curses.endwin();
  keep_to_normal_screen();
  // The editor never redefines a colour, so there is no palette to give
  // back: without orig_colors curses sends no palette reset when the
  // first frame brings it back with the colours started, nor at the end.
  drop_capability("oc");
  TerminalPtr t(new Terminal);
  t->screen = screen;
  t->size_for_start = saved;
  // A copy of the terminal that stays it when standard output goes to
  // /dev/null after a request to end; standard output itself where no copy
  // can be made.
  t->tty.reset(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3));
  if (!t->tty) t->tty.reset(dup(STDOUT_FILENO));
  t->original_modes = original_modes;
  t->window = size;
  t->utf8 = locale_is_utf8();
  t->esc_delay_ms = esc_delay_from_environment();
  std::string s;
  for (const char* name : {"sgr0", "op", "cnorm"})
    if (capability(name, s)) t->reset_text += s;
  t->cup_text = cup;
  modes_taken(*t);
  // Keys are read from the descriptor directly; curses must not hold back
  // output because input is waiting.
  curses.typeahead(-1);
  set_key_modes(*t);
  // A terminal with fewer than the PC's eight colours (or none, as a VT100)
  // shows the screens in bold and reverse video instead.
  if (curses.has_colors() && curses.tigetnum("colors") >= 8) {
    curses.start_color();
    curses.use_default_colors();  // pair 0 is the terminal's own: resetting to it costs least
    t->colours = true;
    t->bright_colours = *curses.COLORS >= 16;
  }
  defer_end_requests(true);
  take_job_signals(*t);
  open_terminal = t.get();
  static bool registered = false;
  if (!registered) registered = std::atexit(close_at_exit) == 0;
  Grid empty{};
  prepare_leave_text(*t, empty, 1, 1);
  return t;
}

void terminal_use_mouse(Terminal& t) {
  std::string kmous;
  if (t.mouse || !capability("kmous", kmous) || kmous.empty()) return;
  t.mouse = true;
  // The text that gives the terminal back turns the mouse off first.
  prepare_leave_text(t, t.shown, 1, 1);
  mouse_modes_taken(t);
}

void terminal_show(Terminal& t, const Grid& grid, int row, int column) {
  handle_job_signals(t, grid, row, column);
  present(t, grid, row, column);
}

bool terminal_close(Terminal& t) {
  if (&t != open_terminal) return false;
  const bool last_screen_shown = t.shown_valid && !t.too_small;
  const bool asked_to_end = ending_signal() != 0;
  // Asked to end: the terminal may have stopped reading, so nothing from
  // here on may wait for it.  What curses still sends goes nowhere (the
  // screen is shown already) and the alarm bounds the program's last lines.
  if (asked_to_end) quiet_output_after_request();
  curses.endwin();
  size_environment_back(t);
  modes_taken(t);  // endwin gave the modes back; this places the cursor
  give_modes_back(!asked_to_end);
  empty_give_back();
  // After a request to end, the alarm stays armed and its handler in place:
  // the program's last lines, written after this, must not block either.
  defer_end_requests(false);
  give_job_signals_back();
  if (asked_to_end) dup2(t.tty.get(), STDOUT_FILENO);  // for the last lines
  t.tty.reset();
  open_terminal = nullptr;
  return last_screen_shown;
}
