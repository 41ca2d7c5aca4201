// The BBS name entry and the config path entry, and the first run through
// both.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "editor/test_fixture.h"

namespace {

using editor_test::echo_entry;
using editor_test::echo_table;
using editor_test::EditorFixture;
using editor_test::first_run_settings;
using editor_test::settings;

const std::string configured = settings("Kestrel", "C:\\BBS\\config.bbs");

// Each settings screen and its question, reached from the full menu.
struct ScreenCase {
  const char* dump;
  std::string script;
  friend void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.dump; }
};

class SettingsScreens : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(SettingsScreens, MatchTheirDumps) {
  EditorFixture f(configured);
  EXPECT_FALSE(f.run(GetParam().script));
  expect_screen(f.screen(), GetParam().dump);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsScreens,
    ::testing::Values(ScreenCase{"bbs_name_entry", "C"},
                      ScreenCase{"bbs_name_confirmation", "CThe Kestrel's Nest (BBS){Enter}"},
                      ScreenCase{"config_path_entry", "P"},
                      ScreenCase{"config_path_confirmation", "PC:\\QBBS{Enter}"}),
    [](const auto& test) { return std::string(test.param.dump); });

// The first run: E, a BBS name, Y leads straight on to the config path, whose
// Y writes both settings at once; the menu is then the full one.
TEST(FirstRun, SetsBothSettingsAndShowsTheFullMenu) {
  EditorFixture f;
  EXPECT_FALSE(f.run("eKestrel BBS{Enter}y"));
  EXPECT_EQ(read_file("KEST.CTL"), first_run_settings) << "nothing written before the path";
  EXPECT_EQ(f.text(4), "Type in the path (Don't use it all, it is only a guide).");

  EditorFixture g;
  EXPECT_FALSE(g.run("eKestrel BBS{Enter}yC:\\BBS{Enter}y"));
  EXPECT_EQ(read_file("KEST.CTL"), "Kestrel BBS\r\nC:\\BBS\\config.bbs\r\n");
  EXPECT_EQ(g.e.bbs_name, "Kestrel BBS");
  expect_screen(g.screen(), "main_menu_full");
}

// Aborting the config path on the first run keeps the new BBS name in memory
// only: the menu is full, but the file still holds the first-run form.
TEST(FirstRun, AbortedConfigPathLeavesTheFileAsItWas) {
  EditorFixture f;
  EXPECT_FALSE(f.run("EKestrel{Enter}YC:\\BBS{Enter}A"));
  EXPECT_EQ(f.e.bbs_name, "Kestrel");
  EXPECT_EQ(f.e.config_file_name, "New");
  EXPECT_EQ(read_file("KEST.CTL"), first_run_settings);
  expect_screen(f.screen(), "main_menu_full");
}

struct BbsNameCase {
  const char* name;
  std::string settings_before;
  std::string script;  ///< after C or E at the menu
  std::optional<Next> next;
  std::string kest_ctl_after;
  friend void PrintTo(const BbsNameCase& c, std::ostream* os) { *os << c.name; }
};

class BbsNameAnswers : public ::testing::TestWithParam<BbsNameCase> {};

