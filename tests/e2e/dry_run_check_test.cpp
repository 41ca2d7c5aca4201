// The real tolva's runs that write nothing, from a shell as cron or a
// sysop runs them: the dry run gives echoorig.ctl's bytes and nothing else,
// the check reports in the form compilers use and tells by its status
// whether the real run may follow.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/pipe_run.h"
#include "tests/support/files/temp_folder.h"

namespace {

/// Three echoes of five lines, so that seeds draw different lines; one line
/// holds PC bytes beyond ASCII and a control byte.
std::string three_echoes() {
  std::vector<EchoLines> echoes;
  for (int area : {12, 7, 150}) {
    std::vector<std::string> lines;
    for (int n = 1; n <= 5; ++n)
      lines.push_back("area " + std::to_string(area) + " line " + std::to_string(n));
    echoes.push_back({area, lines});
  }
  // This is the third line of area 7. In the PC character set 0x82 is é and 0xB0 a shade block, so
  // when this line is drawn the comparison of bytes would catch a conversion to UTF-8 on the way
  // out.
  echoes[1].lines[2] = "Caf\x82 \xb0\x01";
  return set_file_bytes(echoes);
}

// A complete line of the output file: three columns of area number, a blank, the text and CR LF.
// Area 99 is not among those of three_echoes, so the line shows whether old content was kept or
// replaced.
const std::string old_echoorig = " 99 " + origin_line("an older line") + "\r\n";

struct DryRunCase {
  const char* name;
  std::vector<std::string> seed;  // the seed option as typed
  bool append;
  // Found by the test framework through the argument's type; without it a failure would print the
  // struct as raw bytes.
  friend void PrintTo(const DryRunCase& c, std::ostream* os) { *os << c.name; }
};

class DryRunOfTheRealProgram : public testing::TestWithParam<DryRunCase> {};

// After `tolva --seed=3 SETS.CTL`, `tolva --dry-run --seed=3 SETS.CTL | cmp -
// echoorig.ctl` holds; with /A the dry run gives the bytes that were added.
TEST_P(DryRunOfTheRealProgram, GivesTheBytesOfTheRealRun) {
  const DryRunCase c = GetParam();
  ScopedTempDir bbs;
  write_file(bbs.path + "/SETS.CTL", three_echoes());
  write_file(bbs.path + "/echoorig.ctl", old_echoorig);
  std::vector<std::string> tail = {"SETS.CTL"};
  if (c.append) tail.insert(tail.begin(), "/a");

  std::vector<std::string> dry = {"--dry-run"};
  dry.insert(dry.end(), c.seed.begin(), c.seed.end());
  dry.insert(dry.end(), tail.begin(), tail.end());
  PipeRunResult preview = run_piped(TOLVA_PROGRAM, dry, bbs.path);
  EXPECT_EQ(preview.exit_code, 0) << preview.err;
  EXPECT_EQ(preview.err, "");
  // One line for each of the three echoes and nothing else: 3 * 66 = 198 bytes.
  EXPECT_EQ(preview.out.size(), 3u * 66);
  // Checked before the real run, since afterwards a preview that had written the file could no
  // longer be told from it.
  EXPECT_EQ(read_file(bbs.path + "/echoorig.ctl"), old_echoorig);

  std::vector<std::string> real = c.seed;
  real.insert(real.end(), tail.begin(), tail.end());
  PipeRunResult run = run_piped(TOLVA_PROGRAM, real, bbs.path);
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  // The real run keeps its texts.
  EXPECT_NE(run.out.find("TOLVA " KEST_VERSION "."), std::string::npos);
  // Appending keeps the old line in front of the previewed bytes; replacing leaves the previewed
  // bytes alone.
  EXPECT_EQ(read_file(bbs.path + "/echoorig.ctl"),
            (c.append ? old_echoorig : std::string()) + preview.out);

  // After an append the file also holds the old line, so a plain comparison with the dry run's
  // output would differ.
  if (!c.append) {
    std::string command = "\"$TOLVA\" --dry-run";
    for (const std::string& s : c.seed) command += " " + s;
    // A real pipe into cmp, where the dash stands for standard input; its status is the
    // pipeline's, and 0 means equal bytes.
    PipeRunResult cmp = run_shell(command + " SETS.CTL | cmp - echoorig.ctl", bbs.path);
    EXPECT_EQ(cmp.exit_code, 0) << cmp.out << cmp.err;
  }
}

// The seed is given both with = and as a separate argument. The largest one is 2^64 - 1, which
// does not fit a signed 64-bit integer. The lambda makes the row's name part of the test's name,
// so rows need unique names of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Tolva, DryRunOfTheRealProgram,
    testing::Values(DryRunCase{"Replace", {"--seed=3"}, false},
                    DryRunCase{"ReplaceSeedApart", {"--seed", "3"}, false},
                    DryRunCase{"ReplaceLargestSeed", {"--seed=18446744073709551615"}, false},
                    DryRunCase{"Append", {"--seed=3"}, true},
                    DryRunCase{"AppendOtherSeed", {"--seed", "12345"}, true}),
    [](const testing::TestParamInfo<DryRunCase>& test) { return std::string(test.param.name); });

