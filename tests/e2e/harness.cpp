/*
 * Runs a program under a pseudo-terminal and checks it from the outside. The constructor forks the
 * child and sets up a libvterm emulator. From then on pump() is the one place that reads the
 * master side, handing the same bytes to output_ and to the emulator. Whatever the emulator wants
 * to send, whether query answers, emulated keys or mouse reports, comes back through reply() and
 * is written to the master. The waits call pump() repeatedly, and the screen readers look only at
 * what has been pumped so far, so a test has to wait before it inspects the screen.
 */
#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "tests/support/files/child_process.h"

namespace {

/// Long enough for a slow sanitizer build on a busy machine; reached only
/// when something is broken.
constexpr auto patience = std::chrono::seconds(30);

/// PC colour n is terminal colour {0,4,2,6,1,5,3,7}[n]; the map is its own
/// inverse.
constexpr int pc_terminal_swap[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The default test comes first because libvterm marks a default colour with an extra flag beside
// its indexed or RGB type; tested later, it would pass for an ordinary colour.
int palette_index(const VTermColor& c) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return -2;
}

/// A cooked terminal as a login shell would leave it, taken from a fresh
/// pseudo-terminal pair, so that the program starts from ordinary modes.
termios fresh_modes() {
  int m = -1, s = -1;
  termios t{};
  if (openpty(&m, &s, nullptr, nullptr, nullptr) == 0) {
    tcgetattr(s, &t);
    close(m);
    close(s);
  }
  return t;
}

/// Keeps the window title that the program's output sets in the string
/// `title`; the other properties need nothing from the harness.
int keep_title(VTermProp property, VTermValue* value, void* title) {
  if (property == VTERM_PROP_TITLE && value->string)
    *static_cast<std::string*>(title) = value->string;
  return 1;
}

}  // namespace

// Index 1 maps to 4, and to 12 when the cell is bold; index 9 also gives 12, since 9 % 8 is 1 and
// the index is already bright. An RGB colour (-2) and the palette entries from 16 up give -1, just
// as the default colour does.
int TerminalCell::pc_foreground() const {
  if (fg_index < 0 || fg_index > 15) return -1;
  int base = pc_terminal_swap[fg_index % 8];
  return (fg_index >= 8 || bold) ? base + 8 : base;
}

// Brightness is dropped here: index 12 becomes 12 % 8 = 4 and so PC colour 1, the same as index 4.
int TerminalCell::pc_background() const {
  if (bg_index < 0 || bg_index > 15) return -1;
  return pc_terminal_swap[bg_index % 8];
}

std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    // U+00E9 takes this branch: 0xE9 >> 6 is 3, giving 0xC3, and the low six bits 0x29 give 0xA9.
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

std::string key_bytes(const std::string& term, std::string_view name) {
  struct Named {
    std::string_view name;
    const char* bytes;
  };
  static constexpr Named fixed[] = {{"Enter", "\r"},   {"Backspace", "\x7f"}, {"Tab", "\t"},
                                    {"Esc", "\x1b"},   {"Ctrl+C", "\x03"},    {"Ctrl+\\", "\x1c"},
                                    {"Ctrl+Z", "\x1a"}};
  // Single characters are taken before any table lookup, so "F" is the letter while "F1" goes on
  // to terminfo.
  if (name.size() == 1) return std::string(name);  // an ordinary key: its character
  for (const Named& n : fixed)
    if (n.name == name) return n.bytes;
  if (name.size() == 5 && name.substr(0, 4) == "Alt+") return std::string("\x1b") + name[4];
  struct Capability {
    std::string_view name;
    const char* capability;
  };
  static constexpr Capability from_terminfo[] = {
      {"Up", "kcuu1"},  {"Down", "kcud1"}, {"Left", "kcub1"},    {"Right", "kcuf1"},
      {"PgUp", "kpp"},  {"PgDn", "knp"},   {"Home", "khome"},    {"End", "kend"},
      {"Ins", "kich1"}, {"Del", "kdch1"},  {"ShiftTab", "kcbt"}, {"F1", "kf1"},
      {"F2", "kf2"},    {"F3", "kf3"},     {"F4", "kf4"},        {"F5", "kf5"},
      {"F6", "kf6"},    {"F7", "kf7"},     {"F8", "kf8"},        {"F9", "kf9"},
      {"F10", "kf10"}};
  for (const Capability& c : from_terminfo) {
    if (c.name != name) continue;
    std::string bytes = terminfo_string(term, c.capability);
    // EXPECT rather than ASSERT, because ASSERT macros work only in functions returning void. The
    // test is marked failed and carries on with an empty string, for which send() writes nothing.
    EXPECT_FALSE(bytes.empty()) << term << " has no " << c.capability;
    return bytes;
  }
  ADD_FAILURE() << "no key named " << name;
  return {};
}

