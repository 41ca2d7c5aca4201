// The real tolva's runs that write nothing, from a shell as cron or a
// sysop runs them: the dry run gives echoorig.ctl's bytes and nothing else,
// the check reports in the form compilers use and tells by its status
// whether the real run may follow.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
  echoes[1].lines[2] = "Caf\x82 \xb0\x01";
  return set_file_bytes(echoes);
}

const std::string old_echoorig = " 99 " + origin_line("an older line") + "\r\n";

struct DryRunCase {
  const char* name;
  std::vector<std::string> seed;  // the seed option as typed
  bool append;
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
  EXPECT_EQ(preview.out.size(), 3u * 66);
  EXPECT_EQ(read_file(bbs.path + "/echoorig.ctl"), old_echoorig);

  std::vector<std::string> real = c.seed;
  real.insert(real.end(), tail.begin(), tail.end());
  PipeRunResult run = run_piped(TOLVA_PROGRAM, real, bbs.path);
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  // The real run keeps its texts.
  EXPECT_NE(run.out.find("TOLVA " KEST_VERSION "."), std::string::npos);
  EXPECT_EQ(read_file(bbs.path + "/echoorig.ctl"),
            (c.append ? old_echoorig : std::string()) + preview.out);

  if (!c.append) {
    std::string command = "\"$TOLVA\" --dry-run";
    for (const std::string& s : c.seed) command += " " + s;
    PipeRunResult cmp = run_shell(command + " SETS.CTL | cmp - echoorig.ctl", bbs.path);
    EXPECT_EQ(cmp.exit_code, 0) << cmp.out << cmp.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tolva, DryRunOfTheRealProgram,
    testing::Values(DryRunCase{"Replace", {"--seed=3"}, false},
                    DryRunCase{"ReplaceSeedApart", {"--seed", "3"}, false},
                    DryRunCase{"ReplaceLargestSeed", {"--seed=18446744073709551615"}, false},
                    DryRunCase{"Append", {"--seed=3"}, true},
                    DryRunCase{"AppendOtherSeed", {"--seed", "12345"}, true}),
    [](const testing::TestParamInfo<DryRunCase>& test) { return std::string(test.param.name); });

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
  const UnwritableEchoOrig cases[] = {
      {"read-only (no write bit, whoever runs)",
       [](const std::string& bbs) {
         write_file(bbs + "/echoorig.ctl", old_echoorig);
         chmod((bbs + "/echoorig.ctl").c_str(), 0444);
       }},
      {"a folder", [](const std::string& bbs) { mkdir((bbs + "/echoorig.ctl").c_str(), 0755); }},
      {"a pipe", [](const std::string& bbs) { mkfifo((bbs + "/echoorig.ctl").c_str(), 0644); }},
      {"a link into a folder that does not exist",
       [](const std::string& bbs) {
         ASSERT_EQ(symlink("no/such/folder/echoorig.ctl", (bbs + "/echoorig.ctl").c_str()), 0);
       }},
  };
  for (const UnwritableEchoOrig& c : cases) {
    for (bool append : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (append ? ", appending" : ", replacing"));
      ScopedTempDir bbs;
      write_file(bbs.path + "/SETS.CTL", three_echoes());
      c.make(bbs.path);
      const std::vector<std::string> before = folder_entries(bbs.path);
      std::vector<std::string> args = {"--seed=3", "SETS.CTL"};
      if (append) args.insert(args.begin() + 1, "/A");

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
  EXPECT_EQ(r.exit_code, 66);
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
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(file_exists(bbs.path + "/echoorig.ctl"));
  }
}

// The cron line of the manual: the real run only when the check found
// nothing.
TEST(CheckOfTheRealProgram, ChecksBeforeItPicks) {
  ScopedTempDir bbs;
  const std::string cron_line = "\"$TOLVA\" --check=2:280/464 FIDO.SET && \"$TOLVA\" FIDO.SET";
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

}  // namespace
