// The batch commands: the round trip of every set the editor saves through
// --export and --import, the export's area names, and each refusal of the
// import with its line.

#include "editor/batch_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>

#include "tests/support/screens/editor_fixture.h"

namespace {

using editor_test::echo_entry;
using editor_test::echo_table;
using editor_test::settings;

struct Result {
  int status;
  std::string out, err;
};

Result do_export(std::string_view name) {
  std::ostringstream out, err;
  int status = export_set(name, out, err);
  return {status, out.str(), err.str()};
}

Result do_import(std::string_view name, const std::string& text) {
  std::istringstream in(text);
  std::ostringstream err;
  int status = import_set(name, in, err);
  return {status, "", err.str()};
}

/// The bytes 1 to 255 that a set can hold (LF and CR end a line, Ctrl-Z the
/// data), in lines of 60.
std::vector<std::string> every_storable_byte() {
  std::string bytes;
  for (int b = 1; b < 256; ++b) {
    if (b != '\n' && b != '\r' && b != 0x1A) bytes += static_cast<char>(b);
  }
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < bytes.size(); i += 60) lines.push_back(bytes.substr(i, 60));
  return lines;
}

EchoTable full_set() {
  std::vector<EchoEntry> echoes;
  for (int area = 1; area <= 25; ++area) {
    std::vector<std::string> lines;
    for (int n = 1; n <= 35; ++n)
      lines.push_back(std::string(60 - 2, 'a' + (n % 26)) + std::to_string(area % 10) + "X");
    echoes.push_back(echo_entry(area, lines));
  }
  return echo_table(echoes);
}

struct RoundTrip {
  const char* name;
  EchoTable table;
  friend void PrintTo(const RoundTrip& r, std::ostream* os) { *os << r.name; }
};

std::vector<RoundTrip> round_trips() {
  EchoEntry no_lines = echo_entry(9, {});
  return {
      {"Empty", echo_table({})},
      {"EveryStorableByte", echo_table({echo_entry(12, every_storable_byte())})},
      {"LeadingAndTrailingBlanks",
       echo_table({echo_entry(3, {"   three blanks in front", "  both  ", std::string(60, ' '),
                                  " " + std::string(59, 'x'), std::string(59, 'x') + " "})})},
      {"Parentheses", echo_table({echo_entry(5, {"(A) - (2:280/464)", "((", ")"})})},
      {"BlankLinesOnly", echo_table({echo_entry(1, {"", "", ""})})},
      {"TabsAndHashes",
       echo_table({echo_entry(8, {"\ttab\tin it", "# not a comment", "#", "12\tx"})})},
      {"DuplicateAreasApart",
       echo_table({echo_entry(12, {"a"}), echo_entry(7, {"b"}), echo_entry(12, {"c", "d"})})},
      {"DuplicateAreasTogether",
       echo_table({echo_entry(12, {"a", "b"}), echo_entry(12, {"c"}), echo_entry(12, {"d"})})},
      {"EchoesWithoutLines",
       echo_table({no_lines, echo_entry(9, {"x"}), no_lines, no_lines, echo_entry(4, {})})},
      {"AreaNumbersTheEditorHolds",
       echo_table({echo_entry(-32768, {"low"}), echo_entry(0, {"zero"}), echo_entry(-5, {"minus"}),
                   echo_entry(32767, {"high"})})},
      {"Full", full_set()},
  };
}

class SetTextRoundTrip : public testing::TestWithParam<RoundTrip> {};

// `veltran --export X | veltran --import Y` leaves Y byte for byte X.
TEST_P(SetTextRoundTrip, ImportOfTheExportIsTheSameFile) {
  ScopedTempDir dir;
  const std::string saved = origin_set_bytes(GetParam().table);
  write_file("X.SET", saved);
  Result exported = do_export("x.set");
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.err, "");
  Result imported = do_import("y.set", exported.out);
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.err, "");
  EXPECT_EQ(read_file("Y.SET"), saved);
}

