// The main menu in its two variants, and the new file screen.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/screens/editor_fixture.h"

namespace {

using editor_test::echo_entry;
using editor_test::echo_table;
using editor_test::EditorFixture;
using editor_test::settings;

// The main menu's two variants and the new file screen.
struct ScreenCase {
  // Names the expected screen for expect_screen and, through the generator below, the test itself.
  const char* dump;
  // The settings the fixture is built with; their BBS name decides which form of the menu is
  // drawn.
  std::string kest_ctl;
  std::string script;
  // GoogleTest finds this by its name and prints the case with it, so a failure shows the dump's
  // name instead of the raw bytes of the struct.
  friend void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.dump; }
};

class MainMenuScreens : public ::testing::TestWithParam<ScreenCase> {};

// None of these scripts quits the editor, so run is expected to give false, and the screen
// compared is the one left waiting for a key.
TEST_P(MainMenuScreens, MatchTheirDumps) {
  EditorFixture f(GetParam().kest_ctl);
  EXPECT_FALSE(f.run(GetParam().script));
  expect_screen(f.screen(), GetParam().dump);
}

// An empty script stops at the main menu; "N" goes one screen further, to the new file screen with
// its field still empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainMenuScreens,
    ::testing::Values(ScreenCase{"main_menu_first_run", editor_test::first_run_settings, ""},
                      ScreenCase{"main_menu_full", settings("Kestrel", "config.bbs"), ""},
                      ScreenCase{"new_file_screen", settings("Kestrel", "config.bbs"), "N"}),
    [](const auto& test) { return std::string(test.param.dump); });

// One script typed at the main menu, and the screen it should lead to.
struct MenuKeyCase {
  const char* name;
  std::string bbs_name;
  std::string script;
  std::optional<Next> next;  ///< nullopt: the key was ignored
  friend void PrintTo(const MenuKeyCase& c, std::ostream* os) { *os << c.name; }
};

class MainMenuKeys : public ::testing::TestWithParam<MenuKeyCase> {};

// An ignored key draws nothing: the screen stays exactly as it was.
TEST_P(MainMenuKeys, ActOrAreIgnored) {
  // The menu is shown twice: first with no keys, to record how it looks untouched, then with the
  // script. Calling main_menu directly gives its Next value without running the screen it leads
  // to.
  const MenuKeyCase& c = GetParam();
  EditorFixture f;
  f.e.settings.bbs_name = c.bbs_name;
  f.show(main_menu, "");
  const Grid drawn = f.screen().cells;
  std::optional<Next> next = f.show(main_menu, c.script);
  EXPECT_EQ(next, c.next);
  // Cells are compared only when no key was accepted; otherwise the returned Next is the whole
  // result.
  if (!c.next) {
    EXPECT_EQ(f.screen().cells, drawn);
  }
}

// A BBS name that selects the full form, as every name but exactly "New" does.
const std::string full = "Kestrel";

