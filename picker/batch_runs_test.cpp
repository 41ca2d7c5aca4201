/*
 * Runs the picker's dry run and check in a temporary folder, with both output streams caught in
 * strings, and holds the dry run against what a real run does there. The comparisons go in a fixed
 * order: the dry run first, then a look that it changed nothing, then picker_run with the same
 * seed, whose files must hold the bytes the dry run showed. The sets are written under relative
 * names, so a ScopedTempDir has to exist before any file is made. The later half does the same for
 * outputs that take the place of echoorig.ctl.
 */
#include "picker/batch_runs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <sstream>

#include "picker/echo_outputs.h"
#include "picker/picker.h"
#include "tests/support/files/temp_folder.h"

namespace {

struct BatchResult {
  int status;
  std::string out, err;
};

BatchResult dry(std::string_view command_line, std::uint64_t seed, bool readable = false) {
  std::ostringstream out, err;
  BatchOutput o{out, err};
  int status = dry_run(command_line, seed, readable, o);
  return {status, out.str(), err.str()};
}

BatchResult check(std::string_view address, std::string_view command_line) {
  std::ostringstream out, err;
  BatchOutput o{out, err};
  int status = check_run({std::string(address), {}}, command_line, o);
  return {status, out.str(), err.str()};
}

int real_run(std::string_view command_line, std::uint64_t seed) {
  std::ostringstream screen_text;
  PickerScreen screen{screen_text};
  return picker_run(command_line, seed, screen);
}

/// A set of three echoes with several lines each, so that different seeds
/// draw different lines; one line holds PC bytes beyond ASCII.
std::string three_echoes() {
  EchoTable table = blank_table();
  table.echo_count = 3;
  const double areas[] = {12, 7, 150};
  for (int slot = 1; slot <= 3; ++slot) {
    EchoEntry& entry = table.slots[slot];
    entry.area_number = areas[slot - 1];
    entry.origin_count = 5;
    for (int line = 1; line <= 5; ++line)
      entry.origin_lines[line] =
          fixed_text("echo " + std::to_string(slot) + " line " + std::to_string(line), 60);
  }
  // 0x82 and 0xB0 are printable in CP437, 0x01 is a control character. Later tests search the
  // set's bytes for the 0x01 to take it out, so it should stand in this one line alone.
  table.slots[2].origin_lines[3] = fixed_text("Caf\x82 \xb0\x01", 60);
  return origin_set_bytes(table);
}

TEST(DryRun, GivesTheRealRunsBytesForTheSameSeed) {
  ScopedTempDir dir;
  write_file("SETS.CTL", three_echoes());
  for (std::uint64_t seed : {0ull, 1ull, 3ull, 977ull, 18446744073709551615ull}) {
    SCOPED_TRACE(seed);
    BatchResult replace = dry(" sets.ctl", seed);
    EXPECT_EQ(replace.status, 0);
    EXPECT_EQ(replace.err, "");
    EXPECT_FALSE(file_exists("echoorig.ctl"));  // a dry run writes nothing
    ASSERT_EQ(real_run(" sets.ctl", seed), 0);
    EXPECT_EQ(replace.out, read_file("echoorig.ctl"));
    // One drawn line for each of the three echoes: 3 columns of area number, a blank, 60
    // characters and CR LF make 66 bytes.
    EXPECT_EQ(replace.out.size(), 3u * 66);

    // Appending: the bytes that would be added, which the file then ends in.
    const std::string before = read_file("echoorig.ctl") + "\x1a";
    write_file("echoorig.ctl", before);
    BatchResult append = dry("/a sets.ctl", seed);
    EXPECT_EQ(append.status, 0);
    EXPECT_EQ(read_file("echoorig.ctl"), before);
    ASSERT_EQ(real_run("/a sets.ctl", seed), 0);
    // The append overwrites the Ctrl-Z end mark: 198 bytes and the mark before, 198 + 198 = 396
    // bytes after, the last 198 being those the dry run showed.
    EXPECT_EQ(read_file("echoorig.ctl"), before.substr(0, before.size() - 1) + append.out);
    // The next seed starts without the file again, or the check that a dry run creates none would
    // fail.
    std::remove("echoorig.ctl");
  }
  // Seeds draw differently, or the comparison above would prove little.
  EXPECT_NE(dry("SETS.CTL", 1).out, dry("SETS.CTL", 2).out);
}

TEST(DryRun, ReadableOnATerminal) {
  ScopedTempDir dir;
  EchoTable table = blank_table();
  table.echo_count = 2;
  table.slots[1] = {7, 1, {}};
  table.slots[1].origin_lines[1] = fixed_text("Caf\x82 \xb0\x01\x1b[2J", 60);
  table.slots[2] = {42, 1, {}};
  table.slots[2].origin_lines[1] = fixed_text("plain", 60);
  write_file("SETS.CTL", origin_set_bytes(table));
  BatchResult r = dry("SETS.CTL", 5, true);
  EXPECT_EQ(r.status, 0);
  // The readable form turns 0x1B into the glyph ←, so the terminal is sent no escape sequence. The
  // first text is 11 glyphs and 49 blanks, the full 60, and the CR of the line ends is gone.
  EXPECT_EQ(r.out,
            "  7 Café ░☺←[2J" + std::string(49, ' ') + "\n 42 plain" + std::string(55, ' ') + "\n");
}

TEST(DryRun, FailuresGoToStandardErrorWithTheRunsStatus) {
  ScopedTempDir dir;
  // SHORT.SET announces one echo, area 12, with two origin lines but holds one, so loading it runs
  // out of data and gives 65.
  write_file("SHORT.SET", "  1\r\n 12\r\n  2\r\nonly one line\r\n");
  struct Case {
    const char* command_line;
    int status;
    // Comparing just the start leaves the wording of a cause free to change. With an empty command
    // line the shown name is empty, so the message begins with its blank.
    std::string err_start;
  };
  const Case cases[] = {
      {"", 66, " was not found. Are you sure you made one?\n"},
      {"/a missing.set", 66, "MISSING.SET was not found. Are you sure you made one?\n"},
      {"SHORT.SET", 65, "tolva: "},
      {"/A", 64, "tolva: "},
      {"NO\\SUCH\\SET", 64, "tolva: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command_line);
    BatchResult r = dry(c.command_line, 1);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with(c.err_start)) << r.err;
    EXPECT_FALSE(file_exists("echoorig.ctl"));
  }
}

TEST(DryRun, AnOutputThatCannotBeWritten) {
  ScopedTempDir dir;
  write_file("SETS.CTL", three_echoes());
  std::ostringstream out, err;
  // badbit makes the writes fail from the first one on. dry_run clears errno before it writes, so
  // the message names no system cause.
  out.setstate(std::ios::badbit);
  BatchOutput o{out, err};
  EXPECT_EQ(dry_run("SETS.CTL", 1, false, o), 74);
  EXPECT_EQ(err.str(), "tolva: standard output could not be written\n");
}

TEST(Check, StatusesAndReport) {
  ScopedTempDir dir;
  std::string clean_set = three_echoes();
  // One byte is put in place of another, because removing it would shift the fixed-width lines
  // behind it.
  clean_set[clean_set.find('\x01')] = ' ';  // ^A is a finding of its own
  write_file("CLEAN.SET", clean_set);
  EchoTable table = blank_table();
  table.echo_count = 1;
  table.slots[1] = {12, 2, {}};
  // " * Origin: " takes 11 characters and " (2:280/464)" takes 12, so 60 x's make 83, which is 4
  // over 79. The second line is 60 blanks and still counts as empty.
  table.slots[1].origin_lines[1] = std::string(60, 'x');
  table.slots[1].origin_lines[2] = std::string(60, ' ');
  write_file("FIDO.SET", origin_set_bytes(table));

  BatchResult clean = check("2:280/464", "clean.set");
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out, "");
  EXPECT_EQ(clean.err, "");

