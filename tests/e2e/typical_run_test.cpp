// The typical run of both programs, in a real terminal: a first run of the
// editor sets the BBS name and the config path, builds a new set with one
// echo whose area name comes from config.bbs, saves it and quits; the
// picker then writes echoorig.ctl from the saved set.

#include <gtest/gtest.h>

#include <ostream>

#include "tests/e2e/e2e_support.h"
#include "tests/support/files/temp_folder.h"

namespace {

// Plays one long session against each listed terminal type and height, in a single parameterized
// test. The editor's run waits for a known text at a known row before it answers a screen, then
// checks rows and colours there. What the screens led to is checked afterwards in the files left
// in a temporary folder. The picker starts only after the editor's block has closed, because its
// input is the set that the editor saved.
struct Terminal {
  const char* term;
  int rows;
  // GoogleTest finds this friend through the argument's type and prints, say, "linux 25 rows" for
  // a failed case instead of the struct's raw bytes.
  friend void PrintTo(const Terminal& t, std::ostream* os) {
    *os << t.term << " " << t.rows << " rows";
  }
};

class TypicalRun : public testing::TestWithParam<Terminal> {};

TEST_P(TypicalRun, BuildsASetThatThePickerUses) {
  // Declared before both runs, so the folder outlives them even when an ASSERT leaves the test
  // early.
  ScopedTempDir bbs;
  make_bbs(bbs.path);
  const Terminal t = GetParam();
  {
    TerminalRun run(veltran_in(bbs.path, t.term, t.rows));

    // First-run menu: only Enter BBS name and Quit.
    ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 11));
    expect_row(run, 2, std::string(29, ' ') + "VELTRAN " KEST_VERSION " (QBBS)");
    expect_colours(run, 2, 30, 19, 14, 0);
    expect_row(run, 9, std::string(31, ' ') + "(E)nter BBS name");
    // The 31 blanks put "(" at column 32, so the key E is cell 33 and ")nter BBS name" fills the
    // 14 cells from 34.
    expect_colours(run, 9, 32, 1, 11, 0);
    expect_colours(run, 9, 33, 1, 14, 0);
    expect_colours(run, 9, 34, 14, 11, 0);
    expect_row(run, 11, std::string(32, ' ') + "(Q)uit VELTRAN");
    // Row 13 is where the full menu offers (N)ew File later on; it must be blank until the name
    // and path are set.
    expect_row(run, 13, "");

    run.press("E");
    ASSERT_TRUE(run.wait_for_text(std::string(60, '-'), 9));
    expect_colours(run, 8, 1, 60, 14, 1);  // the input bar
    run.type("The Byte Barn");
    run.press("Enter");
    ASSERT_TRUE(run.wait_for_text("Is this ok? Press (Y)es, (N)o or (A)bort.", 3));
    expect_row(run, 1, "You entered - The Byte Barn");
    expect_colours(run, 1, 1, 14, 11, 0);
    // "You entered - " takes columns 1 to 14, so the 13 letters of the name start at 15.
    expect_colours(run, 1, 15, 13, 14, 1);
    run.press("Y");  // the config file name is still New: on to the path

    ASSERT_TRUE(run.wait_for_text(std::string(60, '-'), 7));
    run.type(".");
    run.press("Enter");
    ASSERT_TRUE(run.wait_for_text("Is this ok? Press (Y)es, (N)o or (A)bort.", 3));
    expect_row(run, 1, "You entered - . ");
    run.press("Y");