// In a script of several keys, those before the last must be ignored for the expected result to
// come out: in "NCPe" the first-run form passes over N, C and P, and only the e returns
// bbs_name_entry. Lower-case letters must act like capitals.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainMenuKeys,
    ::testing::Values(
        MenuKeyCase{"first_run_E", "New", "E", Next::bbs_name_entry},
        MenuKeyCase{"first_run_e", "New", "e", Next::bbs_name_entry},
        MenuKeyCase{"first_run_Q", "New", "Q", Next::farewell},
        MenuKeyCase{"first_run_q", "New", "q", Next::farewell},
        MenuKeyCase{"first_run_C", "New", "C", std::nullopt},
        MenuKeyCase{"first_run_N", "New", "N", std::nullopt},
        MenuKeyCase{"first_run_P", "New", "P", std::nullopt},
        MenuKeyCase{"first_run_others", "New", "xY1{Enter}{Esc}{F1}{Up}{PgDn}{AltE}", std::nullopt},
        MenuKeyCase{"first_run_ignored_then_E", "New", "NCPe", Next::bbs_name_entry},
        MenuKeyCase{"full_C", full, "C", Next::bbs_name_entry},
        MenuKeyCase{"full_P", full, "p", Next::config_path_entry},
        MenuKeyCase{"full_N", full, "n", Next::new_file_screen},
        MenuKeyCase{"full_E", full, "E", Next::existing_file_screen},
        MenuKeyCase{"full_Q", full, "Q", Next::farewell},
        MenuKeyCase{"full_others", full, "xA{Enter}{Esc}{F10}{Down}{AltN}", std::nullopt},
        // "New" alone is the first-run form; anything else is a BBS name.
        MenuKeyCase{"lower_new_is_full", "new", "C", Next::bbs_name_entry},
        MenuKeyCase{"new_blank_is_full", "New ", "N", Next::new_file_screen},
        MenuKeyCase{"empty_name_is_full", "", "P", Next::config_path_entry},
        MenuKeyCase{"NEW_is_full", "NEW", "E", Next::existing_file_screen}),
    [](const auto& test) { return std::string(test.param.name); });

// The variant follows the BBS name in memory each time the menu is drawn.
TEST(MainMenu, VariantIsChosenAfreshEachTime) {
  // One editor goes from "New" to "Kestrel" and back. Row 13 is checked because only the full form
  // writes there.
  EditorFixture f;
  f.e.settings.bbs_name = "New";
  f.show(main_menu, "");
  EXPECT_EQ(f.text(13), "");
  f.e.settings.bbs_name = "Kestrel";
  f.show(main_menu, "");
  // The 34 blanks put the ten characters of the item in columns 35 to 44.
  EXPECT_EQ(f.text(13), std::string(34, ' ') + "(N)ew File");
  f.e.settings.bbs_name = "New";
  f.show(main_menu, "");
  // Going back matters as much as going forward: a menu drawn without clearing would still show
  // "(N)ew File" here.
  EXPECT_EQ(f.text(13), "");
}

// One script typed at the new file screen, and the file name it should leave.
struct NameCase {
  const char* name;
  std::string script;
  // When set, the exact value expected in current_file_name, after trimming and upper-casing.
  std::optional<std::string> accepted;  ///< nullopt: refused, the screen starts again
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
};

class NewFileNames : public ::testing::TestWithParam<NameCase> {};

// An accepted name returns echo_menu. A refused one keeps the screen in its loop, so show runs out
// of keys and gives nullopt.
TEST_P(NewFileNames, AreTrimmedUpperCasedOrRefused) {
  const NameCase& c = GetParam();
  EditorFixture f(settings("Kestrel", "config.bbs"));
  f.run("");
  std::optional<Next> next = f.show(new_file_screen, c.script);
  if (c.accepted) {
    EXPECT_EQ(next, Next::echo_menu);
    EXPECT_EQ(f.e.current_file_name, *c.accepted);
  } else {
    EXPECT_EQ(next, std::nullopt);
    // Drawn again from the start: an empty field waits.
    expect_screen(f.screen(), "new_file_screen");
  }
}

