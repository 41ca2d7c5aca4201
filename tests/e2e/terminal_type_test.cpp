// A terminal that cannot show the screens: with TERM unset, empty, unknown
// or naming a type that cannot place the cursor, veltran says what is wrong
// and ends with 69 before it writes anything else or reads a key.  A
// terminal without colours shows them in bold and reverse video.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>

#include "tests/e2e/e2e_support.h"
#include "tests/support/files/temp_folder.h"

namespace {

struct TerminalType {
  const char* name;
  std::optional<std::string> term;  ///< nullopt: TERM unset
  std::string message;              ///< the one line written, without its line end
  friend void PrintTo(const TerminalType& t, std::ostream* os) { *os << t.name; }
};

class TerminalTypes : public testing::TestWithParam<TerminalType> {};

TEST_P(TerminalTypes, AreRefusedWithTheirCause) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  TerminalRunOptions o = veltran_in(bbs.path);
  o.term = GetParam().term;
  TerminalRun run(o);
  run.send("Q");  // typed ahead: the farewell, were it read
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.exit_code(), 69);
  // The terminal echoes the Q itself, in the modes the editor never left,
  // before or after the line (whose end it turns into CR LF), or not at all
  // when the program has ended before the Q arrives; nothing else is written.
  const std::string line = GetParam().message + "\r\n";
  const std::string& out = run.output();
  EXPECT_TRUE(out == "Q" + line || out == line + "Q" || out == line) << out;
  EXPECT_TRUE(same_modes(run.modes(), run.initial_modes())) << describe_modes(run.modes());
  EXPECT_EQ(read_file(bbs.path + "/KEST.CTL"), "The Byte Barn\r\n.\\config.bbs\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Editor, TerminalTypes,
    testing::Values(
        TerminalType{"Dumb", "dumb", "veltran: the terminal \"dumb\" cannot place the cursor"},
        TerminalType{"Unknown", "foo", "veltran: unknown terminal type \"foo\""},
        TerminalType{"UnknownWithControlBytes", "x\x1b]2;t\a",
                     "veltran: unknown terminal type \"x?]2;t?\""},
        TerminalType{"Empty", "",
                     "veltran: TERM is empty: it must name the type of this terminal, such as "
                     "xterm"},
        TerminalType{"Unset", std::nullopt,
                     "veltran: TERM is not set: it must name the type of this terminal, such as "
                     "xterm"}),
    [](const testing::TestParamInfo<TerminalType>& test) { return std::string(test.param.name); });

// A type that curses starts although it cannot place the cursor: what
// curses would send to set the terminal up (its alternate screen, a reset
// of the colours) goes nowhere, and the modes it set go back.
TEST(TerminalTypes, WithoutCursorMotionGetNothingOfCursesSetUp) {
  if (std::system("command -v tic >/dev/null 2>&1") != 0) GTEST_SKIP() << "tic is not here";
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  ScopedTempDir types;
  write_file(types.path + "/plain.ti",
             "plain|a screen without cursor motion,\n"
             "\tam, cols#80, lines#24,\n"
             "\tbel=^G, cr=\\r, cud1=\\n, ind=\\n, sgr0=\\E[m, smcup=\\E[?1049h,\n"
             "\trmcup=\\E[?1049l, clear=\\E[H\\E[2J,\n");
  ASSERT_EQ(std::system(("tic -o '" + types.path + "' '" + types.path + "/plain.ti'").c_str()), 0);
  TerminalRunOptions o = veltran_in(bbs.path);
  o.term = "plain";
  o.environment.emplace_back("TERMINFO", types.path);
  TerminalRun run(o);
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.exit_code(), 69);
  EXPECT_EQ(run.output(), "veltran: the terminal \"plain\" cannot place the cursor\r\n");
  EXPECT_TRUE(same_modes(run.modes(), run.initial_modes())) << describe_modes(run.modes());
}

