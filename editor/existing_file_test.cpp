// Opening an existing origin set, and the area names from config.bbs.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "editor/area_name_lookup.h"
#include "tests/support/screens/editor_fixture.h"

namespace {

using editor_test::echo_entry;
using editor_test::echo_table;
using editor_test::EditorFixture;
using editor_test::settings;

// Both settings are filled in here; "New" would stand for one that is not set yet.
const std::string configured = settings("Kestrel", "config.bbs");

// Slots hold names at their full width, so expected names need the same padding: "Games" gets 11
// blanks, and an empty name becomes 16 blanks.
std::string name16(const std::string& name) { return fixed_text(name, 16); }

TEST(ExistingFileScreen, Screen) {
  EditorFixture f(configured);
  // A false result goes with keys that run out while a screen is still waiting; the error exit
  // tests expect true.
  EXPECT_FALSE(f.run("E"));
  expect_screen(f.screen(), "existing_file_screen");
}

// The loading message replaces the title bar and leaves the rest of the
// screen as the file name left it, until the echo menu draws its own.
TEST(ExistingFileScreen, LoadingMessageScreen) {
  EditorFixture f(configured);
  f.origin_set_file("SETS.CTL", echo_table({echo_entry(1, {"Hello"})}));
  write_file("config.bbs", config_bbs({"Fidonet chat"}));
  // A run without keys does the start-up, so the settings are in place before the screen is called
  // directly.
  f.run("");
  EXPECT_EQ(f.show(existing_file_screen, "sets.ctl{Enter}"), Next::echo_menu);
  expect_screen(f.screen(), "loading_message");
}

TEST(ExistingFileScreen, LoadsTheSetAndItsAreaNames) {
  EditorFixture f(configured);
  // The area numbers 2, 1, 7 differ from the slots 1, 2, 3 on purpose: a lookup that used the slot
  // as the area number would give slot 1 the name "Fidonet chat" instead of "Local sysops".
  const EchoTable set = echo_table({echo_entry(2, {"The Kestrel's Nest", "  indented  "}),
                                    echo_entry(1, {"Only line"}), echo_entry(7, {"x"})});
  f.origin_set_file("SETS.CTL", set);
  write_file("config.bbs", config_bbs({"Fidonet chat", "Local sysops", "Games"}));
  f.run("");
  EXPECT_EQ(f.show(existing_file_screen, "sets.ctl{Enter}"), Next::echo_menu);
  EXPECT_EQ(f.e.current_file_name, "SETS.CTL");
  // Comparing the saved form covers the echo count, the area numbers and the origin lines in one
  // step.
  EXPECT_EQ(origin_set_bytes(f.e.echoes.table), origin_set_bytes(set));
  // Leading blanks belong to the line and must survive loading; the stored line is filled up to
  // 60.
  EXPECT_EQ(f.e.echoes.table.slots[1].origin_lines[2], fixed_text("  indented  ", 60));
  EXPECT_EQ(f.e.echoes.area_names[1], name16("Local sysops"));
  EXPECT_EQ(f.e.echoes.area_names[2], name16("Fidonet chat"));
  EXPECT_EQ(f.e.echoes.area_names[3], name16(""));  // beyond the records
  // Slot 4 lies behind the last echo and has to stay blank.
  EXPECT_EQ(f.e.echoes.area_names[4], name16(""));
}

// Whatever was open before is gone: the tables are cleared before loading.
TEST(ExistingFileScreen, ClearsTheTablesBeforeLoading) {
  EditorFixture f(configured);
  f.origin_set_file("ONE.CTL", echo_table({echo_entry(9, {"a"})}));
  f.run("");
  // The old set has two echoes and the new one has one, so anything left over would show in slot
  // 2.
  f.open_set(echo_table({echo_entry(1, {"x"}), echo_entry(2, {"y", "z"})}), "OLD.CTL",
             {"Old one", "Old two"});
  EXPECT_EQ(f.show(existing_file_screen, "one.ctl{Enter}"), Next::echo_menu);
  EXPECT_EQ(f.e.echoes.table.echo_count, 1);
  EXPECT_EQ(f.e.echoes.table.slots[2].area_number, 0);
  EXPECT_EQ(f.e.echoes.table.slots[2].origin_lines[1], std::string(60, ' '));
  // No config.bbs was written, so the lookup for area 9 finds no record and leaves the slot alone.
  // The blank name therefore shows that "Old one" was cleared, not overwritten.
  EXPECT_EQ(f.e.echoes.area_names[1], name16(""));
  EXPECT_EQ(f.e.echoes.area_names[2], name16(""));
}

TEST(ExistingFileScreen, EmptySetDoesNotReadConfigBbs) {
  EditorFixture f(configured);
  // A set file may hold just its echo count, 0, in three columns.
  write_file("EMPTY.CTL", "  0\r\n");
  f.run("");
  EXPECT_EQ(f.show(existing_file_screen, "empty.ctl{Enter}"), Next::echo_menu);
  EXPECT_EQ(f.e.echoes.table.echo_count, 0);
  // A lookup creates a missing config.bbs, so its absence shows that no lookup was made for a set
  // without echoes.
  EXPECT_FALSE(file_exists("config.bbs"));
}

TEST(ExistingFileScreen, RefusesTheSettingsFileAndEmptyNames) {
  EditorFixture f(configured);
  f.run("");
  // No next screen comes back because the name was refused and the keys ran out at the repeated
  // question. The lower-case spelling counts as the settings file too.
  EXPECT_EQ(f.show(existing_file_screen, "kest.ctl{Enter}"), std::nullopt);
  expect_screen(f.screen(), "existing_file_screen");
  // Three refusals in a row: the settings file's name with trailing blanks, an empty field, and a
  // field of blanks only.
  EXPECT_EQ(f.show(existing_file_screen, "KEST.CTL   {Enter}{Enter}  {Enter}"), std::nullopt);
  expect_screen(f.screen(), "existing_file_screen");
  // A path to the current directory does not hide the settings file, with either kind of slash.
  EXPECT_EQ(f.show(existing_file_screen, ".\\kest.ctl{Enter}./KEST.CTL{Enter}"), std::nullopt);
  expect_screen(f.screen(), "existing_file_screen");
}

// A name with a leading blank is a different name, so it is looked for.
TEST(ExistingFileScreen, LeadingBlankIsKept) {
  EditorFixture f(configured);
  write_file(" SETS", "  0\r\n");
  f.run("");
  EXPECT_EQ(f.show(existing_file_screen, " sets{Enter}"), Next::echo_menu);
  EXPECT_EQ(f.e.current_file_name, " SETS");
}

// The typed name, upper-cased, finds the file whatever its case on disk.
TEST(ExistingFileScreen, FindsTheFileWhateverItsCase) {
  EditorFixture f(configured);
  std::filesystem::create_directory("Sets");
  // Three spellings meet here: Sets/E.Ctl on disk, sets\e.ctl as typed, and SETS\E.CTL as the name
  // the editor keeps.
  f.origin_set_file("Sets/E.Ctl", echo_table({echo_entry(5, {"a"})}));
  f.run("");
  EXPECT_EQ(f.show(existing_file_screen, "sets\\e.ctl{Enter}"), Next::echo_menu);
  EXPECT_EQ(f.e.current_file_name, "SETS\\E.CTL");
  EXPECT_EQ(f.e.echoes.table.slots[1].area_number, 5);
}

// One way for opening a set to fail, with what the error exit then shows. The aborting row is 2
// after the "Did you forget" message, which leaves its line open, and 3 after the others, where an
// empty row comes between.
struct OpenFailureCase {
  const char* name;
  std::string file_bytes;  ///< written as SETS.CTL unless empty
  std::string typed;
  std::string config_file_name;
  std::string row_1;
  int aborting_row;
  friend void PrintTo(const OpenFailureCase& c, std::ostream* os) { *os << c.name; }
};

class OpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(OpenFailure, EndsThroughTheErrorExit) {
  const OpenFailureCase& c = GetParam();
  EditorFixture f(settings("Kestrel", c.config_file_name));
  if (!c.file_bytes.empty()) write_file("SETS.CTL", c.file_bytes);
  // E picks the existing file screen from the main menu; the name and Enter follow.
  ASSERT_TRUE(f.run("E" + c.typed + "{Enter}"));
  // The status depends on the kind of failure, so only its not being 0 is checked.
  EXPECT_NE(f.status, 0);
  EXPECT_EQ(f.text(1), c.row_1);
  EXPECT_EQ(f.text(c.aborting_row), "Aborting program!");
}

// "ends_early" promises two origin lines for area 12 and holds one. In "ctrl_z" the 1A byte ends
// the text although more lines follow it. "config_directory_missing" has a sound set file: the
// failure comes from config.bbs, which cannot be created in a directory that does not exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenFailure,
    ::testing::Values(OpenFailureCase{"missing", "", "abc", "config.bbs",
                                      "ABC was not found. Did you forget to make one?", 2},
                      OpenFailureCase{"ends_early", "  1\r\n 12\r\n  2\r\nonly one line\r\n",
                                      "sets.ctl", "config.bbs",
                                      "KEST.CTL has not been converted yet!", 3},
                      OpenFailureCase{"ctrl_z", "  1\r\n 12\r\n\x1a  1\r\nline\r\n", "sets.ctl",
                                      "config.bbs", "KEST.CTL has not been converted yet!", 3},
                      OpenFailureCase{"wildcard", "", "a?.ctl", "config.bbs",
                                      "That is not a legal file name!", 3},
                      OpenFailureCase{"missing_directory", "", "nodir\\a.ctl", "config.bbs",
                                      "That is not a legal file name!", 3},
                      OpenFailureCase{"config_directory_missing", "  1\r\n  3\r\n  1\r\nline\r\n",
                                      "sets.ctl", "nodir\\config.bbs",
                                      "That is not a legal file name!", 3}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ExistingFileScreen, ErrorExitForAMissingFileScreen) {
  EditorFixture f(configured);
  // The cases above compare two rows; here the whole screen is compared, colours or other rows
  // that they leave out included where the stored screen holds them.
  ASSERT_TRUE(f.run("Eabc{Enter}"));
  expect_screen(f.screen(), "error_exit_open_not_found");
}

// ---- Area name lookup -------------------------------------------------------

/// One 39-byte area record with length byte `length` and the name bytes.
std::string record(int length, const std::string& name_bytes) {
  // Starts as 39 zero bytes: the length goes into byte 0, the name into bytes 1 to 16, and the
  // rest stays zero. The length is free to disagree with the name, which the cases use.
  std::string r(39, '\0');
  r[0] = static_cast<char>(length);
  // As many bytes are replaced as are put in, so the record stays 39 long. A name of 25 letters is
  // cut to 16 and cannot run into the bytes behind the name.
  r.replace(1, std::min<std::size_t>(name_bytes.size(), 16), name_bytes.substr(0, 16));
  return r;
}

// Fills the space before the first area record. A read that starts too early takes 'F' (70) as the
// length, which is capped at 16, and so gives a name of F's that no case expects.
const std::string filler(1911, 'F');
// Exactly 16 characters, like a real entry, and unlike any name in the cases, so finding it
// afterwards means the slot was not written.
const std::string kept = "(kept unchanged)";

struct LookupCase {
  const char* name;
  std::string config;
  int area_number;
  std::string expected;  ///< the slot's entry afterwards; `kept` when unchanged
  friend void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }
};

class AreaNameLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(AreaNameLookup, TakesTheNameOfTheMatchingRecord) {
  const LookupCase& c = GetParam();
  EditorFixture f(configured);
  write_file("config.bbs", c.config);
  // The editor has not been run in this test, so no settings were read and the path is set by
  // hand.
  f.e.settings.config_file_name = "config.bbs";
  // Slot 4 is used for every case, whatever the area number, so the two cannot be mixed up
  // unnoticed.
  f.e.echoes.area_names[4] = kept;
  area_name_lookup(f.e.settings.config_file_name, f.e.echoes, c.area_number, 4);
  EXPECT_EQ(f.e.echoes.area_names[4], c.expected);
  EXPECT_EQ(f.e.echoes.area_names[3], name16("")) << "other slots untouched";
  EXPECT_EQ(read_file("config.bbs"), c.config) << "config.bbs is only read";
}

// The records start at 1911, 1950, 1989 and 2028, and the file ends at 2067, just where record 5
// would start.
const std::string four_records =
    filler + record(5, "Alpha") + record(4, "Beta") + record(5, "Gamma") + record(5, "Delta");

// The first record not held in full still counts, with zeros for its missing bytes: area 5 of four
// gets a blank name, while area 6 would start at 2106, past the end at 2067, and keeps the old
// one. In an empty file record 1 is that first one, so area 1 is blanked and area 2 kept.
// "cut_record" has length 6 but only "Gam" behind it, which gives three letters, three zero bytes
// and ten blanks of padding.
INSTANTIATE_TEST_SUITE_P(
    Cases, AreaNameLookup,
    ::testing::Values(
        LookupCase{"first", four_records, 1, name16("Alpha")},
        LookupCase{"second", four_records, 2, name16("Beta")},
        LookupCase{"fourth", four_records, 4, name16("Delta")},
        // Exactly 1911 + 39 x 4 bytes: record 5 reads as zeros, nothing after.
        LookupCase{"first_missing_record_is_empty", four_records, 5, name16("")},
        LookupCase{"beyond_first_missing_record", four_records, 6, kept},
        LookupCase{"far_beyond", four_records, 200, kept},
        LookupCase{"area_0", four_records, 0, kept},
        LookupCase{"negative_area", four_records, -3, kept},
        LookupCase{"length_25_gives_16", filler + record(25, "ABCDEFGHIJKLMNOPQRSTUVWXY"), 1,
                   "ABCDEFGHIJKLMNOP"},
        LookupCase{"length_5_of_16", filler + record(5, "Fidonet chat net"), 1, "Fidon           "},
        LookupCase{"length_16", filler + record(16, "Sixteen chars ok"), 1, "Sixteen chars ok"},
        LookupCase{"length_0", filler + record(0, "Hidden"), 1, name16("")},
        // Area 3's record is bytes 1989 to 2027.
        LookupCase{"area_3_offset", std::string(1989, 'F') + record(5, "Three") + record(4, "Four"),
                   3, name16("Three")},
        LookupCase{"empty_file_area_1", "", 1, name16("")},
        LookupCase{"empty_file_area_2", "", 2, kept},
        LookupCase{"short_of_the_records", std::string(100, 'F'), 1, name16("")},
        // A record cut short: its missing bytes count as zeros.
        LookupCase{"cut_record", filler + record(5, "Alpha") + std::string("\x06Gam", 4), 2,
                   std::string("Gam\0\0\0", 6) + std::string(10, ' ')},
        LookupCase{"cut_record_is_the_last",
                   filler + record(5, "Alpha") + std::string("\x06Gam", 4), 3, kept},
        LookupCase{"bytes_as_stored", filler + record(6, "Caf\x82 \xb0"), 1,
                   name16("Caf\x82 \xb0")}),
    [](const auto& test) { return std::string(test.param.name); });

