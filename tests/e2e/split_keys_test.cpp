// Keys whose bytes a slow link parts in time: the real veltran gets the Esc
// of an arrow or function key, then, after its wait for more has run out,
// the rest.  The parted key never acts as the letters of its rest: Left is
// not D ("Don't save") at the save dialog, Up is not A at the echo menu, F2
// is not Q.  A lone Esc is an ignored key: a plain key after its wait acts.

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <thread>

#include "tests/e2e/e2e_support.h"
#include "tests/support/files/temp_folder.h"

namespace {

struct SplitKey {
  const char* name;
  std::vector<std::string> pieces;  ///< written with a pause between them
  friend void PrintTo(const SplitKey& k, std::ostream* os) { *os << k.name; }
};

/// The editor with a short wait after an Esc, so that a pause of a tenth of
/// a second surely outlasts it.
TerminalRunOptions editor_with_short_wait(const std::string& folder) {
  TerminalRunOptions o = veltran_in(folder);
  o.environment = {{"ESCDELAY", "20"}};
  return o;
}

/// Writes the pieces with a pause of `gap` between them.  Whether the editor
/// reads them apart or together, the outcome must be the same.
void send_parted(TerminalRun& run, const std::vector<std::string>& pieces,
                 std::chrono::milliseconds gap = std::chrono::milliseconds(100)) {
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) std::this_thread::sleep_for(gap);
    run.send(pieces[i]);
  }
}

class SplitKeys : public testing::TestWithParam<SplitKey> {};

// The key would act as D: the new set would be dropped and never saved.
TEST_P(SplitKeys, DoNotAnswerTheSaveDialog) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  TerminalRun run(editor_with_short_wait(bbs.path));
  ASSERT_NO_FATAL_FAILURE(open_echo_menu(run, "N", "kept.ctl"));
  run.press("Q");
  ASSERT_TRUE(run.wait_for_text("(D)on't save", 3));
  send_parted(run, GetParam().pieces);
  run.press("Y");
  ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 17));
  ASSERT_NO_FATAL_FAILURE(quit_from_main_menu(run));
  EXPECT_EQ(read_file(bbs.path + "/KEPT.CTL"), set_file_bytes({}));
}

// The key would act as A (add an echo) or Q (on to the save dialog); E,
// which comes after it, must find the echo menu still there.
TEST_P(SplitKeys, DoNotActAtTheEchoMenu) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  const std::string set = set_file_bytes({{12, {"The Byte Barn"}}});
  write_file(bbs.path + "/SETS.CTL", set);
  TerminalRun run(editor_with_short_wait(bbs.path));
  ASSERT_NO_FATAL_FAILURE(open_echo_menu(run, "E", "sets.ctl"));
  send_parted(run, GetParam().pieces);
  run.press("E");
  ASSERT_TRUE(run.wait_for_text("or (Q)uit back to last menu.", 6));
  expect_row(run, 3, "(A) - Pascal Coding   ");
  run.press("Q");
  ASSERT_TRUE(run.wait_for_text("(Q)uit to main menu", 10));
  ASSERT_NO_FATAL_FAILURE(leave_echo_menu(run, "D"));
  EXPECT_EQ(read_file(bbs.path + "/SETS.CTL"), set);
}

INSTANTIATE_TEST_SUITE_P(
    Editor, SplitKeys,
    testing::Values(SplitKey{"LeftAfterItsEsc", {"\x1b", "[D"}},
                    SplitKey{"LeftInApplicationModeAfterItsEsc", {"\x1b", "OD"}},
                    SplitKey{"UpAfterItsEsc", {"\x1b", "[A"}},
                    SplitKey{"F2AfterItsEsc", {"\x1b", "OQ"}},
                    SplitKey{"F2AfterEscO", {"\x1bO", "Q"}},
                    SplitKey{"CtrlLeftAfterItsEsc", {"\x1b", "[1;5D"}},
                    SplitKey{"DelAfterItsEsc", {"\x1b", "[3~"}},
                    SplitKey{"CtrlLeftAtEveryByte", {"\x1b", "[", "1", ";", "5", "D"}},
                    SplitKey{"ShiftF2InItsParameters", {"\x1b[1;", "2Q"}}),
    [](const testing::TestParamInfo<SplitKey>& test) { return std::string(test.param.name); });