// A terminal gets readable glyphs where a pipe gets bytes, so the same dry run has two forms of
// output. The ESC in the text would begin a clear-screen sequence if passed on; it comes out as an
// arrow followed by the plain characters [2J.
TEST(DryRunOfTheRealProgram, OnATerminalShowsGlyphsAndNothingElse) {
  ScopedTempDir bbs;
  write_file(bbs.path + "/SETS.CTL",
             set_file_bytes({{7, {"Caf\x82 \xb0\x01\x1b[2J"}}, {42, {"plain"}}}));
  TerminalRun run(tolva_in(bbs.path, {"--dry-run", "SETS.CTL"}));
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.exit_code(), 0);
  expect_row(run, 1, "  7 Café ░☺←[2J");
  expect_row(run, 2, " 42 plain");
  expect_row(run, 3, "");
  // No banner, no wait message, no colours: the bytes ESC never came.
  EXPECT_EQ(run.output().find('\x1b'), std::string::npos) << run.output();
  EXPECT_FALSE(file_exists(bbs.path + "/echoorig.ctl"));
}

// Standard output stays empty because a script may be reading it as the file's bytes; the message
// goes to standard error. The name appears in capitals although it was typed in small letters.
TEST(DryRunOfTheRealProgram, AFailureSaysSoOnStandardErrorOnly) {
  ScopedTempDir bbs;
  PipeRunResult r = run_piped(TOLVA_PROGRAM, {"--dry-run", "/a", "none.set"}, bbs.path);
  EXPECT_EQ(r.exit_code, 66);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "NONE.SET was not found. Are you sure you made one?\n");
  EXPECT_FALSE(file_exists(bbs.path + "/echoorig.ctl"));
}

struct UnwritableEchoOrig {
  const char* name;
  void (*make)(const std::string& bbs);  // puts something unwritable where echoorig.ctl goes
};

// The dry run takes every step of the real run short of the write: where
// the real run cannot write echoorig.ctl, the dry run ends with the same
// status and the same cause on standard error, and still shows the bytes.
TEST(DryRunOfTheRealProgram, EndsWithTheStatusOfTheRealRun) {
  // The rows make the target unwritable through its mode, its kind or its place. The lambdas
  // capture nothing, so they convert to the plain function pointer of the struct.
  const UnwritableEchoOrig cases[] = {
      {"read-only (no write bit, whoever runs)",
       [](const std::string& bbs) {
         write_file(bbs + "/echoorig.ctl", old_echoorig);
         // Root could still open a file with this mode for writing; the expected 73 therefore
         // depends on tolva looking at the write bit itself.
         chmod((bbs + "/echoorig.ctl").c_str(), 0444);
       }},
      {"a folder", [](const std::string& bbs) { mkdir((bbs + "/echoorig.ctl").c_str(), 0755); }},
      {"a pipe", [](const std::string& bbs) { mkfifo((bbs + "/echoorig.ctl").c_str(), 0644); }},
      {"a link into a folder that does not exist",
       [](const std::string& bbs) {
         // The link itself can be made, but its target's folder is missing, so a file cannot be
         // created through it. ASSERT_EQ may stand here because the lambda returns void.
         ASSERT_EQ(symlink("no/such/folder/echoorig.ctl", (bbs + "/echoorig.ctl").c_str()), 0);
       }},
  };
  for (const UnwritableEchoOrig& c : cases) {
    for (bool append : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (append ? ", appending" : ", replacing"));
      // A new folder for every round, because the obstacle from the round before would get in the
      // way of make.
      ScopedTempDir bbs;
      write_file(bbs.path + "/SETS.CTL", three_echoes());
      c.make(bbs.path);
      // Taken after the obstacle is in place, so that a temporary file left by either run shows up
      // as a difference.
      const std::vector<std::string> before = folder_entries(bbs.path);
      std::vector<std::string> args = {"--seed=3", "SETS.CTL"};
      if (append) args.insert(args.begin() + 1, "/A");

      // The real run may go first because it must fail without writing, so the dry run meets the
      // same folder.
      PipeRunResult real = run_piped(TOLVA_PROGRAM, args, bbs.path);
      args.insert(args.begin(), "--dry-run");
      PipeRunResult dry = run_piped(TOLVA_PROGRAM, args, bbs.path);
      EXPECT_EQ(real.exit_code, 73) << real.err;
      EXPECT_EQ(dry.exit_code, real.exit_code) << dry.err;
      EXPECT_TRUE(dry.err.starts_with("tolva: echoorig.ctl: ")) << dry.err;
      EXPECT_EQ(dry.err, real.err);
      EXPECT_EQ(dry.out.size(), 3u * 66);
      EXPECT_EQ(folder_entries(bbs.path), before);
    }
  }
}

// Runs twice with one seed and compares the second file with the first. The refused seeds are a
// negative number, a fraction, 2^64 (one more than the largest) and an empty text; the file from
// the good runs must outlast them.
TEST(SeedOfTheRealProgram, TheSameSeedGivesTheSameFile) {
  ScopedTempDir bbs;
  write_file(bbs.path + "/SETS.CTL", three_echoes());
  std::string first;
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(run_piped(TOLVA_PROGRAM, {"--seed=977", "SETS.CTL"}, bbs.path).exit_code, 0);
    std::string file = read_file(bbs.path + "/echoorig.ctl");
    if (run == 0) first = file;
    EXPECT_EQ(file, first);
  }
  for (const char* bad : {"--seed=-1", "--seed=1.5", "--seed=18446744073709551616", "--seed="}) {
    SCOPED_TRACE(bad);
    PipeRunResult r = run_piped(TOLVA_PROGRAM, {bad, "SETS.CTL"}, bbs.path);
    EXPECT_EQ(r.exit_code, 64);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("tolva: --seed takes a whole number from 0 to 18446744073709551615"),
              std::string::npos)
        << r.err;
  }
  EXPECT_EQ(read_file(bbs.path + "/echoorig.ctl"), first);
}

