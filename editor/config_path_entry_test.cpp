// The config path entry: the config file name made from the typed path.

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

const std::string configured = settings("Kestrel", "C:\\BBS\\config.bbs");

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
  EXPECT_EQ(f.e.settings.config_file_name, c.config_file_name);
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
  EXPECT_EQ(f.e.settings.config_file_name, "C:\\BBS\\config.bbs");
  EXPECT_EQ(read_file("KEST.CTL"), configured);
  EXPECT_EQ(f.show(config_path_entry, "qbbs{Enter}x{Esc}"), std::nullopt);
}

TEST(ConfigPathEntry, SixtyFirstCharacterEndsTheInput) {
  EditorFixture f(configured);
  f.run("");
  std::string path(60, 'p');
  EXPECT_EQ(f.show(config_path_entry, path + "qY"), Next::main_menu);
  EXPECT_EQ(f.e.settings.config_file_name, path + "\\config.bbs");
}

}  // namespace
