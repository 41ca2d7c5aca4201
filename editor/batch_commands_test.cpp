// The batch commands: the round trip of every set the editor saves through
// --export and --import, the export's area names, and each refusal of the
// import with its line.

#include "editor/batch_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>

#include "editor/set_text.h"
#include "platform/process/file_handle.h"
#include "tests/support/files/bbs_files.h"
#include "tests/support/screens/editor_fixture.h"

namespace {

using editor_test::echo_entry;
using editor_test::echo_table;
using editor_test::settings;

std::string repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

struct Result {
  int status;
  std::string out, err;
};

Result do_export(std::string_view name) {
  FileHandle out(memfd_create("export text", MFD_CLOEXEC));
  std::ostringstream err;
  int status = export_set(name, out.get(), err);
  std::string text(static_cast<std::size_t>(lseek(out.get(), 0, SEEK_END)), '\0');
  EXPECT_EQ(read_all_at(out.get(), text.data(), text.size(), 0), static_cast<long>(text.size()));
  return {status, text, err.str()};
}

/// A descriptor that reads `text` and then ends, as a file on standard
/// input does.
FileHandle text_input(const std::string& text) {
  FileHandle in(memfd_create("import text", MFD_CLOEXEC));
  EXPECT_EQ(write_all(in.get(), text), 0);
  EXPECT_EQ(lseek(in.get(), 0, SEEK_SET), 0);
  return in;
}

Result import_from(std::string_view name, int in, bool allow_empty = false) {
  std::ostringstream err;
  int status = import_set(name, in, err, allow_empty);
  return {status, "", err.str()};
}

Result do_import(std::string_view name, const std::string& text, bool allow_empty = false) {
  FileHandle in = text_input(text);
  return import_from(name, in.get(), allow_empty);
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
  // An empty set comes back only when asked for.
  const bool empty = GetParam().table.echo_count == 0;
  if (empty) {
    EXPECT_EQ(do_import("y.set", exported.out).status, 65);
  }
  Result imported = do_import("y.set", exported.out, empty);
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
       "-:1: over 256 bytes, more than a line with an origin line of 60 characters holds\n"},
      {"1\t" + std::string(61, 'x') + std::string(100000, ' ') + "\r\n",
       "-:1: 61 characters, more than the 60 an origin line holds\n"},
      {"1\t5 €\n", "-:1: \"€\" (U+20AC) is not in the PC character set (code page 437)\n"},
      {"1\tã\n", "-:1: \"ã\" (U+00E3) is not in the PC character set (code page 437)\n"},
      {"1\ta\tb\n", "-:1: a TAB inside the origin line\n"},
      {"1\tab\t\n", "-:1: a TAB inside the origin line\n"},
      {"1\ta\rb\n", "-:1: a CR inside the line\n"},
      {"1\ta\r\r\n", "-:1: a CR inside the line\n"},
      {"12\told Mac line ends\r12\tsecond\r", "-:1: a CR inside the line\n"},
      {std::string("1\ta\0b\n", 6), "-:1: the control character U+0000 inside the line\n"},
      {"1\t\x1b[2J\n",
       "-:1: the control character U+001B inside the line (a set's byte 27 is written as its "
       "glyph \"←\")\n"},
      {"1\tx\x7f\n",
       "-:1: the control character U+007F inside the line (a set's byte 127 is written as its "
       "glyph \"⌂\")\n"},
      {"1\t\x1a\n", "-:1: the control character U+001A inside the line\n"},
      {"1\t\u009B2J\n", "-:1: the control character U+009B inside the line\n"},
      {"1\x1b\tx\n",
       "-:1: the control character U+001B inside the line (a set's byte 27 is written as its "
       "glyph \"←\")\n"},
      // A character shows as it was typed, not as its bytes' glyphs.
      {"é\tx\n", "-:1: \"é\" is not an area number\n"},
      {"12é\tx\n", "-:1: \"12é\" is not a whole number\n"},
      {std::string(50, 'a') + "é\tx\n",
       "-:1: \"" + std::string(40, 'a') + "\"... is not an area number\n"},
      {std::string(39, 'a') + "ééé\tx\n",
       "-:1: \"" + std::string(39, 'a') + "é\"... is not an area number\n"},
      {"1" + std::string(60, '0') + "\tx\n",
       "-:1: 1" + std::string(39, '0') +
           "... is beyond the area numbers the editor holds (-32768 to 32767)\n"},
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

// One run tells every bad line, in the order of the input, each once:
// after the 25th echo and the 35th line of an echo, each line that begins
// another echo or adds another line is one refusal.
TEST(SetTextImport, EveryBadLineIsToldInOrderUpToTwenty) {
  ScopedTempDir dir;
  std::string text = "# three bad lines among good ones\n1\tgood\n1 x\n1\tgood\n";
  text += "1\t" + std::string(61, 'x') + "\n1\t→\n";
  for (int i = 1; i <= 37; ++i) text += "2\tline\n";  // lines 7 to 43
  Result r = do_import("S.SET", text);
  EXPECT_EQ(r.status, 65);
  EXPECT_EQ(r.err,
            "-:3: no TAB directly after the area number 1\n"
            "-:5: 61 characters, more than the 60 an origin line holds\n"
            "-:6: \"→\" (U+2192) would be stored as Ctrl-Z, which an origin set cannot hold\n"
            "-:42: a 36th origin line for area 2; an echo holds at most 35\n"
            "-:43: a 37th origin line for area 2; an echo holds at most 35\n");

  std::string echoes;
  for (int i = 1; i <= 27; ++i) echoes += std::to_string(i) + "\tx\n" + std::to_string(i) + "\ty\n";
  r = do_import("S.SET", echoes);
  EXPECT_EQ(r.err,
            "-:51: a 26th echo; a set holds at most 25\n"
            "-:53: a 27th echo; a set holds at most 25\n");

  std::string bad;
  for (int i = 1; i <= 23; ++i) bad += "x" + std::to_string(i) + "\tbad\n1\tgood\n";
  r = do_import("S.SET", bad);
  EXPECT_EQ(r.status, 65);
  std::string expected;
  for (int i = 1; i <= 20; ++i)
    expected += "-:" + std::to_string(2 * i - 1) + ": \"x" + std::to_string(i) +
                "\" is not an area number\n";
  EXPECT_EQ(r.err, expected + "-: and 3 more\n");
  EXPECT_FALSE(file_exists("S.SET"));
}

// A set is never emptied by text that holds no echo (a missing file piped
// in, comments only) unless asked to with --allow-empty.
TEST(SetTextImport, TextWithoutAnEchoIsRefusedUnlessAllowed) {
  ScopedTempDir dir;
  const std::string old_set = origin_set_bytes(echo_table({echo_entry(3, {"old line"})}));
  for (const char* text : {"", "\n", "# comments only\n\n   \n\t\n", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(text);
    write_file("SETS.CTL", old_set);
    Result r = do_import("SETS.CTL", text);
    EXPECT_EQ(r.status, 65);
    EXPECT_EQ(r.err, "-:0: no echo in the text (--allow-empty saves it as an empty set)\n");
    EXPECT_EQ(read_file("SETS.CTL"), old_set);
    r = do_import("SETS.CTL", text, true);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file("SETS.CTL"), origin_set_bytes(echo_table({})));
  }
  // An echo without origin lines is an echo.
  EXPECT_EQ(do_import("SETS.CTL", "12\n").status, 0);
  EXPECT_EQ(read_file("SETS.CTL"), origin_set_bytes(echo_table({echo_entry(12, {})})));
}

// Standard input closed (<&-), a folder, or a read that fails after some
// text: 74 with the cause, and the set as it was.
TEST(SetTextImport, AReadThatFailsLeavesTheSetWhole) {
  ScopedTempDir dir;
  const std::string old_set = origin_set_bytes(echo_table({echo_entry(3, {"old line"})}));
  write_file("SETS.CTL", old_set);
  std::filesystem::create_directory("FOLDER");

  int closed = ::open(".", O_RDONLY);
  ::close(closed);
  Result r = import_from("SETS.CTL", closed);
  EXPECT_EQ(r.status, 74);
  EXPECT_EQ(r.err, "veltran: standard input: Bad file descriptor\n");

  FileHandle folder(::open("FOLDER", O_RDONLY | O_CLOEXEC));
  r = import_from("SETS.CTL", folder.get());
  EXPECT_EQ(r.status, 74);
  EXPECT_EQ(r.err, "veltran: standard input: Is a directory\n");

  // A stream socket whose peer goes with bytes unread: the text arrives
  // whole, then the read fails.
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  FileHandle ours(pair[0]), theirs(pair[1]);
  ASSERT_EQ(write_all(ours.get(), "x"), 0);
  ASSERT_EQ(write_all(theirs.get(), "12\tnew line\n"), 0);
  theirs.reset();
  r = import_from("SETS.CTL", ours.get());
  EXPECT_EQ(r.status, 74);
  EXPECT_EQ(r.err, "veltran: standard input: Connection reset by peer\n");
  EXPECT_EQ(read_file("SETS.CTL"), old_set);
  EXPECT_EQ(folder_entries(dir.path), (std::vector<std::string>{"FOLDER", "SETS.CTL"}));
}

// A line without end, or text without end, is refused as soon as it shows,
// however much more would follow; blanks at the end of a line, comments and
// blank lines of any length are no line too long.
TEST(SetTextImport, EndlessInputIsRefusedAtOnce) {
  ScopedTempDir dir;
  // A text of exactly the bound is read; one byte more is not.
  std::string at_bound = "1\tx\n# ";
  at_bound += std::string(set_text_bound - at_bound.size() - 1, '.') + "\n";
  ASSERT_EQ(at_bound.size(), set_text_bound);
  EXPECT_EQ(do_import("S.SET", at_bound).status, 0);
  Result r = do_import("S.SET", at_bound + "\n");
  EXPECT_EQ(r.status, 65);
  EXPECT_EQ(r.err, "-:3: the text goes on past 1 MiB, more than any set's text\n");

  const std::string blanks(100000, ' '), tabs(100000, '\t');
  const std::string long_but_good = "1\tx" + blanks + "\r\n" + "# " + blanks + "x\n" + blanks +
                                    "\n" + tabs + "\n" + " \t" + tabs + blanks + "\r\n";
  r = do_import("S.SET", long_but_good);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file("S.SET"), origin_set_bytes(echo_table({echo_entry(1, {"x"})})));