// A broken install: the curses library unreadable, or another library in
// its place.  The screens say so and end with 69 before they write
// anything else; the batch modes, which need no curses, still work.
TEST(CursesLibrary, BrokenIsSaidAndTheBatchModesStillWork) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  write_file(bbs.path + "/SETS.CTL", set_file_bytes({{12, {"The Byte Barn * Pascal"}}}));
  ScopedTempDir unreadable;
  write_file(unreadable.path + "/" KEST_CURSES_LIBRARY, "not a library\n");
  struct Case {
    std::string folder, message;
  };
  for (const Case& c :
       {Case{unreadable.path, "veltran: the screens need the curses library: " + unreadable.path +
                                  "/" KEST_CURSES_LIBRARY ": file too short"},
        Case{NOT_CURSES_FOLDER, "veltran: the curses library " KEST_CURSES_LIBRARY
                                " has no cbreak: it is not the one the program was built for"}}) {
    SCOPED_TRACE(c.folder);
    TerminalRunOptions o = veltran_in(bbs.path);
    o.environment.emplace_back("LD_LIBRARY_PATH", c.folder);
    TerminalRun run(o);
    ASSERT_TRUE(run.wait_for_exit());
    EXPECT_EQ(run.exit_code(), 69);
    EXPECT_EQ(run.output(), c.message + "\r\n");
    EXPECT_TRUE(same_modes(run.modes(), run.initial_modes())) << describe_modes(run.modes());
    o.arguments = {"--export", "SETS.CTL"};
    TerminalRun batch(o);
    ASSERT_TRUE(batch.wait_for_exit());
    EXPECT_EQ(batch.exit_code(), 0) << batch.output();
    EXPECT_NE(batch.output().find("The Byte Barn * Pascal"), std::string::npos) << batch.output();
  }
  EXPECT_EQ(read_file(bbs.path + "/KEST.CTL"), "The Byte Barn\r\n.\\config.bbs\r\n");
}

/// Whether `length` cells from (row, column) are bold or not and reverse or
/// not, in no colour at all.
bool has_look(const TerminalRun& run, int row, int column, int length, bool bold, bool reverse) {
  for (int c = column; c < column + length; ++c) {
    TerminalCell cell = run.cell(row, c);
    if (cell.bold != bold || cell.reverse != reverse || cell.fg_index != -1 || cell.bg_index != -1)
      return false;
  }
  return true;
}

/// Expects the look of has_look, waiting for it first: curses may draw a
/// screen in any order.
void expect_look(TerminalRun& run, int row, int column, int length, bool bold, bool reverse) {
  EXPECT_TRUE(run.wait_until([&] { return has_look(run, row, column, length, bold, reverse); }))
      << "row " << row << " columns " << column << "-" << column + length - 1 << ": bold " << bold
      << ", reverse " << reverse << "\n"
      << run.screen_text();
}

// On a VT100 the keys a menu offers are bold among plain text, and the title
// and input bars are reverse video, so the screens read without colours.
// (Blanks may be bold too: the screens fill with the colour of the keys.)
TEST(TerminalWithoutColours, KeysAreBoldAndBarsReverse) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  TerminalRun run(veltran_in(bbs.path, "vt100"));
  ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 17));
  struct Option {
    int row;
    int indent;
    const char* text;
  };
  for (const Option& o : {Option{9, 30, "(C)hange BBS name"},
                          Option{11, 29, "(P)ath to Config.bbs"}, Option{13, 34, "(N)ew File"},
                          Option{15, 31, "(E)xisting file"}, Option{17, 32, "(Q)uit VELTRAN"}}) {
    expect_row(run, o.row, std::string(o.indent, ' ') + o.text);
    const int key = o.indent + 2;
    expect_look(run, o.row, key - 1, 1, false, false);  // "(" in the text colour
    expect_look(run, o.row, key, 1, true, false);       // the key
    expect_look(run, o.row, key + 1, 5, false, false);
  }
  expect_look(run, 2, 30, 19, true, false);  // the program's name, in yellow

  run.press("N");
  ASSERT_TRUE(run.wait_for_text("New file", 1));
  expect_look(run, 1, 1, 80, true, true);  // the title bar, bright white on blue
  expect_look(run, 3, 1, 12, false, false);
  expect_look(run, 3, 13, 12, true, true);  // the input bar
  expect_look(run, 3, 25, 56, false, false);
  run.type("x.set");
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text("(Q)uit to main menu", 10));
  expect_look(run, 1, 1, 80, true, true);  // "Total echos", yellow on blue
  leave_echo_menu(run, "D");
}

}  // namespace