TEST(OptionsOfTheRealProgram, AnUnknownOptionGivesTheUsage) {
  ScopedTempDir bbs;
  write_file(bbs.path + "/SETS.CTL", three_echoes());
  PipeRunResult r = run_piped(TOLVA_PROGRAM, {"--frobnicate", "SETS.CTL"}, bbs.path);
  EXPECT_EQ(r.exit_code, 64);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("tolva: unknown option --frobnicate\n")) << r.err;
  EXPECT_NE(r.err.find("Usage: tolva"), std::string::npos) << r.err;
  EXPECT_FALSE(file_exists(bbs.path + "/echoorig.ctl"));

  // -- lets a name begin with a dash; the DOS tail is upper-cased as ever.
  r = run_piped(TOLVA_PROGRAM, {"--", "-x.set"}, bbs.path);
  // Status 66, not 64, shows that -x.set was taken as a set's name and looked for, not refused as
  // an option.
  EXPECT_EQ(r.exit_code, 66);
  // An ordinary run says this on standard output, unlike the dry run, whose output is kept for the
  // bytes.
  EXPECT_NE(r.out.find("-X.SET was not found. Are you sure you made one?"), std::string::npos)
      << r.out;
}

TEST(CheckOfTheRealProgram, ReportAndStatus) {
  ScopedTempDir bbs;
  const std::string long_line(60, 'x');
  write_file(bbs.path + "/FIDO.SET",
             set_file_bytes({{12, {"fits", long_line, "", "fits"}}, {7, {"also fits"}}}));
  write_file(bbs.path + "/CLEAN.SET", set_file_bytes({{12, {"fits"}}}));
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out, err;
  };
  const Case cases[] = {
      {{"--check=2:280/464", "fido.set"},
       1,
       "FIDO.SET:12:2: 83 characters as an origin line, 4 over 79\n"
       "FIDO.SET:12:3: empty origin line\n"
       "FIDO.SET:12:4: repeats line 1, so that text comes up more often\n",
       ""},
      {{"--check", "1:123/45.6@fidonet", "/A", "FIDO.SET"},
       1,
       "FIDO.SET:12:2: 92 characters as an origin line, 13 over 79\n"
       "FIDO.SET:12:3: empty origin line\n"
       "FIDO.SET:12:4: repeats line 1, so that text comes up more often\n",
       ""},
      {{"--check=2:280/464", "CLEAN.SET"}, 0, "", ""},
      {{"--check=2:280/464", "NONE.SET"},
       66,
       "",
       "NONE.SET was not found. Are you sure you made one?\n"},
      {{"--check=2:280", "FIDO.SET"},
       64,
       "",
       "tolva: --check: \"2:280\" is not an FTN address (zone:net/node, optionally .point and "
       "@domain, such as 2:280/464 or 1:123/45.6@fidonet)\n"},
      {{"--check=2:280/464", "--dry-run", "FIDO.SET"},
       64,
       "",
       "tolva: --dry-run and --check do not go together\nTry tolva --help.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back());
    PipeRunResult r = run_piped(TOLVA_PROGRAM, c.arguments, bbs.path);
    EXPECT_EQ(r.exit_code, c.status);
    // Whole outputs are compared, so an extra finding or a stray message fails the test as well as
    // a missing one. Findings go to standard output with status 1, refusals to standard error with
    // 64 or 66.
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(file_exists(bbs.path + "/echoorig.ctl"));
  }
}

// The cron line of the manual: the real run only when the check found
// nothing.
TEST(CheckOfTheRealProgram, ChecksBeforeItPicks) {
  ScopedTempDir bbs;
  // && starts the second program if the first ends with 0, so status 1 from a finding is enough to
  // stop the pick.
  const std::string cron_line = "\"$TOLVA\" --check=2:280/464 FIDO.SET && \"$TOLVA\" FIDO.SET";
  // 57 + 9 + 14 = 80, one over the limit; the 56 characters used further down give 79 and just
  // fit.
  write_file(bbs.path + "/FIDO.SET", set_file_bytes({{12, {std::string(57, 'x')}}}));
  PipeRunResult r = run_shell(cron_line, bbs.path);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "FIDO.SET:12:1: 80 characters as an origin line, 1 over 79\n");
  EXPECT_FALSE(file_exists(bbs.path + "/echoorig.ctl"));

  write_file(bbs.path + "/FIDO.SET", set_file_bytes({{12, {std::string(56, 'x')}}}));
  r = run_shell(cron_line, bbs.path);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(read_file(bbs.path + "/echoorig.ctl"),
            " 12 " + origin_line(std::string(56, 'x')) + "\r\n");
}

// ---- Options that do not go together ---------------------------------------

