// What reaches the terminal: the size message and the whole screen again on
// a resize, CP437 data as its glyphs and never as raw control bytes, typed
// UTF-8 stored as CP437, and the picker's plain lines off a terminal.

#include <gtest/gtest.h>

#include <ostream>

#include "tests/e2e/e2e_support.h"
#include "tests/support/files/bbs_files.h"
#include "tests/support/files/temp_folder.h"

namespace {

TEST(Resize, SmallTerminalShowsTheSizeAndTheWholeScreenComesBack) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  TerminalRun run(veltran_in(bbs.path));
  ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 17));
  run.resize(20, 60);
  ASSERT_TRUE(run.wait_for_text("60 x 20"));
  EXPECT_NE(run.screen_text().find("80 x 24"), std::string::npos) << run.screen_text();
  EXPECT_EQ(run.screen_text().find("VELTRAN " KEST_VERSION), std::string::npos)
      << run.screen_text();

  run.press("Q");  // typed without the screen seen: dropped
  run.resize(24, 80);
  ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 17));
  expect_row(run, 2, std::string(29, ' ') + "VELTRAN " KEST_VERSION " (QBBS)");
  EXPECT_EQ(run.screen_text().find("60 x 20"), std::string::npos) << run.screen_text();
  run.press("N");
  ASSERT_TRUE(run.wait_for_text("New file", 1));
  expect_row(run, 3, "File name - ");
  expect_row(run, 4, std::string(12, ' ') + std::string(12, '-'));
  expect_colours(run, 1, 1, 80, 15, 1);
  expect_colours(run, 3, 13, 12, 15, 1);
  EXPECT_EQ(run.screen_text().find("60 x 20"), std::string::npos) << run.screen_text();
  run.type("x.set");
  expect_row(run, 3, "File name - x.set");
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text("(Q)uit to main menu", 10));
  leave_echo_menu(run, "D");
}

/// Bytes a PC shows as glyphs but a terminal would take as controls: SOH,
/// ESC and the 8-bit CSI, then two drawing characters.
const std::string pc_bytes = "\x01\x1b\x9b\xb0\xc9";
const std::string pc_glyphs = "\u263a\u2190\u00a2\u2591\u2554";

/// Every ESC in the output begins a sequence a terminal knows, nothing is
/// a C1 control, and there is no other control byte but CR, LF, BS, TAB and
/// BEL: data never reaches the terminal raw.
void expect_only_terminal_sequences(const std::string& out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(out[i]);
    if (b == 0x1b) {
      ASSERT_LT(i + 1, out.size());
      EXPECT_NE(std::string("[]()=>78MDEc").find(out[i + 1]), std::string::npos)
          << "ESC followed by byte " << int(static_cast<unsigned char>(out[i + 1])) << " at " << i;
    } else if (b < 0x20) {
      EXPECT_NE(std::string("\r\n\b\t\a").find(static_cast<char>(b)), std::string::npos)
          << "control byte " << int(b) << " at " << i;
    } else if (b == 0xc2 && i + 1 < out.size()) {
      unsigned char next = static_cast<unsigned char>(out[i + 1]);
      EXPECT_FALSE(next >= 0x80 && next <= 0x9f) << "C1 control U+00" << std::hex << int(next);
    }
  }
}

/// Outside escape sequences, the bytes decode as UTF-8.
bool valid_utf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    int more = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (more < 0 || i + more >= s.size() + (more == 0)) return false;
    for (int k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += static_cast<std::size_t>(more) + 1;
  }
  return true;
}

