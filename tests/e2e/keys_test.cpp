// Keys as real terminals send them, from their terminfo entries: the
// editor's menus and fields ignore what they do not offer, Backspace (127)
// erases, and PgUp / PgDn page the echo chooser.

#include <gtest/gtest.h>

#include <ostream>

#include "tests/e2e/e2e_support.h"
#include "tests/support/files/temp_folder.h"

namespace {

/// Keys that no menu and no field acts on.
const std::vector<std::string> ignored_keys = {
    "Up", "Down", "Left", "Right", "PgUp", "PgDn", "Home", "End", "Ins", "Del", "ShiftTab",
    "F1", "F2",   "F3",   "F4",    "F5",   "F6",   "F7",   "F8",  "F9",  "F10"};

struct Keyboard {
  const char* term;
  bool from_emulator;  ///< libvterm's keyboard in the modes the program set, not terminfo
  friend void PrintTo(const Keyboard& k, std::ostream* os) {
    *os << k.term << (k.from_emulator ? " emulator keyboard" : " terminfo");
  }
};

class TerminalKeys : public testing::TestWithParam<Keyboard> {};

TerminalRunOptions editor_with(const std::string& folder, const Keyboard& k) {
  TerminalRunOptions o = veltran_in(folder, k.term);
  o.keys_from_emulator = k.from_emulator;
  return o;
}

TEST_P(TerminalKeys, MenusAndFieldsIgnoreWhatTheyDoNotOffer) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  TerminalRun run(editor_with(bbs.path, GetParam()));
  ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 17));

  // At the main menu: none of these keys leaves it, nor do Alt+N and Alt+Q,
  // which are other keys than N and Q.
  for (const std::string& k : ignored_keys) run.press(k);
  run.press("Alt+N");
  run.press("Alt+Q");
  run.press("N");  // the first key the menu acts on
  ASSERT_TRUE(run.wait_for_text("------------", 4));
  expect_row(run, 1, "New file");

  // In the file name field: every ignored key, Tab and the asterisk leave
  // the text as it is; Backspace takes back the last character.
  run.type("A");
  for (const std::string& k : ignored_keys) run.press(k);
  run.press("Tab");
  run.type("*");
  run.type("B");
  run.press("Backspace");
  run.type("c");
  ASSERT_TRUE(run.wait_until([&] { return run.text_at(3, 13, 2) == "Ac"; }));
  EXPECT_EQ(run.text_at(3, 1, 24), "File name - Ac          ");
  expect_colours(run, 3, 13, 2, 14, 1);
  run.press("Enter");

  ASSERT_TRUE(run.wait_for_text("(Q)uit to main menu", 10));
  run.press("Q");
  ASSERT_TRUE(run.wait_for_text("(D)on't save", 3));
  expect_row(run, 1, "File name to use for save is AC");
  run.press("D");
  ASSERT_NO_FATAL_FAILURE(quit_from_main_menu(run));
  EXPECT_FALSE(file_exists(bbs.path + "/AC"));
}