TEST(OptionsOfTheRealProgram, WhatDoesNotGoTogetherIsRefused) {
  ScopedTempDir bbs;
  write_file(bbs.path + "/SETS.CTL", three_echoes());
  struct Case {
    std::vector<std::string> arguments;
    std::string err;  ///< its first line
    bool usage;       ///< the whole usage follows
  };
  // The set itself loads, so the refusals come from the options alone. The range 10-20 and the
  // list 12,30 share area 12, which would then have two addresses. Two equal --seed options are
  // refused too, although they agree.
  const Case cases[] = {
      {{"--check=2:280/464", "--seed=3", "SETS.CTL"},
       "tolva: --check and --seed do not go together: the check draws no line",
       false},
      {{"--seed", "3", "--check", "2:280/464", "SETS.CTL"},
       "tolva: --check and --seed do not go together: the check draws no line",
       false},
      {{"--dry-run", "--check=2:280/464", "SETS.CTL"},
       "tolva: --dry-run and --check do not go together",
       false},
      {{"--check=2:280/464", "-v", "SETS.CTL"},
       "tolva: --check and --verbose do not go together: the check draws no line",
       false},
      {{"--seed=1", "--seed=1", "SETS.CTL"}, "tolva: --seed is given twice", false},
      {{"--aka=12=21:1/100", "SETS.CTL"},
       "tolva: --aka needs --check: an AKA is an address to check echoes with",
       false},
      {{"--check=2:280/464", "--aka=12", "SETS.CTL"},
       "tolva: --aka: \"12\" is not AREAS=ADDRESS (AREAS an area from 1 to 200 such as 12, a "
       "range such as 12-20, or a list such as 12,14-16)",
       true},
      {{"--check=2:280/464", "--aka=20-12=21:1/100", "SETS.CTL"},
       "tolva: --aka: \"20-12=21:1/100\" is not AREAS=ADDRESS (AREAS an area from 1 to 200 such "
       "as 12, a range such as 12-20, or a list such as 12,14-16)",
       true},
      {{"--check=2:280/464", "--aka=12=21:01/100", "SETS.CTL"},
       "tolva: --aka: \"21:01/100\" has a leading zero, which no tosser prints: give the address "
       "as your mail software writes it, such as 21:1/100",
       true},
      {{"--check=2:280/464", "--aka=10-20=21:1/100", "--aka=12,30=21:1/101", "SETS.CTL"},
       "tolva: --aka: area 12 is given two addresses",
       true},
      {{"--also=", "SETS.CTL"}, "tolva: --also needs the name of a set", false},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    PipeRunResult r = run_piped(TOLVA_PROGRAM, c.arguments, bbs.path);
    EXPECT_EQ(r.exit_code, 64);
    EXPECT_EQ(r.out, "");
    // The first line has to match in full, with its line end. What follows is either the usage or,
    // checked exactly below, the short hint to ask for help.
    EXPECT_TRUE(r.err.starts_with(c.err + "\n")) << r.err;
    EXPECT_EQ(r.err.find("Usage: tolva") != std::string::npos, c.usage) << r.err;
    if (!c.usage) {
      EXPECT_EQ(r.err, c.err + "\nTry tolva --help.\n");
    }
    EXPECT_FALSE(file_exists(bbs.path + "/echoorig.ctl"));
  }
}

// ---- The dry run of /A onto an end mark with bytes after it -----------------