TerminalRun::TerminalRun(TerminalRunOptions options)
    : rows_(options.rows),
      columns_(options.columns),
      term_(options.term.value_or("")),
      keys_from_emulator_(options.keys_from_emulator) {
  // Kept as a member as well as given to forkpty, so that a test can compare the modes left at the
  // end with the ones the program started from.
  initial_modes_ = fresh_modes();
  winsize ws{};
  // The size is set along with the terminal, so the program finds it at its first query and gets
  // no SIGWINCH for it. With rows = 24 and reported_rows = 0 the kernel reports 24; with
  // reported_rows = 500 it reports 500 while the emulator stays at 24.
  ws.ws_row =
      static_cast<unsigned short>(options.reported_rows > 0 ? options.reported_rows : rows_);
  ws.ws_col = static_cast<unsigned short>(options.reported_columns > 0 ? options.reported_columns
                                                                       : columns_);
  child_ = forkpty(&master_, nullptr, &initial_modes_, &ws);
  if (child_ < 0) {
    ADD_FAILURE() << "forkpty: " << std::strerror(errno);
    // vt_ stays null and child_ negative, which is why the destructor tests both before using
    // them.
    return;
  }
  if (child_ == 0) {
    // The child leaves through _exit, not exit, so that it neither flushes its copy of the test
    // runner's buffers nor runs the runner's exit handlers. Status 126 means the directory could
    // not be entered, 127 that execv failed.
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    if (options.term) {
      setenv("TERM", options.term->c_str(), 1);
    } else {
      unsetenv("TERM");
    }
    setenv("LC_ALL", options.locale.c_str(), 1);
    // curses reads these three: ESCDELAY changes how long it waits after an escape byte, and LINES
    // and COLUMNS can override the kernel's window size. They go before the run's own variables
    // are set, so a test can still put them back.
    unsetenv("ESCDELAY");
    unsetenv("COLUMNS");
    unsetenv("LINES");
    for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);  // Ctrl-\ and crashes leave no core files
    // The test runner may ignore or block signals; the program must start as
    // it would from a shell.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // execv resets caught signals by itself but leaves ignored ones ignored, hence the explicit
    // SIG_DFL. The leading :: is needed because the member function signal() hides the C one.
    for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP}) ::signal(s, SIG_DFL);
    std::vector<char*> argv;
    argv.push_back(options.program.data());
    for (std::string& a : options.arguments) argv.push_back(a.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execv(options.program.c_str(), argv.data());
    _exit(127);
  }
  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  // libvterm keeps the address of this object, which therefore must not move; the deleted copy
  // operations see to that.
  vterm_output_set_callback(vt_, reply, this);
  screen_ = vterm_obtain_screen(vt_);
  // Static because libvterm stores the pointer to the callbacks rather than a copy, so they must
  // outlive each emulator that uses them.
  static VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = keep_title;
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, &title_);
  // Without this libvterm ignores a program's switch to the alternate screen, and full-screen
  // output would overwrite the normal one.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

TerminalRun::~TerminalRun() {
  // ended_ guards the kill: once the child has been reaped, its pid may belong to another process.
  if (child_ > 0 && !ended_) {
    kill(child_, SIGKILL);
    ::wait_status(child_);
  }
  if (master_ >= 0) close(master_);
  if (vt_) vterm_free(vt_);
}

void TerminalRun::reply(const char* bytes, size_t length, void* self) {
  // Answers to the program's queries (cursor position, device attributes)
  // go back as a terminal would send them.
  auto* run = static_cast<TerminalRun*>(self);
  // Counts what the emulator produced, whether or not the write below succeeds. mouse() and
  // press_on_emulator() compare the count before and after to see whether an event caused any
  // bytes.
  run->replied_ += length;
  if (run->sent_ != nullptr) run->sent_->append(bytes, length);
  ssize_t ignored = write(run->master_, bytes, length);
  (void)ignored;
}

