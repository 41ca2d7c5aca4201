// The terminal backend through a real pseudo-terminal: the grid program runs
// on the slave side, libvterm plays the terminal on the master side, and the
// test reads back what a person would see.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/pty/test_grid.h"

namespace {

constexpr short pc_to_terminal[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct PtySession {
  int master = -1;
  pid_t child = -1;
  int status = 0;
  bool exited = false;
  VTerm* vt = nullptr;
  VTermScreen* vs = nullptr;
  std::string output;  ///< every byte the program sent
  std::string key_log;

  static void reply(const char* s, size_t len, void* user) {
    auto* p = static_cast<PtySession*>(user);
    if (write(p->master, s, len) < 0) return;
  }

  void start(const char* term, const char* locale, int rows = 24, int columns = 80) {
    char dir[] = "/tmp/kest-pty-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    key_log = std::string(dir) + "/keys";
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    child = forkpty(&master, nullptr, nullptr, &ws);
    ASSERT_GE(child, 0);
    if (child == 0) {
      setenv("TERM", term, 1);
      setenv("LC_ALL", locale, 1);
      unsetenv("ESCDELAY");
      rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);  // Ctrl-\ would leave a core file
      execl(PTY_GRID_PROGRAM, PTY_GRID_PROGRAM, key_log.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, reply, this);
    vs = vterm_obtain_screen(vt);
    vterm_screen_enable_altscreen(vs, 1);  // so that a switch to it would show
    vterm_screen_reset(vs, 1);
  }

  ~PtySession() {
    if (child > 0 && !exited) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    if (master >= 0) close(master);
    if (vt) vterm_free(vt);
    if (!key_log.empty()) {
      std::remove(key_log.c_str());
      rmdir(key_log.substr(0, key_log.rfind('/')).c_str());
    }
  }

  /// Reads what the program sends until `done` holds; false if it never
  /// does (the program ended or hung; the limit only keeps a broken run from
  /// blocking the suite).
  bool pump_until(const std::function<bool()>& done) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char bytes[4096];
      ssize_t n = read(master, bytes, sizeof bytes);
      if (n <= 0) return done();  // the slave side is closed: the program ended
      output.append(bytes, static_cast<size_t>(n));
      vterm_input_write(vt, bytes, static_cast<size_t>(n));
    }
    return true;
  }

  /// Reads to the end of the program's output and collects its status.
  void wait_for_end() {
    pump_until([] { return false; });
    exited = waitpid(child, &status, 0) == child;
  }

  void send(const std::string& bytes) {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  VTermScreenCell cell(int row, int column) const {  // 1-based
    VTermScreenCell c{};
    vterm_screen_get_cell(vs, VTermPos{row - 1, column - 1}, &c);
    return c;
  }

  char32_t glyph(int row, int column) const {
    char32_t ch = cell(row, column).chars[0];
    return ch == 0 ? U' ' : ch;
  }

  std::u32string text(int row, int column, size_t length) const {
    std::u32string s;
    for (size_t i = 0; i < length; ++i) s += glyph(row, column + static_cast<int>(i));
    return s;
  }

  VTermPos cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return pos;
  }

  bool grid_drawn() const {
    return glyph(test_grid::last_row, 1) == U'l' && cursor().row == test_grid::cursor_row - 1 &&
           cursor().col == 0;
  }