TEST_P(TerminalKeys, PageKeysPageTheEchoChooser) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  std::vector<EchoLines> echoes;
  for (int area = 1; area <= 12; ++area)
    echoes.push_back({area, {"line of " + std::to_string(area)}});
  write_file(bbs.path + "/SETS.CTL", set_file_bytes(echoes));

  TerminalRun run(editor_with(bbs.path, GetParam()));
  ASSERT_NO_FATAL_FAILURE(open_echo_menu(run, "E", "sets.ctl"));
  expect_row(run, 1, " Total echos -  12 ");
  run.press("E");

  const std::string prompt = "or (Q)uit back to last menu.";
  ASSERT_TRUE(run.wait_for_text(prompt, 15));
  expect_row(run, 3, "(A) - Netmail         ");
  expect_row(run, 12, "(J) - Games (Doors)   ");
  expect_row(run, 14, "Press (A-J) to pick echo to edit, (Pg Up) or (Pg Dn) to move");

  run.press("PgUp");  // nothing before the first page
  run.press("PgDn");
  ASSERT_TRUE(run.wait_for_text(prompt, 7));
  expect_row(run, 3, "(A) - Modems & BBSes  ");
  expect_row(run, 4, "(B) - Pascal Coding   ");
  expect_row(run, 6, "Press (A-B) to pick echo to edit, (Pg Up) or (Pg Dn) to move");
  for (int r = 8; r <= 23; ++r) expect_row(run, r, "");

  run.press("PgDn");  // nothing after the last page
  run.press("C");     // no third entry on this page
  run.press("PgUp");
  ASSERT_TRUE(run.wait_for_text(prompt, 15));
  expect_row(run, 3, "(A) - Netmail         ");

  // Function keys and arrows pick nothing; C picks the third echo.
  for (const std::string& k : ignored_keys)
    if (k != "PgUp" && k != "PgDn") run.press(k);
  run.press("c");
  ASSERT_TRUE(run.wait_for_text("(Q)uit back to last menu", 14));
  expect_row(run, 1, "Echo area # 3. Name of Area is Sysop Corner.");
  run.press("Q");
  ASSERT_TRUE(run.wait_for_text(prompt, 15));
  run.press("Q");
  ASSERT_TRUE(run.wait_for_text("(Q)uit to main menu", 10));
  ASSERT_NO_FATAL_FAILURE(leave_echo_menu(run, "D"));
  EXPECT_EQ(read_file(bbs.path + "/SETS.CTL"), set_file_bytes(echoes));
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeys,
                         testing::Values(Keyboard{"xterm-256color", false},
                                         Keyboard{"xterm-256color", true}, Keyboard{"linux", false},
                                         Keyboard{"screen", false}),
                         [](const testing::TestParamInfo<Keyboard>& test) {
                           std::string name = test.param.term;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name +
                                  (test.param.from_emulator ? "_emulator_keyboard" : "_terminfo");
                         });

}  // namespace

namespace {

// Ctrl-\ is typed text like the other Ctrl keys (byte 28, shown as its PC
// glyph), not the terminal's quit key: it neither ends the editor nor loses
// the set, and it is saved in the origin line as typed.
TEST(CtrlKeys, CtrlBackslashIsTypedIntoAField) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  TerminalRun run(veltran_in(bbs.path));
  ASSERT_NO_FATAL_FAILURE(open_echo_menu(run, "N", "sets.ctl"));
  run.press("A");
  ASSERT_TRUE(run.wait_for_text("Echo Area Number : ", 3));
  run.type("12");
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text("Is it ok to use the BBS name on this? Press (Y)es or (N)o.", 8));
  run.press("N");
  ASSERT_TRUE(run.wait_for_text(std::string(60, '-'), 6));
  run.type("a");
  run.press("Ctrl+\\");
  run.send("\x01");  // Ctrl-A, for comparison
  run.type("b");
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text("Is this ok? Press (Y)es or (N)o or (A)bort.", 8));
  expect_row(run, 5, "a\u221f\u263ab");
  run.press("Y");
  ASSERT_TRUE(run.wait_for_text("Any more to add to this echo? Press (Y) or (N)o.", 8));
  run.press("N");
  ASSERT_TRUE(run.wait_for_text("(Q)uit to main menu", 10));
  ASSERT_NO_FATAL_FAILURE(leave_echo_menu(run, "Y"));
  EXPECT_EQ(read_file(bbs.path + "/SETS.CTL"), set_file_bytes({{12,
                                                                {"a\x1c\x01"
                                                                 "b"}}}));
}

}  // namespace

namespace {

/// From the main menu to the origin line field of a new echo 12, typed
/// without the BBS name.
void to_origin_line_field(TerminalRun& run) {
  ASSERT_NO_FATAL_FAILURE(open_echo_menu(run, "N", "sets.ctl"));
  run.press("A");
  ASSERT_TRUE(run.wait_for_text("Echo Area Number : ", 3));
  run.type("12");
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text("Is it ok to use the BBS name on this? Press (Y)es or (N)o.", 8));
  run.press("N");
  ASSERT_TRUE(run.wait_for_text(std::string(60, '-'), 6));
}