TEST(Cp437, AreaNameAndOriginLineShowAsGlyphs) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  std::vector<std::string> names = test_area_names();
  names[11] = pc_bytes + " Pascal";
  write_file(bbs.path + "/config.bbs", config_bbs(names));
  const std::string line = "Hi " + pc_bytes + " there";
  write_file(bbs.path + "/SETS.CTL", set_file_bytes({{12, {line}}}));

  TerminalRun run(veltran_in(bbs.path));
  ASSERT_NO_FATAL_FAILURE(open_echo_menu(run, "E", "SETS.CTL"));
  run.press("E");
  expect_row(run, 3, "(A) - " + pc_glyphs + " Pascal    ");
  expect_colours(run, 3, 7, 16, 11, 0);
  run.press("A");
  ASSERT_TRUE(run.wait_for_text("(Q)uit back to last menu", 14));
  expect_row(run, 1, "Echo area # 12. Name of Area is " + pc_glyphs + " Pascal.");
  run.press("V");
  expect_row(run, 3, "(A) - Hi " + pc_glyphs + " there");
  expect_colours(run, 3, 10, 5, 11, 0);
  ASSERT_NO_FATAL_FAILURE(back_to_echo_menu(run));
  ASSERT_NO_FATAL_FAILURE(leave_echo_menu(run, "D"));

  const std::string& out = run.output();
  EXPECT_NE(out.find(pc_glyphs), std::string::npos);
  expect_only_terminal_sequences(out);
  EXPECT_EQ(out.find(pc_bytes), std::string::npos);
}

// In a locale without UTF-8 (LANG=C, as on a serial console) lines and
// shades come through the terminal's line-drawing set (libvterm reports its
// characters as their Unicode glyphs), a double line as the single one, and
// letters lose their marks; what has no likeness is "?".  No byte above 7Fh
// goes out, and the set file keeps its bytes.
TEST(Cp437, NonUtf8LocaleShowsLinesAndAsciiLettersAndSendsNoEightBitBytes) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  std::vector<std::string> names = test_area_names();
  names[0] = pc_bytes + "\xcd\xbb Caf\x82";  // ☺←¢░╔═╗ Café
  write_file(bbs.path + "/config.bbs", config_bbs(names));
  const std::string line =
      "\xda\xc4\xbf Se\xa4or Stra\xe1"
      "e \x80\x9a\xb2\xdb";
  const std::string set = set_file_bytes({{1, {line}}});
  write_file(bbs.path + "/SETS.CTL", set);
  TerminalRunOptions o = veltran_in(bbs.path, "xterm");
  o.locale = "";  // no LC_ALL: LANG names the locale
  o.environment = {{"LANG", "C"}, {"LC_CTYPE", ""}};
  TerminalRun run(o);
  ASSERT_NO_FATAL_FAILURE(open_echo_menu(run, "E", "SETS.CTL"));
  run.press("E");
  expect_row(run, 3, "(A) - ???\u2592\u250c\u2500\u2510 Cafe    ");
  run.press("A");
  ASSERT_TRUE(run.wait_for_text("(Q)uit back to last menu", 14));
  run.press("V");
  expect_row(run, 3, "(A) - \u250c\u2500\u2510 Senor Strase CU\u2592#");
  ASSERT_NO_FATAL_FAILURE(back_to_echo_menu(run));
  ASSERT_NO_FATAL_FAILURE(leave_echo_menu(run, "D"));
  for (unsigned char b : run.output()) EXPECT_LT(b, 0x80);
  expect_only_terminal_sequences(run.output());
  EXPECT_EQ(read_file(bbs.path + "/SETS.CTL"), set);
}

TEST(Cp437, TypedUtf8IsStoredAsPcBytes) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  TerminalRun run(veltran_in(bbs.path));
  ASSERT_NO_FATAL_FAILURE(open_echo_menu(run, "N", "cafe.set"));
  run.press("A");
  ASSERT_TRUE(run.wait_for_text("Echo Area Number : ", 3));
  run.type("12");
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text("(Y)es or (N)o.", 8));
  run.press("N");
  run.type("Caf\u00e9 \u2591 \u263a");
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text("(A)bort.", 8));
  expect_row(run, 5, "Caf\u00e9 \u2591 \u263a");
  run.press("Y");
  ASSERT_TRUE(run.wait_for_text("Any more", 8));
  run.press("N");
  ASSERT_TRUE(run.wait_for_text("(Q)uit to main menu", 10));
  ASSERT_NO_FATAL_FAILURE(leave_echo_menu(run, "Y"));
  EXPECT_EQ(read_file(bbs.path + "/CAFE.SET"), set_file_bytes({{12, {"Caf\x82 \xb0 \x01"}}}));
  EXPECT_TRUE(valid_utf8(run.output()));
}