// The field holds 12 characters, and "abcdefghijklm" is accepted without an Enter as the letters A
// to L, the m lost. In "sets.cx{Bs}tl" the backspace takes the x away, which leaves "sets.c" for
// the "tl" to complete. Only trailing blanks are cut, so " kest.ctl" stays a different name from
// the settings file and is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewFileNames,
    ::testing::Values(NameCase{"plain", "SETS.CTL{Enter}", "SETS.CTL"},
                      NameCase{"lower_case", "new.org{Enter}", "NEW.ORG"},
                      NameCase{"trailing_blanks", "sets  {Enter}", "SETS"},
                      NameCase{"leading_blank_kept", " sets{Enter}", " SETS"},
                      NameCase{"settings_with_leading_blank", " kest.ctl{Enter}", " KEST.CTL"},
                      NameCase{"thirteenth_character_lost", "abcdefghijklm", "ABCDEFGHIJKL"},
                      NameCase{"corrected", "sets.cx{Bs}tl{Enter}", "SETS.CTL"},
                      NameCase{"path", "sub\\a.ctl{Enter}", "SUB\\A.CTL"},
                      NameCase{"settings", "KEST.CTL{Enter}", std::nullopt},
                      NameCase{"settings_lower", "kest.ctl{Enter}", std::nullopt},
                      NameCase{"settings_mixed", "KeSt.CtL{Enter}", std::nullopt},
                      NameCase{"settings_trailing_blanks", "kest.ctl    {Enter}", std::nullopt},
                      // Every name that leads to the settings file is its name.
                      NameCase{"settings_in_this_folder", ".\\kest.ctl{Enter}", std::nullopt},
                      NameCase{"settings_forward_slash", "./KEST.CTL{Enter}", std::nullopt},
                      NameCase{"settings_two_separators", ".\\\\kest.ctl{Enter}", std::nullopt},
                      NameCase{"empty", "{Enter}", std::nullopt},
                      NameCase{"blanks_only", "   {Enter}", std::nullopt},
                      NameCase{"refused_then_again", "kest.ctl{Enter}{Enter}", std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

// Three rounds of the screen's loop: the settings file is refused, then the empty name, and the
// third name is accepted. The name kept must be the last one typed.
TEST(NewFileScreen, RefusedNameThenAcceptedOne) {
  EditorFixture f(settings("Kestrel", "config.bbs"));
  EXPECT_EQ(f.show(new_file_screen, "kest.ctl{Enter}{Enter}sets.ctl{Enter}"), Next::echo_menu);
  EXPECT_EQ(f.e.current_file_name, "SETS.CTL");
}

// Naming an existing file neither reads nor touches it; the set starts empty
// and the tables are cleared of whatever was open before.
TEST(NewFileScreen, StartsAnEmptySetWithoutOpeningAnything) {
  // The set on disk has area 3 with one line, and the open set has area 12 with two lines and the
  // name "Chat". Both differ from an empty set, so a file that was read or a table that was not
  // cleared would show.
  EditorFixture f(settings("Kestrel", "config.bbs"));
  const std::string existing = origin_set_bytes(echo_table({echo_entry(3, {"line"})}));
  write_file("SETS.CTL", existing);
  f.open_set(echo_table({echo_entry(12, {"one", "two"})}), "OLD.CTL", {"Chat"});
  EXPECT_EQ(f.show(new_file_screen, "sets.ctl{Enter}"), Next::echo_menu);
  EXPECT_EQ(f.e.echoes.table.echo_count, 0);
  EXPECT_EQ(f.e.echoes.table.slots[1].area_number, 0);
  // Cleared text is blank at full width, not empty: 60 blanks for an origin line and 16 for an
  // area name.
  EXPECT_EQ(f.e.echoes.table.slots[1].origin_lines[1], std::string(60, ' '));
  EXPECT_EQ(f.e.echoes.area_names[1], std::string(16, ' '));
  EXPECT_EQ(read_file("SETS.CTL"), existing);
  // Looking up area names as the screens do creates a missing config.bbs, so its absence shows
  // that no lookup took place.
  EXPECT_FALSE(file_exists("config.bbs"));
}

// The whole way from the menu to the echo menu and back without saving.
TEST(NewFileScreen, LeadsToTheEchoMenuAndBack) {
  // N opens the new file screen, the name leads to the echo menu, and Q then D leave it for the
  // main menu.
  EditorFixture f(settings("Kestrel", "config.bbs"));
  EXPECT_FALSE(f.run("Nsets.ctl{Enter}QD"));
  // Only the full form has its quit line on row 17; the first-run form has it on row 11.
  EXPECT_EQ(f.text(17), std::string(32, ' ') + "(Q)uit VELTRAN");
  EXPECT_FALSE(file_exists("SETS.CTL"));
}

}  // namespace