INSTANTIATE_TEST_SUITE_P(Sets, SetTextRoundTrip, testing::ValuesIn(round_trips()),
                         [](const testing::TestParamInfo<RoundTrip>& test) {
                           return std::string(test.param.name);
                         });

TEST(SetTextExport, AreaNamesComeFromTheConfigThatKestCtlNames) {
  ScopedTempDir dir;
  write_file("SETS.CTL",
             origin_set_bytes(echo_table(
                 {echo_entry(2, {"two"}), echo_entry(9, {"nine"}), echo_entry(1, {"one"})})));
  write_file("KEST.CTL", settings("The Byte Barn", ".\\config.bbs"));
  write_file("config.bbs", config_bbs({"Fido Net Chat", "Local sysops"}));
  Result r = do_export("sets.ctl");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "# origin set SETS.CTL\n"
            "# area 2: Local sysops\n"
            "2\ttwo\n"
            "9\tnine\n"  // config.bbs has no area 9
            "# area 1: Fido Net Chat\n"
            "1\tone\n");
}

// Without a KEST.CTL, a config.bbs or a usable config name the export has
// no name comments, fails in nothing and creates no file.
TEST(SetTextExport, NoNamesWithoutTheirFiles) {
  const std::string bare = "# origin set SETS.CTL\n2\ttwo\n";
  struct Case {
    const char* what;
    std::optional<std::string> kest_ctl;
  };
  const Case cases[] = {
      {"no KEST.CTL", std::nullopt},
      {"first-run KEST.CTL", settings("New", "New")},
      {"KEST.CTL of one line", std::string("The Byte Barn\r\n")},
      {"no config.bbs", settings("The Byte Barn", "config.bbs")},
      {"missing folder", settings("The Byte Barn", "NOWHERE\\config.bbs")},
      {"unmapped drive", settings("The Byte Barn", "Q:\\QBBS\\config.bbs")},
      {"a folder as config.bbs", settings("The Byte Barn", "FOLDER")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    write_file("SETS.CTL", origin_set_bytes(echo_table({echo_entry(2, {"two"})})));
    std::filesystem::create_directory("FOLDER");
    if (c.kest_ctl) write_file("KEST.CTL", *c.kest_ctl);
    Result r = do_export("SETS.CTL");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, bare);
    EXPECT_EQ(r.err, "");
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
      files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected = {"FOLDER", "SETS.CTL"};
    if (c.kest_ctl) expected.insert(expected.begin() + 1, "KEST.CTL");
    EXPECT_EQ(files, expected);
  }
}

TEST(SetTextExport, Failures) {
  ScopedTempDir dir;
  write_file("SHORT.SET", "  1\r\n 12\r\n  2\r\nonly one\r\n");
  write_file("BIG.SET", " 26\r\n");
  struct Case {
    const char* name;
    int status;
  };
  const Case cases[] = {
      {"MISSING.SET", 66}, {"SHORT.SET", 65},  {"BIG.SET", 65}, {"NO\\WHERE.SET", 64},
      {"kest.ctl", 64},    {"KEST.CTL  ", 64}, {"", 64},        {"   ", 64},
      {"A*.SET", 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = do_export(c.name);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("veltran: ")) << r.err;
  }
}

TEST(SetTextImport, CommentsLineEndsAndBlanks) {
  ScopedTempDir dir;
  const std::string text =
      "\xEF\xBB\xBF# a byte order mark and a comment\r\n"
      "\n"
      "   \n"
      "12\tfirst  \r\n"
      "# comments do not end an echo\n"
      "12\t  second\n"
      "7\t" +
      std::string(60, 'x') + "      \n" +  // blanks past 60 are dropped with the rest
      "007\tleading zeros\n"
      "12";  // the last line needs no line end
  ASSERT_EQ(do_import("S.SET", text).status, 0);
  EXPECT_EQ(read_file("S.SET"),
            origin_set_bytes(echo_table({echo_entry(12, {"first", "  second"}),
                                         echo_entry(7, {std::string(60, 'x'), "leading zeros"}),
                                         echo_entry(12, {})})));
}