  // The name as the picker shows it: upper-cased, the switch taken off.
  BatchResult found = check("2:280/464", "/a fido.set");
  EXPECT_EQ(found.status, 1);
  EXPECT_EQ(found.out,
            "FIDO.SET:12:1: 83 characters as an origin line, 4 over 79\n"
            "FIDO.SET:12:2: empty origin line\n");
  EXPECT_EQ(found.err, "");
  EXPECT_FALSE(file_exists("echoorig.ctl"));

  BatchResult missing = check("2:280/464", "none.set");
  EXPECT_EQ(missing.status, 66);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "NONE.SET was not found. Are you sure you made one?\n");
}

// The set's name arrives in UTF-8, is the PC's name of the file, and comes
// back out as UTF-8 glyphs: never as the raw PC bytes, nor as the control
// bytes a hostile name holds (\233 is 0x9B, CSI on an 8-bit terminal).
TEST(BatchRuns, NamesComeOutAsGlyphs) {
  ScopedTempDir dir;
  EchoTable table = blank_table();
  table.echo_count = 1;
  table.slots[1] = {12, 1, {}};
  table.slots[1].origin_lines[1] = std::string(60, ' ');
  write_file("CAF\xC3\xA9.SET", origin_set_bytes(table));  // CAFé.SET
  BatchResult found = check("2:280/464", "caf\xC3\xA9.set");
  EXPECT_EQ(found.status, 1);
  EXPECT_EQ(found.out, "CAF\xC3\xA9.SET:12:1: empty origin line\n");
  EXPECT_EQ(dry("caf\xC3\xA9.set", 1).status, 0);

  const std::string not_found = " was not found. Are you sure you made one?\n";
  // Octal escapes end after three digits, so \233 is followed by a plain 2; a hex escape would
  // swallow it. CP437 shows 0x9B as ¢, which is \302\242 in UTF-8.
  EXPECT_EQ(dry("\2332J\23331m", 1).err, "\302\2422J\302\24231M" + not_found);
  EXPECT_EQ(check("2:280/464", "\2332J").err, "\302\2422J" + not_found);
}