// The config file name goes through the DOS names: "qbbs\config.bbs" finds
// qbbs/Config.BBS, whatever the case on disk.
TEST(AreaNameLookup, ConfigFileNameIsADosName) {
  EditorFixture f(configured);
  std::filesystem::create_directory("QBBS");
  write_file("QBBS/Config.BBS", config_bbs({"Fidonet chat", "Local"}));
  f.e.settings.config_file_name = "qbbs\\config.bbs";
  area_name_lookup(f.e.settings.config_file_name, f.e.echoes, 2, 1);
  EXPECT_EQ(f.e.echoes.area_names[1], name16("Local"));
  // Had the existing file not been matched, the lookup would have created an empty one under this
  // name.
  EXPECT_FALSE(file_exists("qbbs/config.bbs"));
}

// The config path typed on the settings screen leads to the same file.
TEST(AreaNameLookup, ThroughTheConfigPathEntry) {
  EditorFixture f(settings("Kestrel", "New"));
  std::filesystem::create_directory("qbbs");
  write_file("qbbs/CONFIG.BBS", config_bbs({"Fidonet chat", "Local"}));
  f.origin_set_file("SETS.CTL", echo_table({echo_entry(2, {"x"})}));
  // P opens the config path entry, qbbs is typed and Y confirms it; E then opens the set. Only the
  // directory is typed, and the setting ends up with the file name added.
  EXPECT_FALSE(f.run("Pqbbs{Enter}YEsets.ctl{Enter}"));
  EXPECT_EQ(f.e.settings.config_file_name, "qbbs\\config.bbs");
  EXPECT_EQ(f.e.echoes.area_names[1], name16("Local"));
}