    // The full menu now.
    ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 17));
    expect_row(run, 13, std::string(34, ' ') + "(N)ew File");
    run.press("N");
    ASSERT_TRUE(run.wait_for_text("------------", 4));
    expect_colours(run, 1, 1, 80, 15, 1);
    // Typed in lower case on purpose: the save dialog and the file on disk must both show
    // SETS.CTL.
    run.type("sets.ctl");
    run.press("Enter");

    ASSERT_TRUE(run.wait_for_text("(Q)uit to main menu", 10));
    expect_row(run, 1, " Total echos -  0 ");
    run.press("A");
    ASSERT_TRUE(run.wait_for_text("Echo Area Number : ", 3));
    run.type("12");
    run.press("Enter");

    // The area name comes from record 12 of config.bbs.
    ASSERT_TRUE(run.wait_for_text("Is it ok to use the BBS name on this? Press (Y)es or (N)o.", 8));
    expect_row(run, 1, "Echo area # 12. Name of Area is Pascal Coding   .");
    expect_colours(run, 1, 1, 10, 14, 1);
    // "Echo area " ends at column 10, so "# 12" is 11 to 14; ". Name of Area is " runs to 32, and
    // the name, padded to 16 cells, starts at 33.
    expect_colours(run, 1, 11, 4, 15, 1);
    expect_colours(run, 1, 33, 16, 15, 1);
    expect_row(run, 3, "Now creating origin line #  1.");
    expect_colours(run, 3, 26, 4, 15, 0);
    expect_row(run, 5, "The Byte Barn");
    expect_row(run, 6, std::string(60, '-'));
    // Y puts the BBS name into the field, and the text typed next is appended to it.
    run.press("Y");
    run.type(" - where pointers point home");
    run.press("Enter");
    ASSERT_TRUE(run.wait_for_text("Is this ok? Press (Y)es or (N)o or (A)bort.", 8));
    expect_row(run, 5, "The Byte Barn - where pointers point home");
    run.press("Y");
    ASSERT_TRUE(run.wait_for_text("Any more to add to this echo? Press (Y) or (N)o.", 8));
    run.press("N");

    ASSERT_TRUE(run.wait_for_text("(Q)uit to main menu", 10));
    expect_row(run, 1, " Total echos -  1 ");
    run.press("Q");
    ASSERT_TRUE(run.wait_for_text("(D)on't save", 3));
    expect_row(run, 1, "File name to use for save is SETS.CTL");
    run.press("Y");
    ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 17));
    run.press("Q");

    ASSERT_TRUE(run.wait_for_exit());
    EXPECT_EQ(run.exit_code(), 0);
    expect_row(run, 1, "Thank you for using KEST");
    // Nothing of the menus may remain below the farewell, down to the last row of a 24 or 25 row
    // screen.
    for (int r = 2; r <= run.rows(); ++r) expect_row(run, r, "");
    EXPECT_TRUE(same_modes(run.modes(), run.initial_modes()))
        << describe_modes(run.modes()) << "\nwanted " << describe_modes(run.initial_modes());
  }
  const std::string line = "The Byte Barn - where pointers point home";
  // The path typed was only "."; the editor stores it with the file name added.
  EXPECT_EQ(read_file(bbs.path + "/KEST.CTL"), "The Byte Barn\r\n.\\config.bbs\r\n");
  EXPECT_EQ(read_file(bbs.path + "/SETS.CTL"), set_file_bytes({{12, {line}}}));

  TerminalRun picker(tolva_in(bbs.path, {"SETS.CTL"}, t.term));
  ASSERT_TRUE(picker.wait_for_exit());
  EXPECT_EQ(picker.exit_code(), 0);
  // The set holds one echo with one line, so the picker's choice is certain and the whole file can
  // be compared.
  EXPECT_EQ(read_file(bbs.path + "/echoorig.ctl"), " 12 " + origin_line(line) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Terminals, TypicalRun,
                         testing::Values(Terminal{"xterm-256color", 24},
                                         Terminal{"xterm-256color", 25}, Terminal{"linux", 25},
                                         Terminal{"screen", 24}),
                         [](const testing::TestParamInfo<Terminal>& test) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so the first case becomes xterm_256color_24_rows. The height
                           // keeps the two xterm cases apart, as names must be unique.
                           std::string name = test.param.term;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name + "_" + std::to_string(test.param.rows) + "_rows";
                         });

}  // namespace