TEST(DryRunOfTheRealProgram, TellsWhatAppendingWouldDropAfterTheEndMark) {
  ScopedTempDir bbs;
  write_file(bbs.path + "/SETS.CTL", three_echoes());
  struct Case {
    std::string tail;  ///< what echoorig.ctl holds after its old line
    std::string err;
  };
  // The end mark itself is not counted as lost: of forty 0x1A bytes the first is the mark and 39
  // are reported. After the mark, "junk" and CR LF are 6 bytes; a single x is 1 and takes the
  // singular.
  const Case cases[] = {
      {"", ""},
      {"\x1a", ""},  // the end mark alone: written over, nothing lost
      {"\x1a"
       "junk\r\n",
       "tolva: echoorig.ctl: /A would drop the 6 bytes after its Ctrl-Z end mark\n"},
      {"\x1a"
       "x",
       "tolva: echoorig.ctl: /A would drop the 1 byte after its Ctrl-Z end mark\n"},
      {std::string(40, '\x1a'),
       "tolva: echoorig.ctl: /A would drop the 39 bytes after its Ctrl-Z end mark\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const std::string before = old_echoorig + c.tail;
    write_file(bbs.path + "/echoorig.ctl", before);
    PipeRunResult dry =
        run_piped(TOLVA_PROGRAM, {"--dry-run", "--seed=5", "/A", "SETS.CTL"}, bbs.path);
    EXPECT_EQ(dry.exit_code, 0);
    EXPECT_EQ(dry.err, c.err);
    EXPECT_EQ(dry.out.size(), 3u * 66);  // the bytes alone, as ever
    EXPECT_EQ(read_file(bbs.path + "/echoorig.ctl"), before);
    // The real run drops what the dry run said, and adds what it showed.
    ASSERT_EQ(run_piped(TOLVA_PROGRAM, {"--seed=5", "/A", "SETS.CTL"}, bbs.path).exit_code, 0);
    // The appended lines start right after the old line, where the mark stood, so both the mark
    // and its tail are gone.
    EXPECT_EQ(read_file(bbs.path + "/echoorig.ctl"), old_echoorig + dry.out);
  }
  // Replacing drops nothing it has to tell: the whole file goes.
  write_file(bbs.path + "/echoorig.ctl", old_echoorig +
                                             "\x1a"
                                             "junk");
  PipeRunResult replace = run_piped(TOLVA_PROGRAM, {"--dry-run", "SETS.CTL"}, bbs.path);
  EXPECT_EQ(replace.exit_code, 0);
  EXPECT_EQ(replace.err, "");
}

// ---- /A never glues or hides a line -------------------------------------------

// /A onto an echoorig.ctl whose last line has no CR LF (left so by a hand or
// another program, or before a Ctrl-Z): the run writes the CR LF first, in
// the same write, so the first new line stands on a line of its own; the
// dry run shows those bytes in front of the lines and says why.  A Ctrl-Z
// further back than the last 128 bytes stays (the cut never reaches it),
// and both runs say that readers stop there and how many bytes follow it.
// Every other byte of the file stays as it was.
TEST(DryRunOfTheRealProgram, AppendEndsTheLastLineAndTellsOfAHiddenEndMark) {
  ScopedTempDir bbs;
  write_file(bbs.path + "/SETS.CTL", three_echoes());
  const std::string no_end = "  5 OLD LINE NO END";
  const std::string old_far = old_echoorig + "\x1a" + std::string(200, 'x') + "\r\n";
  const std::string line_note =
      "tolva: echoorig.ctl: its last line has no CR LF: /A writes one before the new lines\n";
  struct Case {
    const char* name;
    std::string before;
    std::string kept;       // what stays of it, before the bytes the dry run shows
    std::string line_end;   // the bytes the run writes before the lines
    std::string dry_notes;  // the dry run's standard error
    std::string run_notes;  // the run's
  };
  const Case cases[] = {
      {"no CR LF", no_end, no_end, "\r\n", line_note, ""},
      {"no CR LF before a Ctrl-Z", no_end + "\x1a", no_end, "\r\n", line_note, ""},
      {"a lone CR", no_end + "\r", no_end + "\r", "\n",
       "tolva: echoorig.ctl: its last line ends in a CR alone: /A writes the LF before the new "
       "lines\n",
       ""},
      {"a whole last line", old_echoorig, old_echoorig, "", "", ""},
      {"a Ctrl-Z 200 bytes back", old_far, old_far, "",
       "tolva: echoorig.ctl: readers stop at its Ctrl-Z end mark 66 bytes into the file: the 202 "
       "bytes after it and the lines /A adds are not read\n",
       "tolva: echoorig.ctl: readers stop at its Ctrl-Z end mark 66 bytes into the file: the 202 "
       "bytes after it and the lines /A adds are not read\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(bbs.path + "/echoorig.ctl", c.before);
    PipeRunResult preview =
        run_piped(TOLVA_PROGRAM, {"--dry-run", "--seed=9", "/A", "SETS.CTL"}, bbs.path);
    EXPECT_EQ(preview.exit_code, 0) << preview.err;
    EXPECT_EQ(preview.err, c.dry_notes);
    EXPECT_TRUE(preview.out.starts_with(c.line_end)) << preview.out;
    EXPECT_EQ(preview.out.size(), c.line_end.size() + 3u * 66);
    EXPECT_EQ(read_file(bbs.path + "/echoorig.ctl"), c.before);

    PipeRunResult run = run_piped(TOLVA_PROGRAM, {"-q", "--seed=9", "/A", "SETS.CTL"}, bbs.path);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, c.run_notes);
    const std::string after = read_file(bbs.path + "/echoorig.ctl");
    EXPECT_EQ(after, c.kept + preview.out);
    // Every new line stands alone: the file ends in whole lines of 64 bytes.
    EXPECT_TRUE(after.ends_with(preview.out.substr(c.line_end.size())));
    EXPECT_EQ(after.substr(c.kept.size(), c.line_end.size() + 4), c.line_end + " 12 ");
  }
}

// The real run on a terminal tells of a hidden end mark after the screen's
// last clear, where it stays in view.
TEST(DryRunOfTheRealProgram, AHiddenEndMarkIsToldAfterTheScreenIsCleared) {
  ScopedTempDir bbs;
  write_file(bbs.path + "/SETS.CTL", three_echoes());
  write_file(bbs.path + "/echoorig.ctl", old_echoorig + "\x1a" + std::string(300, 'x'));
  TerminalRun run(tolva_in(bbs.path, {"--seed=2", "/A", "SETS.CTL"}));
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.exit_code(), 0);
  const std::string note = "readers stop at its Ctrl-Z end mark 66 bytes into the file";
  const std::string& shown = run.output();
  const std::size_t clear = shown.rfind("\x1b[2J");
  ASSERT_NE(clear, std::string::npos) << shown;
  EXPECT_NE(shown.find(note, clear), std::string::npos) << shown;
}

// ---- The check an FTN sysop needs -------------------------------------------