// A config path with no file behind it, and the file that opening a set must leave there.
struct MissingConfigCase {
  const char* name;
  std::string config_file_name;
  std::string created;  ///< host path of the empty file made
  friend void PrintTo(const MissingConfigCase& c, std::ostream* os) { *os << c.name; }
};

class MissingConfigBbs : public ::testing::TestWithParam<MissingConfigCase> {};

// A missing config.bbs is no failure: it is created empty and stays, and
// every echo keeps a blank name.
TEST_P(MissingConfigBbs, IsCreatedEmpty) {
  const MissingConfigCase& c = GetParam();
  EditorFixture f(settings("Kestrel", c.config_file_name));
  // The directory is made in both cases, though only "removed" needs it: there just the file may
  // be missing, as a missing directory is a failure.
  std::filesystem::create_directory("bbs");
  // Areas 1 and 3 reach a blank name in different ways: in an empty file area 1 is read as zeros,
  // while area 3 is out of reach and keeps the blank it had.
  f.origin_set_file("SETS.CTL", echo_table({echo_entry(1, {"x"}), echo_entry(3, {"y"})}));
  EXPECT_FALSE(f.run("Esets.ctl{Enter}"));
  EXPECT_EQ(f.e.echoes.area_names[1], name16(""));
  EXPECT_EQ(f.e.echoes.area_names[2], name16(""));
  ASSERT_TRUE(file_exists(c.created));
  EXPECT_EQ(read_file(c.created), "");
}

