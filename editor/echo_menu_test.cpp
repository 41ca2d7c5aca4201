// The echo menu, the save dialog, the file name dialog and saving.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "tests/support/screens/editor_fixture.h"

namespace {

using editor_test::echo_entry;
using editor_test::echo_table;
using editor_test::EditorFixture;
using editor_test::settings;

// The settings shared by the tests here, apart from the first run at the end, which starts from
// settings of its own.
const std::string configured = settings("Kestrel", "config.bbs");

/// A set of `count` echoes, areas 1 to count, one line each.
EchoTable set_of(int count) {
  std::vector<EchoEntry> entries;
  for (int i = 1; i <= count; ++i) entries.push_back(echo_entry(i, {"line"}));
  return echo_table(entries);
}

TEST(EchoMenu, Screen) {
  EditorFixture f(configured);
  f.open_set(set_of(2), "SETS.CTL");
  EXPECT_EQ(f.show(echo_menu, ""), std::nullopt);
  expect_screen(f.screen(), "echo_menu");
}

struct TitleCase {
  int count;
  // The title as drawn, with its outer blanks, but without the padding to the full row.
  std::string title;
  friend void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.count << " echoes"; }
};

class EchoMenuTitle : public ::testing::TestWithParam<TitleCase> {};

// The whole row is compared, not a trimmed text, so the blanks around the count matter. For 7 the
// title is 18 characters and 62 blanks follow it. The colour loop covers the blank cells too,
// since the bar spans all 80 columns.
TEST_P(EchoMenuTitle, ShowsTheCountWithABlankOnEachSide) {
  EditorFixture f(configured);
  f.open_set(set_of(GetParam().count), "SETS.CTL");
  f.show(echo_menu, "");
  EXPECT_EQ(f.row(1), GetParam().title + std::string(80 - GetParam().title.size(), ' '));
  for (int c = 0; c < 80; ++c) {
    EXPECT_EQ(f.screen().cells[0][c].fg, colour::yellow);
    EXPECT_EQ(f.screen().cells[0][c].bg, colour::blue);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EchoMenuTitle,
                         ::testing::Values(TitleCase{0, " Total echos -  0 "},
                                           TitleCase{7, " Total echos -  7 "},
                                           TitleCase{25, " Total echos -  25 "}));

struct EchoKeyCase {
  // Becomes the last part of the test's name, so it must be unique in its list and hold only
  // letters, digits and underscores.
  const char* name;
  int count;
  std::string script;
  std::optional<Next> next;  ///< nullopt: ignored
  friend void PrintTo(const EchoKeyCase& c, std::ostream* os) { *os << c.name; }
};

class EchoMenuKeys : public ::testing::TestWithParam<EchoKeyCase> {};

// Ignored keys leave the menu exactly as drawn.
TEST_P(EchoMenuKeys, ActOrAreIgnored) {
  const EchoKeyCase& c = GetParam();
  EditorFixture f(configured);
  f.open_set(set_of(c.count), "SETS.CTL");
  // Shown once without keys to get the menu as first drawn. The grid is copied because the next
  // call draws on the same screen.
  f.show(echo_menu, "");
  const Grid drawn = f.screen().cells;
  EXPECT_EQ(f.show(echo_menu, c.script), c.next);
  // Only an ignored script can be compared with the first drawing; the others have left the menu.
  if (!c.next) {
    EXPECT_EQ(f.screen().cells, drawn);
  }
}

// The limits are tried from both sides: adding works at 24 echoes and not at 25, editing at 1 and
// not at 0. In "aQ" the refused A must not end the wait, so that Q still reaches the save dialog.
INSTANTIATE_TEST_SUITE_P(
    Cases, EchoMenuKeys,
    ::testing::Values(EchoKeyCase{"add", 0, "a", Next::add_echo},
                      EchoKeyCase{"add_at_24", 24, "A", Next::add_echo},
                      EchoKeyCase{"add_at_25_ignored", 25, "A", std::nullopt},
                      EchoKeyCase{"edit", 1, "e", Next::echo_chooser},
                      EchoKeyCase{"edit_at_25", 25, "E", Next::echo_chooser},
                      EchoKeyCase{"edit_at_0_ignored", 0, "E", std::nullopt},
                      EchoKeyCase{"quit", 0, "q", Next::save_dialog},
                      EchoKeyCase{"quit_at_25_after_ignored_add", 25, "aQ", Next::save_dialog},
                      EchoKeyCase{"others_ignored", 3, "xYN{Enter}{Esc}{F1}{PgUp}{AltA}",
                                  std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(SaveDialog, Screen) {
  EditorFixture f(configured);
  f.open_set(set_of(1), "SETS.CTL");
  EXPECT_EQ(f.show(save_dialog, ""), std::nullopt);
  expect_screen(f.screen(), "save_dialog");
}

TEST(FileNameDialog, Screen) {
  EditorFixture f(configured);
  f.open_set(set_of(1), "SETS.CTL");
  // The fixture shows one screen per call, so the step returned by the save dialog is followed by
  // hand in the next line.
  EXPECT_EQ(f.show(save_dialog, "N"), Next::file_name_dialog);
  EXPECT_EQ(f.show(file_name_dialog, ""), std::nullopt);
  expect_screen(f.screen(), "file_name_dialog");
}

// One entry for area 12 with two origin lines: the number lines for 1, 12
// and 2 and the two lines at their full 60 characters, 139 bytes.
TEST(Saving, WritesTheSetAsTheFileFormatSays) {
  EditorFixture f(configured);
  // The second line starts with blanks, which must survive the save. Its trailing blanks cannot be
  // told from the padding to 60. The area name is given for the open set only and is not written
  // to the file.
  f.open_set(echo_table({echo_entry(12, {"Kestrel BBS * Home of the hawks", "  blanks kept  "})}),
             "SETS.CTL", {"Fidonet chat"});
  EXPECT_EQ(f.show(save_dialog, "y"), Next::main_menu);
  // Numbers are right-aligned in three columns. The size is three number lines of 3 + 2 bytes and
  // two text lines of 60 + 2, so 15 + 124 = 139.
  const std::string expected = "  1\r\n 12\r\n  2\r\n" +
                               fixed_text("Kestrel BBS * Home of the hawks", 60) + "\r\n" +
                               fixed_text("  blanks kept  ", 60) + "\r\n";
  EXPECT_EQ(expected.size(), 139u);
  EXPECT_EQ(read_file("SETS.CTL"), expected);
  EXPECT_EQ(f.text(1), "Saving the information, hold on...");
  // The message stands alone: the save clears the dialog's rows before it returns to the main
  // menu.
  for (int r = 2; r <= 23; ++r) EXPECT_EQ(f.text(r), "") << "row " << r;
}

TEST(Saving, EmptySetIsTheCountAlone) {
  EditorFixture f(configured);
  // N and the name start a new set, Q leaves the echo menu and Y saves. The run gives false
  // because the program is still waiting, now at the main menu.
  EXPECT_FALSE(f.run("Nempty.ctl{Enter}QY"));
  EXPECT_EQ(read_file("EMPTY.CTL"), "  0\r\n");
  expect_screen(f.screen(), "main_menu_full");
}

// Saving replaces the file of that name, found whatever its case, and what
// it writes opens again as the same set.
TEST(Saving, ReplacesTheFileAndReadsBackTheSame) {
  EditorFixture f(configured);
  // Two echoes with different line counts, so a count or line read from the wrong place would
  // shift what follows and show up in the comparison.
  const EchoTable set = echo_table({echo_entry(3, {"one", "two  "}), echo_entry(200, {"x"})});
  write_file("Sets.Ctl", "old contents");
  f.run("");
  f.open_set(set, "SETS.CTL");
  EXPECT_EQ(f.show(save_dialog, "Y"), Next::main_menu);
  // The new bytes must be under the old spelling, and no second file may appear under the upper
  // case name the set was opened with.
  EXPECT_EQ(read_file("Sets.Ctl"), origin_set_bytes(set));
  EXPECT_FALSE(file_exists("SETS.CTL"));
  // The name is typed in a third spelling and must still find the file. The sets are then compared
  // through the bytes they would be saved as.
  EXPECT_EQ(f.show(existing_file_screen, "sets.ctl{Enter}"), Next::echo_menu);
  EXPECT_EQ(origin_set_bytes(f.e.echoes.table), origin_set_bytes(set));
}

TEST(SaveDialog, DontSaveWritesNothing) {
  EditorFixture f(configured);
  write_file("SETS.CTL", "old contents");
  f.open_set(set_of(3), "SETS.CTL");
  // The keys before d are not answers of this dialog and must be passed over, Esc included.
  EXPECT_EQ(f.show(save_dialog, "xQ{Esc}d"), Next::main_menu);
  EXPECT_EQ(read_file("SETS.CTL"), "old contents");
  // The second half uses a name with no file yet: declining must not create one, just as it must
  // not touch an existing one.
  f.open_set(set_of(3), "NEW.CTL");
  EXPECT_EQ(f.show(save_dialog, "D"), Next::main_menu);
  EXPECT_FALSE(file_exists("NEW.CTL"));
}

struct DialogNameCase {
  const char* name;
  std::string script;
  std::optional<std::string> accepted;  ///< nullopt: refused
  // Looked at only when accepted is nullopt, and left empty otherwise.
  std::string title_after_refusal;
  friend void PrintTo(const DialogNameCase& c, std::ostream* os) { *os << c.name; }
};

class FileNameDialogNames : public ::testing::TestWithParam<DialogNameCase> {};

TEST_P(FileNameDialogNames, AreTrimmedUpperCasedOrRefused) {
  const DialogNameCase& c = GetParam();
  EditorFixture f(configured);
  f.open_set(set_of(1), "SETS.CTL");
  std::optional<Next> next = f.show(file_name_dialog, c.script);
  // An accepted name leads back to the save dialog and becomes the current file name. A refused
  // one keeps the dialog waiting, with the refused name in the title and the field emptied.
  if (c.accepted) {
    EXPECT_EQ(next, Next::save_dialog);
    EXPECT_EQ(f.e.current_file_name, *c.accepted);
  } else {
    EXPECT_EQ(next, std::nullopt);
    EXPECT_EQ(f.text(1), c.title_after_refusal);
    EXPECT_EQ(f.text(3), "File name -");  // an empty field again
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileNameDialogNames,
    ::testing::Values(DialogNameCase{"lower_case", "sets.txt{Enter}", "SETS.TXT", ""},
                      DialogNameCase{"leading_blank", " KEST.CTL{Enter}", " KEST.CTL", ""},
                      DialogNameCase{"trailing_blanks", "a.b   {Enter}", "A.B", ""},
                      DialogNameCase{"same_again", "sets.ctl{Enter}", "SETS.CTL", ""},
                      DialogNameCase{"settings", "kest.ctl{Enter}", std::nullopt,
                                     "File name to change is KEST.CTL"},
                      DialogNameCase{"settings_with_blanks", "KEST.CTL    {Enter}", std::nullopt,
                                     "File name to change is KEST.CTL"},
                      DialogNameCase{"settings_in_this_folder", ".\\kest.ctl{Enter}", std::nullopt,
                                     "File name to change is .\\KEST.CTL"},
                      DialogNameCase{"settings_forward_slash", "./kest.ctl{Enter}", std::nullopt,
                                     "File name to change is ./KEST.CTL"},
                      // The old name is gone once the dialog starts.
                      DialogNameCase{"empty", "{Enter}", std::nullopt, "File name to change is"},
                      DialogNameCase{"blanks", "  {Enter}", std::nullopt,
                                     "File name to change is"}),
    [](const auto& test) { return std::string(test.param.name); });

// N, a new name, and the save dialog shows it; Y writes under it.
TEST(FileNameDialog, NewNameIsShownAndUsed) {
  EditorFixture f(configured);
  // Q reaches the save dialog and N the name dialog, where kest.ctl is refused and other.ctl is
  // then typed into the emptied field. The run stops at the save dialog, still waiting.
  EXPECT_FALSE(f.run("Nsets.ctl{Enter}QNkest.ctl{Enter}other.ctl{Enter}"));
  EXPECT_EQ(f.text(1), "File name to use for save is OTHER.CTL");
  // The words before the name take 29 columns, 0 to 28, so this cell is the first letter of the
  // name, which has a colour of its own.
  EXPECT_EQ(f.screen().cells[0][29].fg, colour::bright_white);
  EXPECT_EQ(f.show(save_dialog, "Y"), Next::main_menu);
  EXPECT_TRUE(file_exists("OTHER.CTL"));
  EXPECT_FALSE(file_exists("SETS.CTL"));
}

struct FailedSaveCase {
  const char* name;
  // Typed into the name dialog as it stands, so it is in the form a user would enter, with
  // backslashes or a drive letter.
  std::string file_name;
  std::string rescue;  ///< the rescue copy of the open set, in the current folder
  friend void PrintTo(const FailedSaveCase& c, std::ostream* os) { *os << c.name; }
};

class FailedSave : public ::testing::TestWithParam<FailedSaveCase> {};

// A save that cannot be done ends through the error exit, with a status
// that says so, and leaves what was on disk as it was.
TEST_P(FailedSave, EndsThroughTheErrorExit) {
  EditorFixture f(configured);
  // The directory holds a file, so the test can see that a save aimed at DIR.CTL neither replaces
  // nor empties it.
  std::filesystem::create_directory("DIR.CTL");
  write_file("DIR.CTL/keep", "kept");
  // Here the run must give true, since the failed save ends the program. The set is new and has no
  // echoes, which is why the rescue copy below is the count 0 alone.
  ASSERT_TRUE(f.run("Nsets.ctl{Enter}QN" + GetParam().file_name + "{Enter}Y"));
  EXPECT_NE(f.status, 0);
  EXPECT_EQ(f.text(1), "That is not a legal file name!");
  EXPECT_EQ(f.text(2), "");
  EXPECT_EQ(f.text(3), "Aborting program!");
  EXPECT_EQ(read_file("DIR.CTL/keep"), "kept");
  // The set that could not be saved is kept, and both the cause and the
  // copy are told.
  EXPECT_EQ(read_file(GetParam().rescue), "  0\r\n");
  // The cause comes first and the place of the copy second. The full path is told, because the
  // name that was typed may point elsewhere.
  ASSERT_EQ(f.e.last_words.size(), 2u);
  EXPECT_EQ(f.e.last_words[1], "the open set was kept as " + f.dir.path + "/" + GetParam().rescue);
}

// The rescue name is the last part of the typed name in upper case with .rescue added. The folder
// and the drive are dropped, and the ? that cannot stay becomes _, so a?.ctl is kept as
// A_.CTL.rescue.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedSave,
    ::testing::Values(FailedSaveCase{"missing_directory", "nodir\\a.ctl", "A.CTL.rescue"},
                      FailedSaveCase{"wildcard", "a?.ctl", "A_.CTL.rescue"},
                      FailedSaveCase{"directory_in_its_place", "dir.ctl", "DIR.CTL.rescue"},
                      FailedSaveCase{"unmapped_drive", "q:a.ctl", "A.CTL.rescue"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace

namespace {

// The typical first run: both settings, a new set with one echo for area 12
// whose line begins with the BBS name, saved and quit.
TEST(TypicalRun, FirstRunUpToTheSave) {
  EditorFixture f(editor_test::first_run_settings);
  std::filesystem::create_directory("QBBS");
  // Folder and file are in mixed case while the script types qbbs, so the lookup has to ignore
  // case. The twelve names put "Fidonet chat" in the twelfth record, the one for area 12.
  write_file("QBBS/Config.Bbs",
             config_bbs({"Netmail", "Local", "Sysops", "Games", "Files", "Chat 6", "Chat 7",
                         "Chat 8", "Chat 9", "Chat 10", "Chat 11", "Fidonet chat"}));
  // The pieces follow the screens: the settings, the name of the new set, the echo with its line,
  // and then leaving. In the last piece q leaves the echo menu, y saves and q ends the program, so
  // the run must give true.
  ASSERT_TRUE(
      f.run("eKestrel BBS{Enter}yqbbs{Enter}y"
            "nsets.ctl{Enter}"
            "a12{Enter}y - Home of the hawks{Enter}yn"
            "qyq"));
  EXPECT_EQ(f.status, 0);
  EXPECT_EQ(read_file("KEST.CTL"), "Kestrel BBS\r\nqbbs\\config.bbs\r\n");
  // The script typed only the part from " - Home" on; the BBS name before it comes from the
  // settings entered earlier in the same run.
  const std::string expected =
      "  1\r\n 12\r\n  1\r\n" + fixed_text("Kestrel BBS - Home of the hawks", 60) + "\r\n";
  EXPECT_EQ(read_file("SETS.CTL"), expected);
  // The echo is in slot 1 although its area is 12: names are held by slot, and looked up by area
  // number.
  EXPECT_EQ(f.e.echoes.area_names[1], fixed_text("Fidonet chat", 16));
  EXPECT_EQ(f.text(1), "Thank you for using KEST");
}

}  // namespace
