// The mouse beside the keyboard, in the real editor: a click on a menu entry
// or a dialog's answer acts as its key, the wheel pages the echo chooser,
// the terminal's mouse modes go off at every end, and a mouse report is
// never typed into a field, with mouse reporting on or off.

#include <gtest/gtest.h>
#include <signal.h>

#include "tests/e2e/e2e_support.h"
#include "tests/support/files/temp_folder.h"

namespace {

constexpr std::string_view mouse_on = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view mouse_off = "\x1b[?1006l\x1b[?1000l";

/// Whether the output turned mouse reporting on and, after the last time,
/// off again.
bool mouse_given_back(const std::string& output) {
  std::size_t on = output.rfind(mouse_on);
  return on != std::string::npos && output.find(mouse_off, on) != std::string::npos;
}

TEST(Mouse, ClicksOnAMenuEntryAndADialogsAnswerActAsTheirKeys) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  TerminalRun run(veltran_in(bbs.path));
  ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 17));
  // SGR's form, as the editor asked for.
  EXPECT_EQ(run.mouse(20, 5), "\x1b[<0;5;20M\x1b[<0;5;20m");  // on nothing: nothing happens
  run.mouse(13, 43);                                          // the "l" of "(N)ew File"
  ASSERT_TRUE(run.wait_for_text("New file", 1));
  run.type("MOUSE.SET");
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text("(Q)uit to main menu", 10));
  run.mouse(10, 37);  // on "(Q)uit to main menu", past the key
  ASSERT_TRUE(run.wait_for_text("(D)on't save", 3));
  run.mouse(3, 1);   // "Is this ok?": no key there
  run.mouse(3, 40);  // on "(Warning, ...": a word, no key
  run.mouse(3, 35);  // the "t" of "(D)on't"
  ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 17));
  EXPECT_FALSE(file_exists(bbs.path + "/MOUSE.SET"));
  run.mouse(17, 33);  // the "(" of "(Q)uit VELTRAN"
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_TRUE(mouse_given_back(run.output()));
}

TEST(Mouse, TheWheelPagesTheEchoChooser) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  std::vector<EchoLines> echoes;
  for (int area = 1; area <= 12; ++area) echoes.push_back({area, {"line " + std::to_string(area)}});
  write_file(bbs.path + "/SETS.CTL", set_file_bytes(echoes));
  TerminalRun run(veltran_in(bbs.path));
  ASSERT_NO_FATAL_FAILURE(open_echo_menu(run, "E", "SETS.CTL"));
  run.mouse(12, 60, 4);  // the wheel up on the echo menu: it offers no page
  run.mouse(8, 30);      // "(E)dit an existing echo."
  const std::string prompt = "or (Q)uit back to last menu.";
  ASSERT_TRUE(run.wait_for_text(prompt, 15));
  expect_row(run, 3, "(A) - Netmail         ");
  run.mouse(12, 40, 5);  // down
  ASSERT_TRUE(run.wait_for_text(prompt, 7));
  expect_row(run, 3, "(A) - Modems & BBSes  ");
  run.mouse(3, 40, 4);  // up
  ASSERT_TRUE(run.wait_for_text(prompt, 15));
  expect_row(run, 3, "(A) - Netmail         ");
  run.mouse(5, 12);  // on the name of the third echo
  ASSERT_TRUE(run.wait_for_text("Echo area # 3.", 1));
  run.press("Q");
  ASSERT_TRUE(run.wait_for_text(prompt, 15));
  run.press("Q");
  ASSERT_NO_FATAL_FAILURE(leave_echo_menu(run, "D"));
  EXPECT_EQ(read_file(bbs.path + "/SETS.CTL"), set_file_bytes(echoes));
}

struct MouseSetting {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> environment;
  bool on;
  friend void PrintTo(const MouseSetting& m, std::ostream* os) { *os << m.name; }
};

class StrayReports : public testing::TestWithParam<MouseSetting> {};

// A terminal left in mouse mode by another program reports the mouse
// whatever the editor asked for: no report, of any form, is typed.
TEST_P(StrayReports, AreNeverTypedIntoAField) {
  const MouseSetting m = GetParam();
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  TerminalRunOptions o = veltran_in(bbs.path);
  o.arguments = m.arguments;
  o.environment = m.environment;
  TerminalRun run(o);
  ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 17));
  // On: the click, in SGR's form, is N.  Off: this emulator reports in
  // X10's form all the same (as a terminal left in mouse mode would),
  // and the report does nothing.
  const std::string report = run.mouse(13, 40);
  EXPECT_EQ(report.starts_with("\x1b[<"), m.on) << report;
  // (Had the report acted, this N would be typed into the name below.)
  if (!m.on) run.press("N");
  ASSERT_TRUE(run.wait_for_text("New file", 1));
  run.type("A");
  run.send("\x1b[M %%");      // X10, as the issue saw it typed
  run.send("\x1b[M#%%");      // its release
  run.send("\x1b[<0;13;3M");  // SGR, on the field itself
  run.send("\x1b[32;13;3M");  // urxvt
  run.send("\x1b[M");         // X10 split across reads
  run.send(" 5");
  run.send("(");
  run.mouse(3, 14);  // a click on the field, where mouse reporting is on
  run.type("B");
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text("(Q)uit to main menu", 10));
  run.press("Q");
  ASSERT_TRUE(run.wait_for_text("(D)on't save", 3));
  expect_row(run, 1, "File name to use for save is AB");
  run.press("D");
  ASSERT_NO_FATAL_FAILURE(quit_from_main_menu(run));
  EXPECT_EQ(run.output().find(mouse_on) != std::string::npos, m.on);
}

INSTANTIATE_TEST_SUITE_P(
    Mouse, StrayReports,
    testing::Values(MouseSetting{"MouseOn", {}, {}, true},
                    MouseSetting{"NoMouseOption", {"--no-mouse"}, {}, false},
                    MouseSetting{"KestMouse0", {}, {{"KEST_MOUSE", "0"}}, false}),
    [](const testing::TestParamInfo<MouseSetting>& test) { return std::string(test.param.name); });

// Ctrl-C ends the editor at once, through the signal handler: the mouse goes
// off all the same, as a terminal type without it never had it on.
TEST(Mouse, TheTerminalGetsItsMouseBackAtASignal) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  TerminalRun run(veltran_in(bbs.path));
  ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 17));
  run.signal(SIGINT);
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.killed_by(), SIGINT);
  EXPECT_TRUE(mouse_given_back(run.output())) << run.output();

  TerminalRun vt100(veltran_in(bbs.path, "vt100"));
  ASSERT_TRUE(vt100.wait_for_text("(Q)uit VELTRAN", 17));
  vt100.press("Q");
  ASSERT_TRUE(vt100.wait_for_exit());
  EXPECT_EQ(vt100.output().find("\x1b[?1000"), std::string::npos);
}

}  // namespace