  struct Case {
    std::string text;
    std::string err;
  };
  const Case cases[] = {
      {std::string(4'000'000, '\0'), "-:1: the control character U+0000 inside the line\n"},
      {"1\tgood\n2\t" + std::string(4'000'000, 'x'),
       "-:2: over 256 bytes, more than a line with an origin line of 60 characters holds\n"},
      {"1\t" + std::string(300, 'x') +
           "\n1\tmore bad lines are not waited for: " + std::string(61, 'y') + "\n",
       "-:1: over 256 bytes, more than a line with an origin line of 60 characters holds\n"},
      {"1\tx" + blanks + "y\n",
       "-:1: over 256 bytes, more than a line with an origin line of 60 characters holds\n"},
      {"1\tx" + blanks + "\r \n", "-:1: a CR inside the line\n"},
      {blanks + "x\n", "-:1: \"" + std::string(40, ' ') + "\"... is not an area number\n"},
      {std::string(2'000'000, '\n'),
       "-:1048577: the text goes on past 1 MiB, more than any set's text\n"},
      {"12\t" + std::string(86, 'x') + repeated("░", 60),  // the kept bytes end inside a ░
       "-:1: over 256 bytes, more than a line with an origin line of 60 characters holds\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    r = do_import("S.SET", c.text);
    EXPECT_EQ(r.status, 65);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(read_file("S.SET"), origin_set_bytes(echo_table({echo_entry(1, {"x"})})));
}

// A line of blanks and a line of a lone TAB are alike: both are empty lines.
TEST(SetTextImport, BlankAndTabOnlyLinesAreEmptyLines) {
  ScopedTempDir dir;
  ASSERT_EQ(do_import("PLAIN.SET", "12\ta\n12\tb\n").status, 0);
  for (const char* blank : {"", " ", "\t", "   ", " \t ", "\t\t", "\t\r", "  \r"}) {
    SCOPED_TRACE(std::string("[") + blank + "]");
    Result r = do_import("S.SET", std::string("12\ta\n") + blank + "\n12\tb\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file("S.SET"), read_file("PLAIN.SET"));
  }
}

// A folder, a pipe or a device in the set's place is an unusable name, as
// it is to the export, tolva and the editor: 64 before any text is read.
TEST(SetTextImport, AFolderPipeOrDeviceAsTheSetIsAnUnusableName) {
  ScopedTempDir dir;
  std::filesystem::create_directory("FOLDER");
  ASSERT_EQ(::mkfifo("PIPE", 0600), 0);
  ASSERT_EQ(::symlink("/dev/null", "DEVICE"), 0);
  ASSERT_EQ(::symlink("FOLDER", "LINK"), 0);
  for (const char* name : {"FOLDER", "PIPE", "/dev/null", "DEVICE", "LINK"}) {
    SCOPED_TRACE(name);
    // The text is one that would be taken, so only the name can refuse it.
    Result r = do_import(name, "1\tx\n");
    EXPECT_EQ(r.status, 64);
    EXPECT_TRUE(r.err.starts_with("veltran: ")) << r.err;
    r = do_export(name);
    EXPECT_EQ(r.status, 64);
  }
  EXPECT_TRUE(std::filesystem::is_empty("FOLDER"));
}

// Names reach standard error only as glyphs: a C1 control (U+009B is CSI)
// or a byte that is no UTF-8 never goes out raw.
TEST(SetTextImport, ANameShowsOnlyAsGlyphs) {
  ScopedTempDir dir;
  Result r = do_import("\u009B2J.SET", "1\tx\n");
  EXPECT_EQ(r.status, 64);
  EXPECT_EQ(r.err, "veltran: \"¢2J.SET\" holds a character the PC's character set lacks\n");
  r = do_export("\xc2\x9d\xe2\x82\xac");
  EXPECT_EQ(r.status, 64);
  EXPECT_EQ(r.err, "veltran: \"¥€\" holds a character the PC's character set lacks\n");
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
