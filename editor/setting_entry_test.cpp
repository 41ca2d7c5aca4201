// Taking a setting: both settings screens and their questions, and the first
// run through both.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/screens/editor_fixture.h"

namespace {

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
  EXPECT_EQ(g.e.settings.bbs_name, "Kestrel BBS");
  expect_screen(g.screen(), "main_menu_full");
}

// Aborting the config path on the first run keeps the new BBS name in memory
// only: the menu is full, but the file still holds the first-run form.
TEST(FirstRun, AbortedConfigPathLeavesTheFileAsItWas) {
  EditorFixture f;
  EXPECT_FALSE(f.run("EKestrel{Enter}YC:\\BBS{Enter}A"));
  EXPECT_EQ(f.e.settings.bbs_name, "Kestrel");
  EXPECT_EQ(f.e.settings.config_file_name, "New");
  EXPECT_EQ(read_file("KEST.CTL"), first_run_settings);
  expect_screen(f.screen(), "main_menu_full");
}

}  // namespace