TEST_P(BbsNameAnswers, ChangeTheSettingsAsConfirmed) {
  const BbsNameCase& c = GetParam();
  EditorFixture f(c.settings_before);
  f.run("");
  EXPECT_EQ(f.show(bbs_name_entry, c.script), c.next);
  EXPECT_EQ(read_file("KEST.CTL"), c.kest_ctl_after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BbsNameAnswers,
    ::testing::Values(BbsNameCase{"yes", configured, "Hawk's Roost{Enter}Y", Next::main_menu,
                                  settings("Hawk's Roost", "C:\\BBS\\config.bbs")},
                      BbsNameCase{"taken_as_typed", configured, " hawk  {Enter}y", Next::main_menu,
                                  settings(" hawk  ", "C:\\BBS\\config.bbs")},
                      BbsNameCase{"empty", configured, "{Enter}Y", Next::main_menu,
                                  settings("", "C:\\BBS\\config.bbs")},
                      BbsNameCase{"new_again", configured, "New{Enter}Y", Next::main_menu,
                                  settings("New", "C:\\BBS\\config.bbs")},
                      BbsNameCase{"sixty_first_lost", configured, std::string(60, 'b') + "cY",
                                  Next::main_menu,
                                  settings(std::string(60, 'b'), "C:\\BBS\\config.bbs")},
                      BbsNameCase{"abort", configured, "Hawk{Enter}A", Next::main_menu, configured},
                      BbsNameCase{"no_then_yes", configured, "Hawk{Enter}NOwl{Enter}Y",
                                  Next::main_menu, settings("Owl", "C:\\BBS\\config.bbs")},
                      BbsNameCase{"other_keys_ignored", configured, "Hawk{Enter}xQ{Enter}{F1}",
                                  std::nullopt, configured},
                      BbsNameCase{"first_run_goes_on", first_run_settings, "Hawk{Enter}Y",
                                  Next::config_path_entry, first_run_settings},
                      // "new" is not the first-run mark of the config file name.
                      BbsNameCase{"config_new_lower_case", settings("New", "new"), "Hawk{Enter}Y",
                                  Next::main_menu, settings("Hawk", "new")}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(BbsNameEntry, NoDrawsTheWholeScreenAgain) {
  EditorFixture f(configured);
  EXPECT_FALSE(f.run("CHawk{Enter}N"));
  expect_screen(f.screen(), "bbs_name_entry");
}

TEST(BbsNameEntry, ConfirmedNameChoosesTheMenu) {
  EditorFixture f(configured);
  EXPECT_FALSE(f.run("CNew{Enter}Y"));
  expect_screen(f.screen(), "main_menu_first_run");
  EditorFixture g;
  EXPECT_FALSE(g.run("E{Enter}Y{Enter}A"));
  EXPECT_EQ(g.e.bbs_name, "");
  expect_screen(g.screen(), "main_menu_full");
}

struct PathCase {
  const char* name;
  std::string typed;
  std::string config_file_name;
  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

class ConfigFileName : public ::testing::TestWithParam<PathCase> {};

TEST_P(ConfigFileName, IsThePathWithABackslashAndConfigBbs) {
  const PathCase& c = GetParam();
  EditorFixture f(configured);
  f.run("");
  EXPECT_EQ(f.show(config_path_entry, c.typed + "{Enter}Y"), Next::main_menu);
  EXPECT_EQ(f.e.config_file_name, c.config_file_name);
  EXPECT_EQ(read_file("KEST.CTL"), settings("Kestrel", c.config_file_name));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigFileName,
    ::testing::Values(PathCase{"directory", "C:\\BBS", "C:\\BBS\\config.bbs"},
                      PathCase{"directory_with_backslash", "C:\\BBS\\", "C:\\BBS\\config.bbs"},
                      PathCase{"drive", "C:", "C:\\config.bbs"},
                      PathCase{"empty", "", "\\config.bbs"},
                      PathCase{"trailing_blank_kept", "qbbs ", "qbbs \\config.bbs"},
                      PathCase{"relative", "qbbs", "qbbs\\config.bbs"},
                      // A path that ends in either separator gets none added:
                      // "/srv/bbs/" is how a Linux path is typed.
                      PathCase{"forward_slash", "qbbs/", "qbbs/config.bbs"},
                      PathCase{"linux_path", "/srv/bbs/", "/srv/bbs/config.bbs"},
                      PathCase{"root", "/", "/config.bbs"},
                      // Stored as typed; the run of separators reads as one.
                      PathCase{"doubled", "qbbs//", "qbbs//config.bbs"},
                      PathCase{"file_name_despite_advice", "C:\\BBS\\config.bbs",
                               "C:\\BBS\\config.bbs\\config.bbs"}),
    [](const auto& test) { return std::string(test.param.name); });

// A path typed the Linux way leads to the config.bbs there: the area names
// come from it, where a "\\" put after the "/" once made the lookup fail.
TEST(ConfigPathEntry, ALinuxPathFindsItsConfigBbs) {
  EditorFixture f(configured);
  std::filesystem::create_directory("qbbs");
  write_file("qbbs/config.bbs", config_bbs({"Chat", "Sysops"}));
  f.origin_set_file("SETS.CTL", echo_table({echo_entry(2, {"line"})}));
  f.run("");
  for (std::string path : {f.dir.path + "/qbbs/", f.dir.path + "//qbbs//", std::string("qbbs/")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(f.show(config_path_entry, path + "{Enter}Y"), Next::main_menu);
    EXPECT_EQ(f.show(existing_file_screen, "sets.ctl{Enter}"), Next::echo_menu);
    EXPECT_EQ(f.e.echoes.area_names[1], fixed_text("Sysops", area_name_length));
  }
}

TEST(ConfigPathEntry, NoAndAbort) {
  EditorFixture f(configured);
  EXPECT_FALSE(f.run("Pqbbs{Enter}N"));
  expect_screen(f.screen(), "config_path_entry");
  EXPECT_EQ(f.show(config_path_entry, "qbbs{Enter}A"), Next::main_menu);
  EXPECT_EQ(f.e.config_file_name, "C:\\BBS\\config.bbs");
  EXPECT_EQ(read_file("KEST.CTL"), configured);
  EXPECT_EQ(f.show(config_path_entry, "qbbs{Enter}x{Esc}"), std::nullopt);
}

TEST(ConfigPathEntry, SixtyFirstCharacterEndsTheInput) {
  EditorFixture f(configured);
  f.run("");
  std::string path(60, 'p');
  EXPECT_EQ(f.show(config_path_entry, path + "qY"), Next::main_menu);
  EXPECT_EQ(f.e.config_file_name, path + "\\config.bbs");
}

// A settings write that cannot replace the file ends through the error exit.
TEST(SettingsWrite, FailureEndsThroughTheErrorExit) {
  EditorFixture f(configured);
  f.run("");
  // A directory in the file's place cannot be replaced by a file.
  std::filesystem::remove("KEST.CTL");
  std::filesystem::create_directory("KEST.CTL");
  int status = 0;
  try {
    f.show(bbs_name_entry, "Hawk{Enter}Y");
    ADD_FAILURE() << "the settings write did not fail";
  } catch (const Failure& failure) {
    status = error_exit(f.e, failure, /*set_open=*/false);
  }
  EXPECT_NE(status, 0);
  EXPECT_EQ(f.text(1), "That is not a legal file name!");
  EXPECT_EQ(f.text(3), "Aborting program!");
}

}  // namespace