TEST(SetTextImport, AFileOfQuotes) {
  // sed 's/^/12\t/' quotes.txt | veltran --import QUOTES.SET
  ScopedTempDir dir;
  std::string quotes = "Café au lait ░ on the house\n\nA → B is no way to store a line\n";
  std::istringstream lines(quotes);
  std::string text;
  for (std::string q; std::getline(lines, q);) text += "12\t" + q + "\n";
  Result r = do_import("quotes.set", text);
  // The arrow is the glyph of Ctrl-Z: that quote has to go.
  EXPECT_EQ(r.status, 65);
  EXPECT_EQ(r.err,
            "-:3: \"→\" (U+2192) would be stored as Ctrl-Z, which an origin set cannot hold\n");
  text = "12\tCafé au lait ░ on the house\n12\t\n12\tA -> B\n";
  ASSERT_EQ(do_import("quotes.set", text).status, 0);
  EXPECT_EQ(read_file("QUOTES.SET"),
            origin_set_bytes(
                echo_table({echo_entry(12, {"Caf\x82 au lait \xb0 on the house", "", "A -> B"})})));
}

TEST(SetTextImport, EachRefusalWithItsLineLeavesTheSetWhole) {
  std::string many_lines, many_echoes;
  for (int i = 1; i <= 36; ++i) many_lines += "5\tline " + std::to_string(i) + "\n";
  for (int i = 1; i <= 26; ++i) many_echoes += std::to_string(i) + "\tx\n";
  struct Case {
    std::string text;
    std::string err;
  };
  const Case cases[] = {
      {"# ok\n12 no tab\n", "-:2: no TAB directly after the area number 12\n"},
      {"12 \tblank before the tab\n", "-:1: no TAB directly after the area number 12\n"},
      {"12\tok\n    12\tindented\n", "-:2: \"    12\" is not an area number\n"},
      {"abc\tx\n", "-:1: \"abc\" is not an area number\n"},
      {"\tx\n", "-:1: \"\" is not an area number\n"},
      {"-\tx\n", "-:1: \"-\" is not an area number\n"},
      {"+5\tx\n", "-:1: \"+5\" is not an area number\n"},
      {"12.5\tx\n", "-:1: \"12.5\" is not a whole number\n"},
      {"1e3\tx\n", "-:1: \"1e3\" is not a whole number\n"},
      {"12x\n", "-:1: \"12x\" is not a whole number\n"},
      {"32768\tx\n", "-:1: 32768 is beyond the area numbers the editor holds (-32768 to 32767)\n"},
      {"-32769\tx\n",
       "-:1: -32769 is beyond the area numbers the editor holds (-32768 to 32767)\n"},
      {"99999999999999999999\tx\n",
       "-:1: 99999999999999999999 is beyond the area numbers the editor holds (-32768 to "
       "32767)\n"},
      {"1\tok\n1\t" + std::string(61, 'x') + "\n",
       "-:2: 61 characters, more than the 60 an origin line holds\n"},
      {"1\t" + std::string(59, 'x') + "é░\n",
       "-:1: 61 characters, more than the 60 an origin line holds\n"},
      {"1\t" + std::string(100000, 'x') + "\n",
       "-:1: over 1000 characters, more than the 60 an origin line holds\n"},
      {"1\t5 €\n", "-:1: \"€\" (U+20AC) is not in the PC character set (code page 437)\n"},
      {"1\tã\n", "-:1: \"ã\" (U+00E3) is not in the PC character set (code page 437)\n"},
      {"1\ta\tb\n", "-:1: U+0009 is not in the PC character set (code page 437)\n"},
      {"1\ta\rb\n", "-:1: U+000D is not in the PC character set (code page 437)\n"},
      {std::string("1\ta\0b\n", 6), "-:1: U+0000 is not in the PC character set (code page 437)\n"},
      {"1\t\x1b[2J\n", "-:1: U+001B is not in the PC character set (code page 437)\n"},
      {"1\t◙\n", "-:1: \"◙\" (U+25D9) would be stored as LF, which an origin set cannot hold\n"},
      {"1\t♪\n", "-:1: \"♪\" (U+266A) would be stored as CR, which an origin set cannot hold\n"},
      {"1\t→\n",
       "-:1: \"→\" (U+2192) would be stored as Ctrl-Z, which an origin set cannot hold\n"},
      {"1\tcaf\xe9\n", "-:1: not UTF-8 text\n"},
      {"1\tcut \xe2\x96\n", "-:1: not UTF-8 text\n"},
      {many_lines, "-:36: a 36th origin line for area 5; an echo holds at most 35\n"},
      {many_echoes, "-:26: a 26th echo; a set holds at most 25\n"},
      {many_echoes.substr(0, many_echoes.rfind("26")) + "26\n",
       "-:26: a 26th echo; a set holds at most 25\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    ScopedTempDir dir;
    const std::string old_set = origin_set_bytes(echo_table({echo_entry(3, {"old line"})}));
    write_file("SETS.CTL", old_set);
    Result r = do_import("sets.ctl", c.text);
    EXPECT_EQ(r.status, 65);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(read_file("SETS.CTL"), old_set);
    r = do_import("NEW.SET", c.text);
    EXPECT_EQ(r.status, 65);
    EXPECT_FALSE(file_exists("NEW.SET"));
  }
}

TEST(SetTextImport, TheSettingsFileAndEmptyNamesAreRefused) {
  ScopedTempDir dir;
  write_file("KEST.CTL", settings("New", "New"));
  // Every name that leads to the settings file, as on the editor's screens.
  for (const char* name :
       {"KEST.CTL", "kest.ctl", "KEST.CTL   ", "", "  ", ".\\kest.ctl", "./KEST.CTL"}) {
    SCOPED_TRACE(std::string("[") + name + "]");
    Result r = do_import(name, "12\tx\n");
    EXPECT_EQ(r.status, 64);
    EXPECT_TRUE(r.err.starts_with("veltran: ")) << r.err;
    EXPECT_EQ(read_file("KEST.CTL"), settings("New", "New"));
  }
  // As the editor's own screens, a blank in front makes another name.
  EXPECT_EQ(do_import(" KEST.CTL", "12\tx\n").status, 0);
}

TEST(SetTextImport, TheNameIsTakenAsTypedInTheEditor) {
  ScopedTempDir dir;
  ASSERT_EQ(do_import("quotes.set  ", "1\tx\n").status, 0);
  EXPECT_TRUE(file_exists("QUOTES.SET"));
  // An existing file of another case is replaced, as the editor's save does.
  write_file("old.set", "  0\r\n");
  ASSERT_EQ(do_import("OLD.SET", "1\ty\n").status, 0);
  EXPECT_EQ(read_file("old.set"), origin_set_bytes(echo_table({echo_entry(1, {"y"})})));
  EXPECT_FALSE(file_exists("OLD.SET"));
}

// The name arrives in UTF-8 as tolva's does: it names the file whose name
// shows the same, which is where the editor's screens save a set typed so.
TEST(SetTextImport, AUtf8NameNamesTheSameFileAsTheScreens) {
  ScopedTempDir dir;
  ASSERT_EQ(do_import("caf\xC3\xA9.set", "1\tx\n").status, 0);
  EXPECT_EQ(folder_entries(dir.path), std::vector<std::string>{"CAF\xC3\xA9.SET"});
  Result exported = do_export("CAF\xC3\xA9.SET");
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_TRUE(exported.out.starts_with("# origin set CAF\xC3\xA9.SET\n")) << exported.out;
  Result euro = do_import("\xE2\x82\xAC.SET", "1\tx\n");
  EXPECT_EQ(euro.status, 64);
  EXPECT_EQ(euro.err,
            "veltran: \"\xE2\x82\xAC.SET\" holds a character the PC's character set lacks\n");
}

TEST(SetTextImport, ASaveThatFailsIsReported) {
  ScopedTempDir dir;
  Result r = do_import("NO\\WHERE.SET", "1\tx\n");
  EXPECT_EQ(r.status, 64);
  EXPECT_TRUE(r.err.starts_with("veltran: ")) << r.err;
}

}  // namespace