  std::vector<std::string> keys_logged() const {
    std::ifstream in(key_log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

std::u32string u32(std::string_view ascii) { return std::u32string(ascii.begin(), ascii.end()); }

int colour_index(const VTermColor& c) { return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1; }

/// What a PC colour must look like: the colour index and whether bold makes
/// it bright.
struct Look {
  int fg;
  bool bold;
};

Look expected_look(int pc_fg, bool sixteen_colours) {
  int base = pc_to_terminal[pc_fg % 8];
  if (pc_fg < 8) return {base, false};
  return sixteen_colours ? Look{base + 8, false} : Look{base, true};
}

void check_grid(const PtySession& s, bool sixteen_colours, bool utf8) {
  const Grid g = test_grid::make();
  for (int b = 0; b < 256; ++b) {
    int row = test_grid::first_glyph_row + b / 64, column = b % 64 + 1;
    char32_t want = cp437_to_unicode(static_cast<unsigned char>(b));
    if (!utf8 && (want < 0x20 || want > 0x7E)) want = U'?';
    EXPECT_EQ(s.glyph(row, column), want) << "byte " << b;
  }
  for (int r = 1; r <= test_grid::last_row; ++r) {
    for (int c = 1; c <= screen_columns; ++c) {
      const Cell& want = g[r - 1][c - 1];
      VTermScreenCell got = s.cell(r, c);
      Look look = expected_look(want.fg & 15, sixteen_colours);
      SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(c));
      EXPECT_EQ(colour_index(got.fg), look.fg);
      EXPECT_EQ(bool(got.attrs.bold), look.bold);
      EXPECT_EQ(bool(got.attrs.blink), (want.fg & 16) != 0);
      EXPECT_FALSE(VTERM_COLOR_IS_DEFAULT_BG(&got.bg));  // real black, not the default
      EXPECT_EQ(colour_index(got.bg), pc_to_terminal[want.bg]);
      EXPECT_FALSE(got.attrs.reverse);
    }
  }
  EXPECT_EQ(s.text(test_grid::title_row, 3, test_grid::title.size()), u32(test_grid::title));
  EXPECT_EQ(s.text(test_grid::foreground_row, 76, 4), U"Fg15");
  EXPECT_EQ(s.text(test_grid::background_row, 71, 3), U"Bg7");
  EXPECT_EQ(s.text(test_grid::blink_row, 1, 5), U"BLINK");
  EXPECT_EQ(s.text(24, 1, 80), std::u32string(80, U' '));  // rows 24-25 are never written
}

}  // namespace

TEST(PseudoTerminal, ShowsTheGridsGlyphsAndColours) {
  struct Case {
    const char* term;
    bool sixteen_colours;
  };
  for (Case c : {Case{"xterm-256color", true}, Case{"xterm", false}, Case{"screen", false},
                 Case{"linux", false}}) {
    SCOPED_TRACE(c.term);
    PtySession s;
    s.start(c.term, "C.UTF-8");
    ASSERT_TRUE(s.pump_until([&] { return s.grid_drawn(); })) << s.output;
    check_grid(s, c.sixteen_colours, true);
    // The PC bytes never reach the terminal raw: no C0 control but ESC,
    // CR, LF, BS, Tab (cursor movement) and SO/SI (character set shifts) went out.
    for (unsigned char b : s.output)
      EXPECT_TRUE(b >= 0x20 || b == 0x1b || b == '\r' || b == '\n' || b == '\b' || b == '\t' ||
                  b == 0x0f || b == 0x0e)
          << "raw control byte " << int(b);
  }
}

TEST(PseudoTerminal, WithoutUtf8OnlyAsciiGlyphsShow) {
  PtySession s;
  s.start("xterm-256color", "C");
  ASSERT_TRUE(s.pump_until([&] { return s.grid_drawn(); }));
  check_grid(s, true, false);
}

TEST(PseudoTerminal, XtermKeysArriveAsPcKeyTexts) {
  PtySession s;
  s.start("xterm-256color", "C.UTF-8");
  ASSERT_TRUE(s.pump_until([&] { return s.grid_drawn(); }));
  s.send(
      "\x1b[A"
      "\x1bOB"
      "\x1b[H"
      "\x1b[F"
      "\x1b[5~"
      "\x1b[3~"
      "\x1bOP"
      "\x1b[21~"
      "\x1b[1;2P"
      "\x1b[1;5P"
      "\x1b[1;3Q"
      "\x1b[15;2~"
      "\x1b[Z"
      "\x1bx"
      "\x1b"
      "5"
      "\x7f"
      "\r"
      "\t"
      "\xc3\xa9"
      "\xe2\x96\x91"
      "\xe2\x82\xac"
      "\x1b[99~"
      "\x13"
      "a");
  const std::vector<std::string> want = {"00 48", "00 50", "00 47", "00 4f", "00 49", "00 53",
                                         "00 3b", "00 44", "00 54", "00 5e", "00 69", "00 58",
                                         "00 0f", "00 2d", "00 7c", "08",    "0d",    "09",
                                         "82",    "b0",    "13",    "61"};
  ASSERT_TRUE(s.pump_until([&] { return s.keys_logged().size() >= want.size(); }));
  EXPECT_EQ(s.keys_logged(), want);
  // A lone Esc arrives on its own once nothing follows it.
  s.send("\x1b");
  ASSERT_TRUE(s.pump_until([&] { return s.keys_logged().size() > want.size(); }));
  EXPECT_EQ(s.keys_logged().back(), "1b");
}

TEST(PseudoTerminal, OneChangedCellCostsFewBytes) {
  PtySession s;
  s.start("xterm-256color", "C.UTF-8");
  ASSERT_TRUE(s.pump_until([&] { return s.grid_drawn(); }));
  size_t before = s.output.size();
  s.send("x");
  ASSERT_TRUE(s.pump_until([&] {
    return s.glyph(test_grid::cursor_row, test_grid::changed_column) == U'X' && s.grid_drawn();
  }));
  // A few dozen bytes: where, which colour, the glyph.  A repaint is thousands.
  EXPECT_LT(s.output.size() - before, 100u) << s.output.substr(before);
  EXPECT_EQ(colour_index(s.cell(test_grid::cursor_row, test_grid::changed_column).fg), 11);
}

TEST(PseudoTerminal, EndingLeavesTheLastScreenAndRestoresTheModes) {
  termios before{};
  struct Case {
    const char* what;
    std::string keys;  // typed to end the program, or empty to send `signal`
    int signal;        // the signal that ends it, or 0 for a normal end
  };
  for (const Case& c :
       {Case{"q", "q", 0}, Case{"Ctrl-C", "\x03", SIGINT}, Case{"Ctrl-\\", "\x1c", SIGQUIT},
        Case{"SIGTERM", "", SIGTERM}, Case{"SIGHUP", "", SIGHUP}, Case{"crash", "", SIGSEGV}}) {
    SCOPED_TRACE(c.what);
    PtySession s;
    s.start("xterm-256color", "C.UTF-8");
    ASSERT_EQ(tcgetattr(s.master, &before), 0);
    ASSERT_TRUE(s.pump_until([&] { return s.grid_drawn(); }));
    termios during{};
    ASSERT_EQ(tcgetattr(s.master, &during), 0);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
    if (c.keys.empty()) {
      kill(s.child, c.signal);
    } else {
      s.send(c.keys);
    }
    s.wait_for_end();
    ASSERT_TRUE(s.exited);
    if (c.signal == 0) {
      EXPECT_TRUE(WIFEXITED(s.status) && WEXITSTATUS(s.status) == 0);
      EXPECT_EQ(s.text(test_grid::cursor_row, 1, 7), u32(test_grid::farewell));
    } else {
      EXPECT_TRUE(WIFSIGNALED(s.status) && WTERMSIG(s.status) == c.signal) << s.status;
    }
    termios after{};
    ASSERT_EQ(tcgetattr(s.master, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    // The last screen stays (no alternate screen, no clearing); the prompt
    // would come on the line below its last text.
    EXPECT_EQ(s.text(test_grid::title_row, 3, test_grid::title.size()), u32(test_grid::title));
    EXPECT_EQ(s.glyph(test_grid::last_row, 1), U'l');
    EXPECT_EQ(s.cursor().row, test_grid::last_row);
    EXPECT_EQ(s.cursor().col, 0);
    VTermScreenCell pen = s.cell(test_grid::last_row + 1, 1);
    EXPECT_FALSE(pen.attrs.blink);
  }
}

TEST(PseudoTerminal, SmallTerminalSaysSoUntilItGrows) {
  PtySession s;
  s.start("xterm-256color", "C.UTF-8", 20, 60);
  const std::u32string message = U"The editor needs 80 x 24; this terminal is 60 x 20.";
  ASSERT_TRUE(s.pump_until([&] { return s.text(1, 1, message.size()) == message; })) << s.output;
  winsize ws{};
  ws.ws_row = 24;
  ws.ws_col = 80;
  ASSERT_EQ(ioctl(s.master, TIOCSWINSZ, &ws), 0);  // the kernel sends SIGWINCH
  vterm_set_size(s.vt, 24, 80);
  ASSERT_TRUE(s.pump_until([&] { return s.grid_drawn(); }));
  check_grid(s, true, true);
  // Keys typed while the terminal was small or after it grew still arrive.
  s.send("a");
  ASSERT_TRUE(s.pump_until([&] { return !s.keys_logged().empty(); }));
  EXPECT_EQ(s.keys_logged().front(), "61");
}