// ---------------------------------------------------------------------------
// The picker off a terminal writes plain lines.

TEST(PickerPlainLines, OnATerminalItUsesColours) {
  ScopedTempDir bbs;
  write_file(bbs.path + "/SETS.CTL", set_file_bytes({{7, {"seven"}}}));
  TerminalRun run(tolva_in(bbs.path, {"SETS.CTL"}));
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_NE(run.output().find('\x1b'), std::string::npos);  // so the tests below mean something
}

// -v on a terminal: the seed stays in view after the run's last clear, and
// it is the seed that repeats the run.
TEST(PickerPlainLines, VerboseSeedStaysOnTheScreen) {
  ScopedTempDir bbs;
  write_file(bbs.path + "/SETS.CTL", set_file_bytes({{7, {"seven", "eight", "nine"}}}));
  TerminalRun run(tolva_in(bbs.path, {"-v", "SETS.CTL"}));
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.exit_code(), 0);
  const std::string shown = run.screen_text();
  const std::size_t at = shown.find("seed ");
  ASSERT_NE(at, std::string::npos) << shown;
  const std::string seed = shown.substr(at + 5, shown.find('\n', at) - at - 5);
  ASSERT_FALSE(seed.empty());
  EXPECT_EQ(seed.find_first_not_of("0123456789"), std::string::npos) << seed;
  const std::string written = read_file(bbs.path + "/echoorig.ctl");
  TerminalRun again(tolva_in(bbs.path, {"-q", "--seed=" + seed, "SETS.CTL"}));
  ASSERT_TRUE(again.wait_for_exit());
  EXPECT_EQ(read_file(bbs.path + "/echoorig.ctl"), written);
}

struct PlainRun {
  const char* name;
  bool through_a_pipe;
  std::optional<std::string> term;
  friend void PrintTo(const PlainRun& r, std::ostream* os) { *os << r.name; }
};

class PickerPlainLines : public testing::TestWithParam<PlainRun> {};

TEST_P(PickerPlainLines, WritesNoEscapeSequence) {
  ScopedTempDir bbs;
  write_file(bbs.path + "/SETS.CTL", set_file_bytes({{7, {"seven"}}}));
  TerminalRunOptions o = tolva_in(bbs.path, {"SETS.CTL"});
  o.term = GetParam().term;
  if (GetParam().through_a_pipe) {
    o.program = "/bin/sh";
    o.arguments = {"-c", "{ \"$0\" SETS.CTL; echo \"status $?\"; } | cat", TOLVA_PROGRAM};
  }
  TerminalRun run(o);
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(run.output().find('\x1b'), std::string::npos) << run.output();
  EXPECT_NE(run.output().find("TOLVA " KEST_VERSION "."), std::string::npos) << run.output();
  EXPECT_NE(run.output().find("TOLVA is doing it's thing."), std::string::npos) << run.output();
  if (GetParam().through_a_pipe) {
    EXPECT_NE(run.output().find("status 0"), std::string::npos) << run.output();
  }
  EXPECT_EQ(read_file(bbs.path + "/echoorig.ctl"), "  7 " + origin_line("seven") + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Picker, PickerPlainLines,
    testing::Values(PlainRun{"ThroughAPipe", true, std::string("xterm-256color")},
                    PlainRun{"WithTermUnset", false, std::nullopt},
                    PlainRun{"WithTermDumb", false, std::string("dumb")}),
    [](const testing::TestParamInfo<PlainRun>& test) { return std::string(test.param.name); });

TEST(PickerPlainLines, FailureThroughAPipeIsAPlainLineToo) {
  ScopedTempDir bbs;
  TerminalRunOptions o = tolva_in(bbs.path, {});
  o.program = "/bin/sh";
  o.arguments = {"-c", "{ \"$0\" /a set1; echo \"status $?\"; } | cat", TOLVA_PROGRAM};
  TerminalRun run(o);
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.output().find('\x1b'), std::string::npos) << run.output();
  EXPECT_NE(run.output().find("SET1 was not found. Are you sure you made one?"), std::string::npos)
      << run.output();
  EXPECT_NE(run.output().find("status 66"), std::string::npos) << run.output();
}

}  // namespace
