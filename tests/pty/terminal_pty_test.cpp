// The terminal backend through a real pseudo-terminal: the grid program runs
// on the slave side, libvterm plays the terminal on the master side, and the
// test reads back what a person would see.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/cp437.h"
#include "tests/e2e/harness.h"
#include "tests/pty/test_grid.h"

namespace {

constexpr short pc_to_terminal[8] = {0, 4, 2, 6, 1, 5, 3, 7};

/// A folder of its own for the file the grid program logs its keys to.
struct KeyLog {
  KeyLog() {
    char dir[] = "/tmp/kest-pty-XXXXXX";
    if (mkdtemp(dir) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path = std::string(dir) + "/keys";
  }
  ~KeyLog() {
    std::remove(path.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
  }
  KeyLog(const KeyLog&) = delete;
  KeyLog& operator=(const KeyLog&) = delete;

  /// The key texts logged so far, one line of hex bytes each.
  std::vector<std::string> lines() const {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string path;
};

/// The grid program in a terminal of type `term`.
struct GridRun {
  GridRun(const char* term, const char* locale, int rows = 24, int columns = 80)
      : run(options(keys.path, term, locale, rows, columns)) {}

  static TerminalRunOptions options(const std::string& key_log, const char* term,
                                    const char* locale, int rows, int columns) {
    TerminalRunOptions o;
    o.program = PTY_GRID_PROGRAM;
    o.arguments = {key_log};
    o.rows = rows;
    o.columns = columns;
    o.term = term;
    o.locale = locale;
    return o;
  }

  /// The whole grid is on the screen and the cursor is back where the
  /// program keeps it.
  bool grid_drawn() const {
    return run.cell(test_grid::last_row, 1).glyph == U'l' &&
           run.cursor() == std::pair{test_grid::cursor_row, 1};
  }

  KeyLog keys;  // before run: the program is started with its path
  TerminalRun run;
};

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

/// The single-line glyph of the VT100 line-drawing set that shows a PC
/// shade or line without UTF-8, as libvterm reports it; 0 for other bytes.
char32_t line_drawing_glyph(unsigned char byte) {
  struct Shape {
    std::string_view bytes;
    char32_t glyph;
  };
  static const Shape shapes[] = {
      {"\xc4\xcd", U'\u2500'},          // ─ ═
      {"\xb3\xba", U'\u2502'},          // │ ║
      {"\xda\xc9\xd5\xd6", U'\u250c'},  // ┌ ╔ ╒ ╓
      {"\xbf\xbb\xb8\xb7", U'\u2510'},  // ┐ ╗ ╕ ╖
      {"\xc0\xc8\xd4\xd3", U'\u2514'},  // └ ╚ ╘ ╙
      {"\xd9\xbc\xbe\xbd", U'\u2518'},  // ┘ ╝ ╛ ╜
      {"\xc3\xcc\xc6\xc7", U'\u251c'},  // ├ ╠ ╞ ╟
      {"\xb4\xb9\xb5\xb6", U'\u2524'},  // ┤ ╣ ╡ ╢
      {"\xc2\xcb\xd1\xd2", U'\u252c'},  // ┬ ╦ ╤ ╥
      {"\xc1\xca\xcf\xd0", U'\u2534'},  // ┴ ╩ ╧ ╨
      {"\xc5\xce\xd8\xd7", U'\u253c'},  // ┼ ╬ ╪ ╫
      {"\xb0\xb1\xb2", U'\u2592'},      // ░ ▒ ▓ as the checkerboard
      {"\xdb", U'#'},                   // █: xterm's and the VT100's sets lack the block
  };
  for (const Shape& s : shapes)
    if (s.bytes.find(static_cast<char>(byte)) != std::string_view::npos) return s.glyph;
  return 0;
}

/// What the terminal shows for a PC byte: its glyph in UTF-8; without,
/// a line-drawing glyph, else the ASCII fold of letters, else "?".
char32_t expected_glyph(unsigned char byte, bool utf8) {
  if (utf8) return cp437_to_unicode(byte);
  if (char32_t line = line_drawing_glyph(byte)) return line;
  return static_cast<char32_t>(ascii_fold(byte));
}

void check_glyphs(const TerminalRun& run, bool utf8) {
  for (int b = 0; b < 256; ++b) {
    int row = test_grid::first_glyph_row + b / 64, column = b % 64 + 1;
    EXPECT_EQ(run.cell(row, column).glyph, expected_glyph(static_cast<unsigned char>(b), utf8))
        << "byte " << b;
  }
}

void check_grid(const TerminalRun& run, bool sixteen_colours, bool utf8) {
  const Grid g = test_grid::make();
  check_glyphs(run, utf8);
  for (int r = 1; r <= test_grid::last_row; ++r) {
    for (int c = 1; c <= screen_columns; ++c) {
      const Cell& want = g[r - 1][c - 1];
      TerminalCell got = run.cell(r, c);
      Look look = expected_look(want.fg & 15, sixteen_colours);
      SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(c));
      EXPECT_EQ(got.fg_index, look.fg);
      EXPECT_EQ(got.bold, look.bold);
      EXPECT_EQ(got.blink, (want.fg & 16) != 0);
      EXPECT_NE(got.bg_index, -1);  // real black, not the default
      EXPECT_EQ(got.bg_index, pc_to_terminal[want.bg]);
      EXPECT_FALSE(got.reverse);
    }
  }
  EXPECT_EQ(run.text_at(test_grid::title_row, 3, int(test_grid::title.size())), test_grid::title);
  EXPECT_EQ(run.text_at(test_grid::foreground_row, 76, 4), "Fg15");
  EXPECT_EQ(run.text_at(test_grid::background_row, 71, 3), "Bg7");
  EXPECT_EQ(run.text_at(test_grid::blink_row, 1, 5), "BLINK");
  EXPECT_EQ(run.text_at(24, 1, 80), std::string(80, ' '));  // rows 24-25 are never written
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
    GridRun g(c.term, "C.UTF-8");
    ASSERT_TRUE(g.run.wait_until([&] { return g.grid_drawn(); })) << g.run.output();
    check_grid(g.run, c.sixteen_colours, true);
    // The PC bytes never reach the terminal raw: no C0 control but ESC,
    // CR, LF, BS, Tab (cursor movement) and SO/SI (character set shifts) went out.
    for (unsigned char b : g.run.output())
      EXPECT_TRUE(b >= 0x20 || b == 0x1b || b == '\r' || b == '\n' || b == '\b' || b == '\t' ||
                  b == 0x0f || b == 0x0e)
          << "raw control byte " << int(b);
  }
}

// Without UTF-8, lines and shades come from the terminal's line-drawing set
// and letters lose their marks; nothing above 7Fh goes out.
TEST(PseudoTerminal, WithoutUtf8LinesAndLettersShowInAscii) {
  for (const char* term : {"xterm-256color", "vt100"}) {
    SCOPED_TRACE(term);
    GridRun g(term, "C");
    ASSERT_TRUE(g.run.wait_until([&] { return g.grid_drawn(); }));
    if (std::string(term) == "vt100") {
      check_glyphs(g.run, false);
    } else {
      check_grid(g.run, true, false);
    }
    const int row = test_grid::first_glyph_row + 2;  // bytes 80h-BFh
    EXPECT_EQ(g.run.text_at(row, 1, 8), "Cueaaaac") << "Ç ü é â ä à å ç";
    EXPECT_EQ(g.run.text_at(row, 0xA4 - 0x80 + 1, 2), "nN");
    EXPECT_EQ(g.run.text_at(row + 1, 0xC9 - 0xC0 + 1, 5), "\u250c\u2534\u252c\u251c\u2500");
    for (unsigned char b : g.run.output()) ASSERT_LT(b, 0x80) << "a byte above 7Fh went out";
  }
}

// A VT100 has no colours: the title bar and every background but black are
// reverse video, the foregrounds 12-15 bold, the others plain; blink stays.
TEST(PseudoTerminal, WithoutColoursBarsAreReverseAndHighlightsBold) {
  GridRun g("vt100", "C.UTF-8");
  ASSERT_TRUE(g.run.wait_until([&] { return g.grid_drawn(); }));
  const Grid want = test_grid::make();
  for (int r = 1; r <= test_grid::last_row; ++r) {
    for (int c = 1; c <= screen_columns; ++c) {
      const Cell& cell = want[r - 1][c - 1];
      TerminalCell got = g.run.cell(r, c);
      SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(c));
      EXPECT_EQ(got.fg_index, -1);  // no colour is ever set
      EXPECT_EQ(got.bg_index, -1);
      EXPECT_EQ(got.bold, (cell.fg & 15) >= 12);
      EXPECT_EQ(got.reverse, cell.bg != 0);
      EXPECT_EQ(got.blink, (cell.fg & 16) != 0);
    }
  }
  check_glyphs(g.run, true);
  EXPECT_EQ(g.run.text_at(test_grid::title_row, 3, int(test_grid::title.size())), test_grid::title);
}

TEST(PseudoTerminal, XtermKeysArriveAsPcKeyTexts) {
  GridRun g("xterm-256color", "C.UTF-8");
  ASSERT_TRUE(g.run.wait_until([&] { return g.grid_drawn(); }));
  g.run.send(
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
  ASSERT_TRUE(g.run.wait_until([&] { return g.keys.lines().size() >= want.size(); }));
  EXPECT_EQ(g.keys.lines(), want);
  // A lone Esc arrives on its own once nothing follows it.
  g.run.send("\x1b");
  ASSERT_TRUE(g.run.wait_until([&] { return g.keys.lines().size() > want.size(); }));
  EXPECT_EQ(g.keys.lines().back(), "1b");
}

TEST(PseudoTerminal, OneChangedCellCostsFewBytes) {
  GridRun g("xterm-256color", "C.UTF-8");
  ASSERT_TRUE(g.run.wait_until([&] { return g.grid_drawn(); }));
  size_t before = g.run.output().size();
  g.run.send("x");
  ASSERT_TRUE(g.run.wait_until([&] {
    return g.run.cell(test_grid::cursor_row, test_grid::changed_column).glyph == U'X' &&
           g.grid_drawn();
  }));
  // A few dozen bytes: where, which colour, the glyph.  A repaint is thousands.
  EXPECT_LT(g.run.output().size() - before, 100u) << g.run.output().substr(before);
  EXPECT_EQ(g.run.cell(test_grid::cursor_row, test_grid::changed_column).fg_index, 11);
}

TEST(PseudoTerminal, EndingLeavesTheLastScreenAndRestoresTheModes) {
  struct Case {
    const char* what;
    std::string keys;  // typed to end the program, or empty to send `signal`
    int signal;        // the signal that ends it, or 0 for a normal end
  };
  for (const Case& c :
       {Case{"q", "q", 0}, Case{"Ctrl-C", "\x03", SIGINT}, Case{"SIGQUIT", "", SIGQUIT},
        Case{"SIGTERM", "", SIGTERM}, Case{"SIGHUP", "", SIGHUP}, Case{"crash", "", SIGSEGV}}) {
    SCOPED_TRACE(c.what);
    GridRun g("xterm-256color", "C.UTF-8");
    const termios& before = g.run.initial_modes();
    ASSERT_TRUE(g.run.wait_until([&] { return g.grid_drawn(); }));
    termios during = g.run.modes();
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
    if (c.keys.empty()) {
      g.run.signal(c.signal);
    } else {
      g.run.send(c.keys);
    }
    g.run.wait_for_exit();
    ASSERT_TRUE(g.run.ended());
    if (c.signal == 0) {
      EXPECT_EQ(g.run.exit_code(), 0) << g.run.wait_status();
      EXPECT_EQ(g.run.text_at(test_grid::cursor_row, 1, 7), test_grid::farewell);
    } else {
      EXPECT_EQ(g.run.killed_by(), c.signal) << g.run.wait_status();
    }
    termios after = g.run.modes();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cc[VQUIT], before.c_cc[VQUIT]);
    // The last screen stays (no alternate screen, no clearing); the prompt
    // would come on the line below its last text.
    EXPECT_EQ(g.run.text_at(test_grid::title_row, 3, int(test_grid::title.size())),
              test_grid::title);
    EXPECT_EQ(g.run.cell(test_grid::last_row, 1).glyph, U'l');
    EXPECT_EQ(g.run.cursor().first, test_grid::last_row + 1);
    EXPECT_EQ(g.run.cursor().second, 1);
    EXPECT_FALSE(g.run.cell(test_grid::last_row + 1, 1).blink);
  }
}

TEST(PseudoTerminal, SmallTerminalSaysSoUntilItGrows) {
  GridRun g("xterm-256color", "C.UTF-8", 20, 60);
  const std::string message = "The editor needs 80 x 24; this terminal is 60 x 20.";
  ASSERT_TRUE(g.run.wait_until([&] { return g.run.text_at(1, 1, int(message.size())) == message; }))
      << g.run.output();
  // Typed while only the size message shows: the screen was never seen.
  g.run.send("b\x1b[A");
  g.run.resize(24, 80);  // the kernel sends SIGWINCH
  ASSERT_TRUE(g.run.wait_until([&] { return g.grid_drawn(); }));
  check_grid(g.run, true, true);
  // Keys typed once it has grown arrive, and they alone: the keys come in
  // order, so anything typed before would be logged first.
  g.run.send("a");
  ASSERT_TRUE(g.run.wait_until([&] { return !g.keys.lines().empty(); }));
  EXPECT_EQ(g.keys.lines(), std::vector<std::string>{"61"});
}

TEST(PseudoTerminal, CtrlBackslashIsTypedNotQuit) {
  GridRun g("xterm-256color", "C.UTF-8");
  ASSERT_TRUE(g.run.wait_until([&] { return g.grid_drawn(); }));
  EXPECT_EQ(g.run.modes().c_cc[VQUIT], _POSIX_VDISABLE);
  EXPECT_NE(g.run.initial_modes().c_cc[VQUIT], _POSIX_VDISABLE);
  g.run.send(
      "\x1c"
      "a");
  ASSERT_TRUE(g.run.wait_until([&] { return g.keys.lines().size() >= 2; }));
  EXPECT_EQ(g.keys.lines(), (std::vector<std::string>{"1c", "61"}));
  EXPECT_FALSE(g.run.ended());
  g.run.send("q");
  ASSERT_TRUE(g.run.wait_for_exit());
  EXPECT_EQ(g.run.exit_code(), 0);
  EXPECT_TRUE(same_modes(g.run.modes(), g.run.initial_modes()));
}

/// The resident memory of a running process in kB (VmRSS), or -1.
long resident_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Any client can claim a window of up to 65,535 x 65,535; curses cannot draw
// one of 32,768 rows or columns, and one of 5000 x 5000 took 2 GB.  The
// emulated screen stays 80 x 24: only the kernel reports the huge sizes.
TEST(PseudoTerminal, HugeWindowSizesAreBoundedAtStartAndOnAResize) {
  struct Size {
    int rows, columns;
  };
  for (Size start : {Size{32768, 32768}, Size{5000, 5000}, Size{65535, 80}, Size{24, 65535}}) {
    SCOPED_TRACE(std::to_string(start.rows) + " x " + std::to_string(start.columns));
    KeyLog keys;
    TerminalRunOptions o = GridRun::options(keys.path, "xterm-256color", "C.UTF-8", 24, 80);
    o.reported_rows = start.rows;
    o.reported_columns = start.columns;
    TerminalRun run(o);
    auto drawn = [&] {
      return run.cell(test_grid::last_row, 1).glyph == U'l' &&
             run.cursor() == std::pair{test_grid::cursor_row, 1};
    };
    ASSERT_TRUE(run.wait_until(drawn)) << run.screen_text();
    EXPECT_LT(resident_kb(run.pid()), 256 * 1024);
    std::size_t typed = 0;
    for (Size next : {Size{40000, 40000}, Size{5000, 5000}, Size{65535, 65535}}) {
      run.report_size(next.rows, next.columns);
      run.send("x");  // read after the resize has been taken
      ++typed;
      ASSERT_TRUE(run.wait_until([&] { return keys.lines().size() >= typed; }));
      ASSERT_TRUE(run.wait_until(drawn));
      EXPECT_FALSE(run.ended());
      EXPECT_LT(resident_kb(run.pid()), 256 * 1024);
    }
    run.send("q");
    ASSERT_TRUE(run.wait_for_exit());
    EXPECT_EQ(run.exit_code(), 0) << run.wait_status();
    EXPECT_EQ(run.text_at(test_grid::cursor_row, 1, 7), test_grid::farewell);
  }
}
