// The BBS name entry: what each answer does to the settings, and a settings
// write that fails.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "tests/support/screens/editor_fixture.h"

namespace {

using editor_test::EditorFixture;
using editor_test::first_run_settings;
using editor_test::settings;

// A settings file whose config name is not "New", so a confirmed BBS name is written at once
// instead of leading on to the config path entry.
const std::string configured = settings("Kestrel", "C:\\BBS\\config.bbs");

struct BbsNameCase {
  const char* name;
  std::string settings_before;
  std::string script;  ///< after C or E at the menu
  // Empty when the script runs out while the entry still waits for a key, as in
  // other_keys_ignored.
  std::optional<Next> next;
  // The whole file, byte for byte. In first_run_goes_on it equals the settings before, because the
  // entry moves on to the config path without writing.
  std::string kest_ctl_after;
  // GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure
  // instead of its raw bytes.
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

// In sixty_first_lost the 60 b's fill the field, so the c ends the input without Enter and is
// dropped; the Y then answers the confirmation. In new_again "New" is stored like any other name,
// since the entry compares only the config file name with it.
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

// The BBS name alone makes the difference here: "New" brings up the first-run menu although a
// config path is set, while an empty name counts as a real one and gives the full menu.
TEST(BbsNameEntry, ConfirmedNameChoosesTheMenu) {
  EditorFixture f(configured);
  EXPECT_FALSE(f.run("CNew{Enter}Y"));
  expect_screen(f.screen(), "main_menu_first_run");
  EditorFixture g;
  EXPECT_FALSE(g.run("E{Enter}Y{Enter}A"));
  EXPECT_EQ(g.e.settings.bbs_name, "");
  expect_screen(g.screen(), "main_menu_full");
}

// A settings write that cannot replace the file ends through the error exit.
TEST(SettingsWrite, FailureEndsThroughTheErrorExit) {
  EditorFixture f(configured);
  f.run("");
  // A directory in the file's place cannot be replaced by a file.
  std::filesystem::remove("KEST.CTL");
  // The file has to be removed first, as a directory cannot be created under a name that a file
  // still holds.
  std::filesystem::create_directory("KEST.CTL");
  int status = 0;
  try {
    // The config name is not "New", so Y leads straight to the settings write, which throws.
    f.show(bbs_name_entry, "Hawk{Enter}Y");
    ADD_FAILURE() << "the settings write did not fail";
  } catch (const Failure& failure) {
    // Puts the messages checked below on the screen and returns the exit status; no origin set was
    // opened in this test.
    status = error_exit(f.e, failure, /*set_open=*/false);
  }
  EXPECT_NE(status, 0);
  EXPECT_EQ(f.text(1), "That is not a legal file name!");
  EXPECT_EQ(f.text(3), "Aborting program!");
}

}  // namespace