// "still_new" shows that the unset path is used as a file name like any other, so a file called
// New appears.
INSTANTIATE_TEST_SUITE_P(Cases, MissingConfigBbs,
                         ::testing::Values(MissingConfigCase{"still_new", "New", "New"},
                                           MissingConfigCase{"removed", "bbs\\config.bbs",
                                                             "bbs/config.bbs"}),
                         [](const auto& test) { return std::string(test.param.name); });

// The BBS often runs as another user: a config.bbs the sysop may only read
// must still give its names.
TEST(AreaNameLookup, ReadOnlyConfigBbs) {
  EditorFixture f(configured);
  write_file("config.bbs", config_bbs({"Fidonet chat"}));
  // Without write permission, opening the file for writing fails for an ordinary user, so the
  // lookup has to manage with reading alone.
  ASSERT_EQ(chmod("config.bbs", 0444), 0);
  f.e.settings.config_file_name = "config.bbs";
  area_name_lookup(f.e.settings.config_file_name, f.e.echoes, 1, 2);
  EXPECT_EQ(f.e.echoes.area_names[2], name16("Fidonet chat"));
  struct stat st {};
  ASSERT_EQ(stat("config.bbs", &st), 0);
  // The mask drops the file type bits and leaves the permissions, which the lookup must not have
  // changed to get at the file.
  EXPECT_EQ(st.st_mode & 0777, 0444u);
}

}  // namespace