struct LateKey {
  const char* name;
  const char* esc_delay;  ///< ESCDELAY, or nullptr for the default second
  std::chrono::milliseconds pause;
  const char* answer;
  friend void PrintTo(const LateKey& k, std::ostream* os) { *os << k.name; }
};

class KeysAfterALoneEsc : public testing::TestWithParam<LateKey> {};

// Esc is no answer and eats nothing: the key after its wait answers.
TEST_P(KeysAfterALoneEsc, AnswerTheSaveDialog) {
  const LateKey& k = GetParam();
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  TerminalRunOptions o = veltran_in(bbs.path);
  if (k.esc_delay != nullptr) o.environment = {{"ESCDELAY", k.esc_delay}};
  TerminalRun run(o);
  ASSERT_NO_FATAL_FAILURE(open_echo_menu(run, "N", "kept.ctl"));
  run.press("Q");
  ASSERT_TRUE(run.wait_for_text("(D)on't save", 3));
  send_parted(run, {"\x1b", k.answer}, k.pause);
  ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 17));
  ASSERT_NO_FATAL_FAILURE(quit_from_main_menu(run));
  EXPECT_EQ(read_file(bbs.path + "/KEPT.CTL"), set_file_bytes({}));
}

INSTANTIATE_TEST_SUITE_P(
    Editor, KeysAfterALoneEsc,
    testing::Values(LateKey{"YTwoSecondsAfter", nullptr, std::chrono::milliseconds(2000), "Y"},
                    LateKey{"ySoonAfterAShortWait", "20", std::chrono::milliseconds(100), "y"}),
    [](const testing::TestParamInfo<LateKey>& test) { return std::string(test.param.name); });

/// Types `pieces` into the new file screen's name field with a pause after
/// an Esc's wait between them, and returns the name the save dialog then
/// shows (the field's text, upper-cased).
std::string name_typed_with_pauses(const std::vector<std::string>& pieces) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  TerminalRun run(editor_with_short_wait(bbs.path));
  EXPECT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 17));
  run.press("N");
  EXPECT_TRUE(run.wait_for_text("------------", 4));
  send_parted(run, pieces);
  // One Enter, the last piece's, ends the field: the echo menu comes.
  if (!run.wait_for_text("(Q)uit to main menu", 10)) {
    ADD_FAILURE() << "the field did not end";
    return {};
  }
  run.press("Q");
  EXPECT_TRUE(run.wait_for_text("(D)on't save", 3));
  std::string row = run.row_text(1);
  run.press("D");
  quit_from_main_menu(run);
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

// In a field, Esc is ignored and the letters after it are typed.
TEST(KeysAfterALoneEscInAField, AreTyped) {
  EXPECT_EQ(name_typed_with_pauses({"abc\x1b", "def\r"}), "File name to use for save is ABCDEF");
}

// The rest of an arrow parted from its Esc is dropped in a field too, and
// the key after it is typed.
TEST(KeysAfterALoneEscInAField, TheRestOfAnArrowIsDropped) {
  EXPECT_EQ(name_typed_with_pauses({"ab\x1b", "[D", "c\x1b", "OA", "d\r"}),
            "File name to use for save is ABCD");
}

// Without ESCDELAY the wait is a second: a key parted by less, such as the
// 30 ms that broke keys before, arrives whole and acts as itself (PgDn
// pages the echo chooser).
TEST(SplitKeysDefaultWait, ArriveWholeWithinTheWait) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  std::vector<EchoLines> echoes;
  for (int area = 1; area <= 12; ++area) echoes.push_back({area, {"line"}});
  write_file(bbs.path + "/SETS.CTL", set_file_bytes(echoes));
  TerminalRun run(veltran_in(bbs.path));
  ASSERT_NO_FATAL_FAILURE(open_echo_menu(run, "E", "sets.ctl"));
  run.press("E");
  const std::string prompt = "or (Q)uit back to last menu.";
  ASSERT_TRUE(run.wait_for_text(prompt, 15));
  send_parted(run, {"\x1b", "[6~"}, std::chrono::milliseconds(30));
  ASSERT_TRUE(run.wait_for_text(prompt, 7));
  expect_row(run, 3, "(A) - Modems & BBSes  ");
  run.press("Q");
  ASSERT_TRUE(run.wait_for_text("(Q)uit to main menu", 10));
  ASSERT_NO_FATAL_FAILURE(leave_echo_menu(run, "D"));
}

}  // namespace