TEST(Check, ABadAddressIsNamedBeforeTheSetIsLoaded) {
  ScopedTempDir dir;
  // MISSING.SET does not exist, so loading the set first would give 66 and not 64. The last
  // address is a good one spoilt by the text after it.
  for (const char* address : {"", "2:280", "fidonet", "2:280/464 (home)"}) {
    SCOPED_TRACE(address);
    BatchResult r = check(address, "MISSING.SET");
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tolva: --check: \"" + std::string(address) +
                         "\" is not an FTN address (zone:net/node, optionally .point and "
                         "@domain, such as 2:280/464 or 1:123/45.6@fidonet)\n");
  }
}

}  // namespace

// ---- The dry run of an output in place of echoorig.ctl ------------------------

namespace {

BatchResult dry_output(const EchoOutputs& outputs, std::uint64_t seed, bool readable = false,
                       bool verbose = false) {
  std::ostringstream out, err;
  BatchOutput o{out, err};
  int status = dry_run("SETS.CTL", seed, readable, o, {}, outputs, verbose);
  return {status, out.str(), err.str()};
}

// The counterpart of dry_output, with the writing done. Its texts are dropped: the tests compare
// the status and the files it leaves.
int real_output_run(const EchoOutputs& outputs, std::uint64_t seed) {
  std::ostringstream screen_text, causes;
  PickerScreen screen{screen_text, false, &causes, true};
  return picker_run("SETS.CTL", seed, screen, {}, &outputs);
}

// The tags name the three areas of three_echoes, so the pattern gives chat.org, cafe.org and
// news.org. A test may change outputs before it runs.
struct OutputDryRun : ::testing::Test {
  ScopedTempDir dir;
  EchoOutputs outputs;
  void SetUp() override {
    write_file("SETS.CTL", three_echoes());
    write_file("tags.txt", "12 CHAT\n7 CAFE\n150 NEWS\n");
    outputs.tags = "tags.txt";
    outputs.each = "{tag_lower}.org";
  }
};

TEST_F(OutputDryRun, ShowsEachFileTheRealRunWritesAndWritesNothing) {
  write_file("cafe.sdx", "index");
  for (std::uint64_t seed : {1ull, 977ull}) {
    SCOPED_TRACE(seed);
    BatchResult d = dry_output(outputs, seed);
    EXPECT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(d.err, "tolva: cafe.sdx would be removed (GoldED+'s index of cafe.org)\n");
    EXPECT_EQ(folder_entries("."), (std::vector<std::string>{"SETS.CTL", "cafe.sdx", "tags.txt"}));
    ASSERT_EQ(real_output_run(outputs, seed), 0);
    // The files are shown in the order of the echoes in the set, 12, 7, 150, and not by name.
    EXPECT_EQ(d.out, "==> chat.org <==\n" + read_file("chat.org") + "==> cafe.org <==\n" +
                         read_file("cafe.org") + "==> news.org <==\n" + read_file("news.org"));
    // The folder is put back for the next seed: the new files go, and the index, which the real
    // run removes, is made again.
    for (const char* name : {"chat.org", "cafe.org", "news.org"}) unlink(name);
    write_file("cafe.sdx", "index");
  }
}

TEST_F(OutputDryRun, ReadableOnATerminalAndTellingWithVerbose) {
  outputs.all_lines = true;
  outputs.crlf = true;
  // Area 150 has no tag here. A pattern with {area} needs none, so the run succeeds; with
  // {tag_lower} the same gap gives 65, as the next test shows.
  write_file("tags.txt", "12 CHAT\n7 CAFE\n");
  outputs.each = "{area}.org";
  BatchResult d = dry_output(outputs, 1, true, true);
  EXPECT_EQ(d.status, 0) << d.err;
  EXPECT_NE(
      d.out.find(
          "==> 7.org <==\necho 2 line 1\necho 2 line 2\nCaf\xc3\xa9 \xe2\x96\x91\xe2\x98\xba\n"),
      std::string::npos)
      << d.out;
  EXPECT_EQ(d.out.find('\r'), std::string::npos);
  EXPECT_EQ(d.err, "");
}

TEST_F(OutputDryRun, EndsWithTheRealRunsStatus) {
  struct Case {
    const char* name;
    std::function<void()> make;
    int status;
  } cases[] = {
      {"a read-only target",
       [] {
         write_file("news.org", "x");
         chmod("news.org", 0444);
       },
       73},
      {"an echo without a tag", [] { write_file("tags.txt", "12 CHAT\n7 CAFE\n"); }, 65},
      {"a tags file not there", [] { unlink("tags.txt"); }, 66},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    const std::vector<std::string> before = folder_entries(".");
    BatchResult d = dry_output(outputs, 1);
    EXPECT_EQ(d.status, c.status) << d.err;
    EXPECT_EQ(d.out, "");
    EXPECT_EQ(real_output_run(outputs, 1), c.status);
    // news.org would be written last, so an unchanged folder shows that the real run refuses a
    // read-only news.org before it writes chat.org or cafe.org.
    EXPECT_EQ(folder_entries("."), before);
    unlink("news.org");
    write_file("tags.txt", "12 CHAT\n7 CAFE\n150 NEWS\n");
  }
}

TEST_F(OutputDryRun, SynchronetShowsTheWholeNewFile) {
  const std::string ini =
      "[sub:A:CHAT]\r\nname=c\r\n[sub:A:CAFE]\r\n[sub:A:NEWS]\r\nfidonet_origin=old\r\n";
  write_file("msgs.ini", ini);
  // A control character goes into no msgs.ini: the line of the café has none.
  std::string set = three_echoes();
  set.replace(set.find("\xb0\x01"), 2, "\xb0!");
  write_file("SETS.CTL", set);
  write_file("tags.txt", "12 A:CHAT\n7 A:CAFE\n150 A:NEWS\n");
  // SetUp chose one file per echo; clearing that leaves msgs.ini as the one output.
  outputs.each.clear();
  outputs.synchronet = "msgs.ini";
  BatchResult d = dry_output(outputs, 5, false, true);
  EXPECT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(read_file("msgs.ini"), ini);
  // CHAT and CAFE have no fidonet_origin key and get one added; NEWS has one, so its value is
  // replaced.
  EXPECT_EQ(d.err,
            "tolva: msgs.ini: [sub:A:CHAT] fidonet_origin added\n"
            "tolva: msgs.ini: [sub:A:CAFE] fidonet_origin added\n"
            "tolva: msgs.ini: [sub:A:NEWS] fidonet_origin set\n");
  ASSERT_EQ(real_output_run(outputs, 5), 0);
  // This output is shown without a "==>" heading, so it can be compared with the file byte for
  // byte.
  EXPECT_EQ(d.out, read_file("msgs.ini"));
}

}  // namespace