/// At "Is this ok?" for the typed line: answers Y, adds no more, saves the
/// set and quits; returns the saved set.
std::string confirm_and_save(TerminalRun& run, const std::string& folder) {
  run.press("Y");
  EXPECT_TRUE(run.wait_for_text("Any more to add to this echo? Press (Y) or (N)o.", 8));
  run.press("N");
  EXPECT_TRUE(run.wait_for_text("(Q)uit to main menu", 10));
  leave_echo_menu(run, "Y");
  return read_file(folder + "/SETS.CTL");
}

std::string extended(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

class ExtendedKeys : public testing::TestWithParam<const char*> {};

// F11, F12, Alt+letter and the other combinations a PC has scan codes for
// are typed text in a field: NUL and the scan code, shown as a blank and the
// scan code's glyph.  No question acts on them, not even Shift-F6, whose
// scan code is the code of Y.
TEST_P(ExtendedKeys, AreTypedIntoAFieldAndAnswerNoQuestion) {
  const std::string term = GetParam();
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  TerminalRun run(veltran_in(bbs.path, term));
  ASSERT_NO_FATAL_FAILURE(to_origin_line_field(run));

  struct Typed {
    const char* capability;  ///< terminfo's name for the key, or nullptr
    std::string bytes;       ///< else the bytes
    int scan_code;
    const char* glyph;  ///< the scan code's glyph, UTF-8
  };
  const std::vector<Typed> typed = {
      {"kf11", "", 133, "\u00e0"},            // F11
      {"kf12", "", 134, "\u00e5"},            // F12
      {"kLFT5", "", 115, "s"},                // Ctrl+Left, where terminfo has it
      {nullptr, "\x1bx", 45, "-"},            // Alt+X
      {nullptr, "\x1b[1;2P", 84, "T"},        // Shift-F1, as xterm and tmux send it
      {nullptr, "\x1b[25~", 86, "V"},         // Shift-F3, as the Linux console sends it
      {nullptr, "\x1b[1;3C", 157, "\u00a5"},  // Alt+Right
  };
  std::string text = "a", shown = "a";
  run.type("a");
  for (const Typed& t : typed) {
    std::string bytes = t.capability ? terminfo_string(term, t.capability) : t.bytes;
    if (bytes.empty()) continue;
    run.send(bytes);
    text += extended(t.scan_code);
    shown += std::string(" ") + t.glyph;
  }
  run.type("b");
  text += "b";
  shown += "b";
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text("Is this ok? Press (Y)es or (N)o or (A)bort.", 8));
  expect_row(run, 5, shown);

  run.send("\x1b[17;2~");  // Shift-F6: NUL 89, "Y" in the scan code's place
  run.send("\x1by");       // Alt+Y
  EXPECT_EQ(confirm_and_save(run, bbs.path), set_file_bytes({{12, {text}}}));
}

INSTANTIATE_TEST_SUITE_P(Terminals, ExtendedKeys,
                         testing::Values("xterm-256color", "linux", "screen"),
                         [](const testing::TestParamInfo<const char*>& test) {
                           std::string name = test.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// A pasted text is typed as the PC bytes of its glyphs, but the glyphs of
// Enter, Backspace, Tab, Esc, LF and Ctrl-Z are dropped: a pasted note (13)
// must not end the field and let the next letter answer "Is this ok?".
// Glyphs of other control bytes stay typed.
TEST(PastedGlyphs, OfKeysAreDroppedInAField) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  TerminalRun run(veltran_in(bbs.path));
  ASSERT_NO_FATAL_FAILURE(to_origin_line_field(run));
  run.type("ab\u266ay\u25d8\u25cb\u2190\u25d9\u2192\u263bc");  // ♪ y ◘ ○ ← ◙ → ☻ c
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text("Is this ok? Press (Y)es or (N)o or (A)bort.", 8));
  expect_row(run, 5, "aby\u263bc");
  run.type("\u266a");  // no Enter at a question either
  EXPECT_EQ(confirm_and_save(run, bbs.path), set_file_bytes({{12,
                                                              {"aby\x02"
                                                               "c"}}}));
}

}  // namespace