// Does at most one read of up to 8192 bytes. True means only that the terminal is still open: a
// timeout or an interrupted call also returns true with nothing read, so callers loop on their own
// condition.
bool TerminalRun::pump(int timeout_ms) {
  if (closed_ || master_ < 0) return false;
  pollfd p{master_, POLLIN, 0};
  int ready = poll(&p, 1, timeout_ms);
  if (ready <= 0) return true;
  char bytes[8192];
  ssize_t n = read(master_, bytes, sizeof bytes);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) {  // EIO: every process holding the slave side has gone
    closed_ = true;
    return false;
  }
  output_.append(bytes, static_cast<size_t>(n));
  // May call reply() before it returns, so a query in the program's output is answered from inside
  // this call.
  vterm_input_write(vt_, bytes, static_cast<size_t>(n));
  return true;
}

void TerminalRun::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take only part of the bytes; the rest goes round the loop again.
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ADD_FAILURE() << "cannot type into the terminal: " << std::strerror(errno);
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
    pump(0);  // keep the program's output flowing so that it never blocks
  }
}

std::string TerminalRun::mouse(int row, int column, int button) {
  pump(0);  // the modes the program has set so far reach the emulator
  const std::size_t before = replied_;
  std::string sent;
  // Collection is on only for the mouse calls. The pump() calls before and after stay outside it,
  // so answers to the program's queries do not end up in the returned string.
  sent_ = &sent;
  vterm_mouse_move(vt_, row - 1, column - 1, VTERM_MOD_NONE);
  vterm_mouse_button(vt_, button, true, VTERM_MOD_NONE);
  // Buttons 4 and 5 are wheel steps, which have no release.
  if (button < 4) vterm_mouse_button(vt_, button, false, VTERM_MOD_NONE);
  sent_ = nullptr;
  EXPECT_EQ(replied_ - before, sent.size());
  pump(0);
  return sent;
}

void TerminalRun::press(std::string_view name) {
  // Names the emulator part does not handle, such as "a" or "Ctrl+C", fall through to key_bytes().
  if (keys_from_emulator_ && press_on_emulator(name)) return;
  send(key_bytes(term_, name));
}

bool TerminalRun::press_on_emulator(std::string_view name) {
  const std::size_t before = replied_;
  auto sent = [&] {
    // The check can follow the key call directly, because libvterm runs reply() before that call
    // returns.
    EXPECT_GT(replied_, before) << "the emulator sent nothing for " << name;
    return true;
  };
  struct Named {
    std::string_view name;
    VTermKey key;
    VTermModifier modifier;
  };
  static const Named keys[] = {{"Up", VTERM_KEY_UP, VTERM_MOD_NONE},
                               {"Down", VTERM_KEY_DOWN, VTERM_MOD_NONE},
                               {"Left", VTERM_KEY_LEFT, VTERM_MOD_NONE},
                               {"Right", VTERM_KEY_RIGHT, VTERM_MOD_NONE},
                               {"PgUp", VTERM_KEY_PAGEUP, VTERM_MOD_NONE},
                               {"PgDn", VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE},
                               {"Home", VTERM_KEY_HOME, VTERM_MOD_NONE},
                               {"End", VTERM_KEY_END, VTERM_MOD_NONE},
                               {"Ins", VTERM_KEY_INS, VTERM_MOD_NONE},
                               {"Del", VTERM_KEY_DEL, VTERM_MOD_NONE},
                               {"ShiftTab", VTERM_KEY_TAB, VTERM_MOD_SHIFT},
                               {"Tab", VTERM_KEY_TAB, VTERM_MOD_NONE},
                               {"Enter", VTERM_KEY_ENTER, VTERM_MOD_NONE},
                               {"Backspace", VTERM_KEY_BACKSPACE, VTERM_MOD_NONE},
                               {"Esc", VTERM_KEY_ESCAPE, VTERM_MOD_NONE}};
  for (const Named& k : keys) {
    if (k.name != name) continue;
    vterm_keyboard_key(vt_, k.key, k.modifier);  // the bytes come back through reply()
    return sent();
  }
  // Takes "F" followed by digits only, so "F5" yields function key 5. A lone "F" is too short and
  // stays an ordinary letter.
  if (name.size() >= 2 && name[0] == 'F' &&
      name.find_first_not_of("0123456789", 1) == std::string_view::npos) {
    vterm_keyboard_key(
        vt_, static_cast<VTermKey>(VTERM_KEY_FUNCTION(std::stoi(std::string(name.substr(1))))),
        VTERM_MOD_NONE);
    return true;
  }
  if (name.size() == 5 && name.substr(0, 4) == "Alt+") {
    vterm_keyboard_unichar(vt_, static_cast<uint32_t>(name[4]), VTERM_MOD_ALT);
    return sent();
  }
  return false;
}