TEST(CheckOfTheRealProgram, AddressesAsTossersPrintThem) {
  ScopedTempDir bbs;
  write_file(bbs.path + "/FIDO.SET", set_file_bytes({{12, {std::string(48, 'x')}}}));
  struct Case {
    std::string address;
    int status;
    std::string out, err;
  };
  const std::string domain_32(32, 'd');
  // With 2:280/464 the line measures 48 + 9 + 14 = 71 and passes. A domain adds its length and the
  // @: the address grows to 9 + 33 = 42, so 48 + 42 + 14 = 104, 25 over 79. One more d makes the
  // domain 33 characters, and the address is refused with 64 and no finding. The leading zero rows
  // expect the corrected address in the message, with .01 turned into .1.
  const Case cases[] = {
      {"2:280/464", 0, "", ""},
      // A 4D form is 2 longer: 48 + 14 + 11 = 73 still fits.
      {"2:280/464.0", 0, "", ""},
      {"2:280/464@" + domain_32, 1, "FIDO.SET:12:1: 104 characters as an origin line, 25 over 79\n",
       ""},
      {"2:280/464@" + domain_32 + "d", 64, "",
       "tolva: --check: \"2:280/464@" + domain_32 +
           "d\" has a domain of 33 characters; an FTN domain has at most 32\n"},
      {"2:0280/464", 64, "",
       "tolva: --check: \"2:0280/464\" has a leading zero, which no tosser prints: give the "
       "address as your mail software writes it, such as 2:280/464\n"},
      {"002:280/464.01", 64, "",
       "tolva: --check: \"002:280/464.01\" has a leading zero, which no tosser prints: give the "
       "address as your mail software writes it, such as 2:280/464.1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    PipeRunResult r = run_piped(TOLVA_PROGRAM, {"--check=" + c.address, "FIDO.SET"}, bbs.path);
    EXPECT_EQ(r.exit_code, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(CheckOfTheRealProgram, AkasMeasureTheirEchoes) {
  ScopedTempDir bbs;
  // 57 characters: one too many with 2:280/464, just right with 21:1/100.
  const std::string line(57, 'x');
  write_file(
      bbs.path + "/FIDO.SET",
      set_file_bytes({{12, {line}}, {14, {line}}, {15, {line}}, {16, {line}}, {20, {line}}}));
  struct Case {
    std::vector<std::string> akas;
    std::string out;
  };
  const std::string over = ":1: 80 characters as an origin line, 1 over 79\n";
  // Areas with an AKA are measured with that address, the rest with the one given to --check.
  // 21:1/100 has 8 characters, so 57 + 8 + 14 = 79 fits, and 1:1/1 is shorter still. 2:280/4640
  // has 10 and gives 81. A range may span areas the set does not have: 14-20 covers 14, 15, 16 and
  // 20 here.
  const Case cases[] = {
      {{},
       "FIDO.SET:12" + over + "FIDO.SET:14" + over + "FIDO.SET:15" + over + "FIDO.SET:16" + over +
           "FIDO.SET:20" + over},
      {{"--aka=12,14-16=21:1/100"}, "FIDO.SET:20" + over},
      {{"--aka=12=21:1/100", "--aka=14-20=21:1/100"}, ""},
      {{"--aka=15=21:1/100", "--aka=12,20=1:1/1"}, "FIDO.SET:14" + over + "FIDO.SET:16" + over},
      // A longer AKA is named in the finding.
      {{"--aka=16=2:280/4640"},
       "FIDO.SET:12" + over + "FIDO.SET:14" + over + "FIDO.SET:15" + over +
           "FIDO.SET:16:1: 81 characters as an origin line from 2:280/4640, 2 over 79\n" +
           "FIDO.SET:20" + over},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"--check=2:280/464"};
    arguments.insert(arguments.end(), c.akas.begin(), c.akas.end());
    arguments.push_back("FIDO.SET");
    SCOPED_TRACE(c.akas.empty() ? "no AKA" : c.akas[0]);
    PipeRunResult r = run_piped(TOLVA_PROGRAM, arguments, bbs.path);
    EXPECT_EQ(r.exit_code, c.out.empty() ? 0 : 1) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

TEST(CheckOfTheRealProgram, EachFindingHasItsOwnText) {
  ScopedTempDir bbs;
  // Area 12 comes twice, which is why its findings also tell which echo they mean. Columns count
  // from 1: nine characters stand before the ^A, so it is at column 10. The literals are split
  // after the 0x8D byte because the C that follows would be read as one more hex digit.
  write_file(bbs.path + "/FIDO.SET", set_file_bytes({{12, {"Byte Barn\x01PID: x", "tab\there"}},
                                                     {7, {}},
                                                     {250, {"far out\x7f"}},
                                                     {12,
                                                      {"soft\x8d"
                                                       "CR",
                                                       "soft\x8d"
                                                       "CR"}},
                                                     {3, {"fine"}}}));
  PipeRunResult r = run_piped(TOLVA_PROGRAM, {"--check=2:280/464", "FIDO.SET"}, bbs.path);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "FIDO.SET:12:1: echo 1 (area 12): ^A (0x01) at column 10: it begins an FTN kludge "
            "line, which mail software hides\n"
            "FIDO.SET:12:2: echo 1 (area 12): control byte 0x09 at column 4: mail software may "
            "drop it or act on it\n"
            "FIDO.SET:7: no origin lines, so tolva writes no line for this echo\n"
            "FIDO.SET:250: area number is no whole number from 1 to 200: no message area has it\n"
            "FIDO.SET:250:1: 0x7F (DEL) at column 8: a control byte to mail software, which may "
            "drop it\n"
            "FIDO.SET:12: echo 4 (area 12): echo 1 has this area too, so echoorig.ctl gets two "
            "lines for it\n"
            "FIDO.SET:12:1: echo 4 (area 12): 0x8D at column 5: a soft CR in FTN, where mail "
            "software may break the line\n"
            "FIDO.SET:12:2: echo 4 (area 12): repeats line 1, so that text comes up more often\n"
            "FIDO.SET:12:2: echo 4 (area 12): 0x8D at column 5: a soft CR in FTN, where mail "
            "software may break the line\n");
  // What the check says of area 7 holds: tolva writes it no line.
  ASSERT_EQ(run_piped(TOLVA_PROGRAM, {"FIDO.SET"}, bbs.path).exit_code, 0);
  const std::string written = read_file(bbs.path + "/echoorig.ctl");
  // Five echoes minus the one without lines leave four, the two for area 12 and the one for 250
  // included.
  EXPECT_EQ(written.size(), 4u * 66);
  EXPECT_EQ(written.find("  7 "), std::string::npos);
}

// An LF inside a line of a hand-made CR LF set: the line rule ends the line
// there (so a set a Linux editor wrote, all LF, loads as it is), and the
// check says where; where the rest of the line then breaks the data, the
// cause says why.
TEST(CheckOfTheRealProgram, AnLfInsideALineOfACrLfSetIsTold) {
  ScopedTempDir bbs;
  struct Case {
    const char* what;
    std::string set;
    int status;
    std::string out;
    std::string err;
  };
  const std::string told =
      "ends at an LF without a CR, though the set's lines end with CR LF: what followed the LF "
      "on that line is read as the next line of the set\n";
  const Case cases[] = {
      {"the last line of the set", "  1\r\n 12\r\n  1\r\nab\ncd\r\n", 1, "HAND.SET:12:1: " + told,
       ""},
      {"a line whose rest becomes the next line", "  1\r\n 12\r\n  2\r\nab\ncd\r\nef\r\n", 1,
       "HAND.SET:12:1: " + told, ""},
      {"a set written with LF alone", "  1\n 12\n  2\nab\ncd\n", 0, "", ""},
      {"a rest that breaks the data", "  2\r\n 12\r\n  2\r\nab\ncd\r\nef\r\n 13\r\n  1\r\nx\r\n",
       65, "",
       "tolva: HAND.SET: area number: \"ef\" is not a usable number (origin line 1 of echo 1 ends "
       "at an LF without a CR, so the rest of that line was read as what follows it)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(bbs.path + "/HAND.SET", c.set);
    PipeRunResult r = run_piped(TOLVA_PROGRAM, {"--check=2:280/464", "HAND.SET"}, bbs.path);
    EXPECT_EQ(r.exit_code, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// ---- For cron and scripts ---------------------------------------------------

TEST(QuietOfTheRealProgram, SaysNothingButACause) {
  ScopedTempDir bbs;
  write_file(bbs.path + "/SETS.CTL", three_echoes());
  for (const char* quiet : {"-q", "--quiet"}) {
    SCOPED_TRACE(quiet);
    PipeRunResult r = run_piped(TOLVA_PROGRAM, {quiet, "--seed=4", "SETS.CTL"}, bbs.path);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(bbs.path + "/echoorig.ctl"),
              run_piped(TOLVA_PROGRAM, {"--dry-run", "--seed=4", "SETS.CTL"}, bbs.path).out);

    PipeRunResult missing = run_piped(TOLVA_PROGRAM, {quiet, "/A", "NONE.SET"}, bbs.path);
    EXPECT_EQ(missing.exit_code, 66);
    EXPECT_EQ(missing.out, "");
    EXPECT_TRUE(missing.err.starts_with("tolva: NONE.SET: ")) << missing.err;
    EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
  }
}

TEST(QuietOfTheRealProgram, OnATerminalShowsNothingAtAll) {
  ScopedTempDir bbs;
  write_file(bbs.path + "/SETS.CTL", three_echoes());
  TerminalRun run(tolva_in(bbs.path, {"-q", "SETS.CTL"}));
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.exit_code(), 0);
  // The terminal receives both output streams, so an empty string speaks for both of them.
  EXPECT_EQ(run.output(), "");  // no banner, no colours, no clearing
  EXPECT_EQ(read_file(bbs.path + "/echoorig.ctl").size(), 3u * 66);

  // A failure's cause reaches the terminal all the same, through standard error.
  TerminalRun failing(tolva_in(bbs.path, {"-q", "NONE.SET"}));
  ASSERT_TRUE(failing.wait_for_exit());
  EXPECT_EQ(failing.exit_code(), 66);
  EXPECT_TRUE(failing.output().starts_with("tolva: NONE.SET: ")) << failing.output();
  EXPECT_EQ(failing.output().find('\x1b'), std::string::npos) << failing.output();
}

// With -v and -q together the seed is the one thing said. It is read back from the message and
// given to a second run, which must then produce the same file although the first run chose its
// seed itself.
TEST(VerboseOfTheRealProgram, TellsTheSeedThatRepeatsTheRun) {
  ScopedTempDir bbs;
  write_file(bbs.path + "/SETS.CTL", three_echoes());
  for (const char* verbose : {"-v", "--verbose"}) {
    SCOPED_TRACE(verbose);
    PipeRunResult r = run_piped(TOLVA_PROGRAM, {verbose, "-q", "SETS.CTL"}, bbs.path);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    ASSERT_TRUE(r.err.starts_with("seed ") && r.err.ends_with("\n")) << r.err;
    // Takes off "seed " with its 5 characters and the line end, 6 in total; the assertion before
    // it makes sure both are there.
    const std::string seed = r.err.substr(5, r.err.size() - 6);
    EXPECT_EQ(seed.find_first_not_of("0123456789"), std::string::npos) << seed;
    const std::string first = read_file(bbs.path + "/echoorig.ctl");
    // Removed so that the file compared below must come from the second run.
    std::remove((bbs.path + "/echoorig.ctl").c_str());
    ASSERT_EQ(run_piped(TOLVA_PROGRAM, {"--seed=" + seed, "SETS.CTL"}, bbs.path).exit_code, 0);
    EXPECT_EQ(read_file(bbs.path + "/echoorig.ctl"), first);
    // The dry run tells it too, on standard error, its output the bytes alone.
    PipeRunResult dry =
        run_piped(TOLVA_PROGRAM, {"--dry-run", verbose, "--seed=" + seed, "SETS.CTL"}, bbs.path);
    EXPECT_EQ(dry.err, "seed " + seed + "\n");
    EXPECT_EQ(dry.out, first);
  }
}

/// A set of one echo whose lines all carry `tag`, so each set's lines show.
std::string tagged_set(int area, const std::string& tag) {
  // Makes two echoes: the first has three lines to draw from, the second, numbered area + 1, a
  // single one. Sets whose areas start 10 apart therefore share no area.
  return set_file_bytes({{area, {tag + " 1", tag + " 2", tag + " 3"}}, {area + 1, {tag + " x"}}});
}

TEST(AlsoOfTheRealProgram, SeveralSetsInOneWrite) {
  ScopedTempDir bbs;
  write_file(bbs.path + "/A.SET", tagged_set(10, "a"));
  write_file(bbs.path + "/B.SET", tagged_set(20, "b"));
  write_file(bbs.path + "/CAF\xC3\xA9.SET", tagged_set(30, "c"));  // CAFé.SET
  const std::vector<std::string> also = {"--also=b.set", "--also", "caf\xC3\xA9.set"};
  // Builds a command line of options, then the --also options, then the DOS tail. front comes by
  // value, so it can be extended and returned without touching the caller's lists.
  auto with = [&](std::vector<std::string> front, std::vector<std::string> tail) {
    front.insert(front.end(), also.begin(), also.end());
    front.insert(front.end(), tail.begin(), tail.end());
    return front;
  };

  // Replacing: the echoes of A, then B, then C, drawn from one seed.
  write_file(bbs.path + "/echoorig.ctl", old_echoorig);
  PipeRunResult dry =
      run_piped(TOLVA_PROGRAM, with({"--dry-run", "--seed=8"}, {"A.SET"}), bbs.path);
  ASSERT_EQ(dry.exit_code, 0) << dry.err;
  const std::vector<std::string> areas = {" 10", " 11", " 20", " 21", " 30", " 31"};
  ASSERT_EQ(dry.out.size(), areas.size() * 66);
  for (std::size_t i = 0; i < areas.size(); ++i)
    EXPECT_EQ(dry.out.substr(i * 66, 3), areas[i]) << dry.out;
  PipeRunResult run = run_piped(TOLVA_PROGRAM, with({"-q", "--seed=8"}, {"A.SET"}), bbs.path);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(read_file(bbs.path + "/echoorig.ctl"), dry.out);

  // Appending: all of it in one append.
  PipeRunResult more = run_piped(TOLVA_PROGRAM, with({"--seed=9"}, {"/A", "A.SET"}), bbs.path);
  ASSERT_EQ(more.exit_code, 0) << more.err;
  // The appended part equals a dry run with the same seed, here started after the append; that
  // works because the picks depend on the sets and the seed, not on what echoorig.ctl holds.
  EXPECT_EQ(
      read_file(bbs.path + "/echoorig.ctl"),
      dry.out +
          run_piped(TOLVA_PROGRAM, with({"--dry-run", "--seed=9"}, {"/A", "A.SET"}), bbs.path).out);

  // The check reports each set under its own name.
  write_file(bbs.path + "/B.SET", set_file_bytes({{20, {""}}}));
  PipeRunResult check =
      run_piped(TOLVA_PROGRAM, with({"--check=2:280/464"}, {"/A", "A.SET"}), bbs.path);
  EXPECT_EQ(check.exit_code, 1);
  // B.SET alone has an empty line, and the finding carries its name although A.SET is the main
  // set.
  EXPECT_EQ(check.out, "B.SET:20:1: empty origin line\n");
}

// Good sets come along to show that nothing of them is written when another set fails. Among the
// --also sets the first to fail decides the status: 65 for unusable data, 66 for a missing file. A
// wildcard or a character outside the PC set is refused as a name with 64.
TEST(AlsoOfTheRealProgram, AMissingOrBadSetWritesNothing) {
  ScopedTempDir bbs;
  write_file(bbs.path + "/A.SET", tagged_set(10, "a"));
  write_file(bbs.path + "/B.SET", tagged_set(20, "b"));
  write_file(bbs.path + "/BAD.SET", "  1\r\n 12\r\nxyz\r\n");
  struct Case {
    std::vector<std::string> also;
    int status;
    std::string not_found;  ///< the set the message names, if one is missing
  };
  const Case cases[] = {
      {{"--also=NONE.SET"}, 66, "NONE.SET"},
      {{"--also=B.SET", "--also=none.set"}, 66, "NONE.SET"},
      {{"--also=BAD.SET", "--also=NONE.SET"}, 65, ""},  // the first failure decides
      {{"--also=NONE.SET", "--also=BAD.SET"}, 66, "NONE.SET"},
      {{"--also=B*.SET"}, 64, ""},
      {{"--also=\xE2\x82\xAC.SET"}, 64, ""},  // € is no PC character
  };
  for (const Case& c : cases) {
    for (const char* mode : {"", "/A", "--dry-run", "--check"}) {
      SCOPED_TRACE(c.also.back() + " " + mode);
      // Written anew for each mode, so that a run that changed the file cannot affect the next
      // round.
      write_file(bbs.path + "/echoorig.ctl", old_echoorig);
      std::vector<std::string> arguments;
      // mode is a pointer, and comparing it with a literal directly would compare addresses; the
      // string makes it a comparison of text.
      if (mode == std::string("--dry-run")) arguments.push_back(mode);
      if (mode == std::string("--check")) arguments.push_back("--check=2:280/464");
      arguments.insert(arguments.end(), c.also.begin(), c.also.end());
      if (mode == std::string("/A")) arguments.push_back(mode);
      arguments.push_back("A.SET");
      PipeRunResult r = run_piped(TOLVA_PROGRAM, arguments, bbs.path);
      EXPECT_EQ(r.exit_code, c.status) << r.out << r.err;
      EXPECT_EQ(read_file(bbs.path + "/echoorig.ctl"), old_echoorig);
      if (!c.not_found.empty()) {
        // The modes do not put this message on the same stream, so both are searched together.
        EXPECT_NE((r.out + r.err).find(c.not_found + " was not found. Are you sure you made one?"),
                  std::string::npos)
            << r.out << r.err;
      }
      // For the empty mode this reads the closing NUL, so the condition is simply false. /A and
      // the plain run are left out because they print their texts on standard output.
      if (mode[0] == '-') {  // not a line of A before B failed
        EXPECT_EQ(r.out, "");
      }
    }
  }
}

}  // namespace