void TerminalRun::resize(int rows, int columns) {
  // text_at() and screen_text() take their bounds from rows_ and columns_, so these must change
  // together with the emulator's size. report_size() on its own leaves all of them alone.
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
  report_size(rows, columns);
}

void TerminalRun::report_size(int rows, int columns) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  // Linux sends SIGWINCH only if the size differs from the current one; setting the same size
  // again goes unnoticed by the program.
  if (ioctl(master_, TIOCSWINSZ, &ws) != 0) ADD_FAILURE() << "TIOCSWINSZ: " << std::strerror(errno);
}

void TerminalRun::signal(int signal_number) {
  if (kill(child_, signal_number) != 0) ADD_FAILURE() << "kill: " << std::strerror(errno);
}

void TerminalRun::hang_up() {
  if (master_ >= 0) close(master_);
  // Keeps the destructor from closing the descriptor twice, while closed_ makes pump() return
  // false so that waits end at once. The emulator and output_ are left as they were.
  master_ = -1;
  closed_ = true;
}

bool TerminalRun::wait_until(const std::function<bool()>& done) {
  auto give_up = std::chrono::steady_clock::now() + patience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    // A wait of 50 ms at a time keeps the time limit checked even when the program is silent. Once
    // the terminal has closed, the condition gets one last look, since the final output may have
    // fulfilled it.
    if (!pump(50)) return done();
  }
  return true;
}

bool TerminalRun::wait_for_text(std::string_view text, int row) {
  bool seen = wait_until([&] {
    // A single row keeps its trailing blanks, whereas screen_text() strips them, so text that ends
    // in blanks may match here and not in a search of the whole screen.
    if (row > 0) return row_text(row).find(text) != std::string::npos;
    return screen_text().find(text) != std::string::npos;
  });
  if (!seen) {
    ADD_FAILURE() << "never saw \"" << text << "\""
                  << (row > 0 ? " on row " + std::to_string(row) : "") << "; the screen:\n"
                  << screen_text();
  }
  return seen;
}

bool TerminalRun::wait_for_exit() {
  if (ended_) return true;
  auto give_up = std::chrono::steady_clock::now() + patience;
  // Reading goes on until the slave side is closed, so the last output is on the screen before the
  // status is collected, and a program with much to write is not held up by a full terminal
  // buffer.
  while (pump(50)) {
    if (std::chrono::steady_clock::now() > give_up) {
      ADD_FAILURE() << "the program did not end; the screen:\n" << screen_text();
      kill(child_, SIGKILL);
      break;
    }
  }
  // The :: picks the free function over the accessor of the same name. It runs after the kill
  // above too, so the child is reaped on either path.
  std::optional<int> status = ::wait_status(child_);
  ended_ = status.has_value();
  wait_status_ = status.value_or(0);
  // Death by SIGKILL counts as not having ended by itself, whoever sent the signal.
  return ended_ && !(WIFSIGNALED(wait_status_) && WTERMSIG(wait_status_) == SIGKILL);
}

bool TerminalRun::wait_for_exit_unread() {
  if (ended_) return true;
  auto give_up = std::chrono::steady_clock::now() + patience;
  for (;;) {
    // WNOHANG returns 0 while the program runs, which leaves room to check the time limit.
    pid_t r = waitpid(child_, &wait_status_, WNOHANG);
    if (r == child_) break;
    if (r < 0 && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() > give_up) {
      ADD_FAILURE() << "the program did not end while its terminal was not read";
      kill(child_, SIGKILL);
      wait_status_ = ::wait_status(child_).value_or(0);
      ended_ = true;
      return false;
    }
    // With no descriptors this is just a 20 ms sleep; it leaves the master unread, which is the
    // point of this wait.
    poll(nullptr, 0, 20);
  }
  ended_ = true;
  // Output the program had already written remains readable after its exit, and is fed to the
  // emulator here.
  while (pump(50)) {
  }
  return !(WIFSIGNALED(wait_status_) && WTERMSIG(wait_status_) == SIGKILL);
}

int TerminalRun::exit_code() const {
  // wait_status_ starts as 0, which reads as a clean exit with code 0, so the result means
  // something only once ended() is true.
  return WIFEXITED(wait_status_) ? WEXITSTATUS(wait_status_) : -1;
}

int TerminalRun::killed_by() const {
  return WIFSIGNALED(wait_status_) ? WTERMSIG(wait_status_) : 0;
}

termios TerminalRun::modes() const {
  // On Linux the master side reports the slave's modes, and keeps them
  // after the program has closed its side.
  termios t{};
  // Needs the master open, so call it before hang_up().
  if (tcgetattr(master_, &t) != 0) ADD_FAILURE() << "tcgetattr: " << std::strerror(errno);
  return t;
}

TerminalCell TerminalRun::cell(int row, int column) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
  TerminalCell t;
  // libvterm marks an empty cell with 0. Only the first code point of a cell is kept, so combining
  // marks are left out.
  t.glyph = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
  t.fg_index = palette_index(c.fg);
  t.bg_index = palette_index(c.bg);
  t.bold = c.attrs.bold;
  t.blink = c.attrs.blink;
  t.reverse = c.attrs.reverse;
  return t;
}

std::string TerminalRun::text_at(int row, int column, int length) const {
  std::string s;
  // Stops at the right edge: on 80 columns, column 78 with length 5 yields the three cells 78 to
  // 80.
  for (int c = column; c < column + length && c <= columns_; ++c) s += utf8(cell(row, c).glyph);
  return s;
}

std::string TerminalRun::row_text(int row) const { return text_at(row, 1, columns_); }

std::string TerminalRun::screen_text() const {
  std::string s;
  for (int r = 1; r <= rows_; ++r) {
    std::string line = row_text(r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // Blank rows still add their line end, so line n of the result is row n of the screen.
    s += line;
    s += '\n';
  }
  return s;
}

bool TerminalRun::ever_showed(std::string_view text, int row) const {
  // Also protects the call to text.back() below, which is undefined for an empty string.
  if (text.empty()) return true;
  // The second emulator gets no output callback, so queries replayed from the output are not
  // answered to the program again, and the live screen is not disturbed.
  VTerm* replay = vterm_new(rows_, columns_);
  vterm_set_utf8(replay, 1);
  VTermScreen* screen = vterm_obtain_screen(replay);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
  bool seen = false;
  for (std::size_t i = 0; i < output_.size() && !seen; ++i) {
    vterm_input_write(replay, &output_[i], 1);
    // The text can only have come whole with its own last byte.
    if (output_[i] != text.back()) continue;
    std::string line;
    for (int c = 0; c < columns_; ++c) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{row - 1, c}, &cell);
      line += utf8(cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]));
    }
    seen = line.find(text) != std::string::npos;
  }
  vterm_free(replay);
  return seen;
}

std::pair<int, int> TerminalRun::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row + 1, pos.col + 1};
}

bool same_modes(const termios& a, const termios& b) {
  // Compared field by field because a memcmp of the whole structure would take in the speeds too.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string describe_modes(const termios& m) {
  char text[160];
  // Flags are printed in octal with a leading 0, the base in which termios constants are usually
  // written. VMIN and VTIME matter only when canonical input is off.
  std::snprintf(text, sizeof text, "iflag %#o oflag %#o cflag %#o lflag %#o VMIN %d VTIME %d",
                static_cast<unsigned>(m.c_iflag), static_cast<unsigned>(m.c_oflag),
                static_cast<unsigned>(m.c_cflag), static_cast<unsigned>(m.c_lflag), m.c_cc[VMIN],
                m.c_cc[VTIME]);
  return text;
}
