#include "picker/picker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <sstream>

#include "platform/text/cp437.h"
#include "tests/support/files/file_size_limit.h"
#include "tests/support/files/scoped_variable.h"
#include "tests/support/files/temp_folder.h"

namespace {

using namespace std::string_literals;

const std::string banner = "TOLVA 1.21. Random origin lines for QBBS echo areas, by KEST";
const std::string wait = "TOLVA is doing it's thing. Hold on for a few seconds.........";
const std::string not_found = " was not found. Are you sure you made one?";
/// What a plain run always prints before it loads.
const std::string start = banner + "\n\n" + wait + "\n";

std::string line60(std::string_view text) { return fixed_text(text, 60); }

struct RunResult {
  int status;
  std::string screen;
  std::string causes;  ///< what went to standard error
};

RunResult run(std::string_view command_line, std::uint64_t seed = 1, bool ansi = false) {
  std::ostringstream out, causes;
  PickerScreen screen{out, ansi, &causes};
  int status = picker_run(command_line, seed, screen);
  return {status, out.str(), causes.str()};
}

// ---- Banner and command line ----------------------------------------------

TEST(PickerBanner, IsSixtyCharacters) {
  EXPECT_EQ(picker_banner, banner);
  EXPECT_EQ(picker_banner.size(), 60u);
  EXPECT_TRUE(picker_banner.starts_with("TOLVA 1.21. "));
}

TEST(PickerCommandLine, EveryForm) {
  struct Case {
    std::string command_line;
    bool append_mode;
    std::string name;
  };
  const Case cases[] = {
      {"", false, ""},
      {"   ", false, ""},
      {"sets.ctl", false, "SETS.CTL"},
      {"   Sets.Ctl", false, "SETS.CTL"},
      {"sets.ctl  ", false, "SETS.CTL  "},  // blanks after the name stay
      {"c:\\bbs\\sets.ctl", false, "C:\\BBS\\SETS.CTL"},
      {"/A SET1", true, "SET1"},
      {"/a set1", true, "SET1"},
      {"  /a set1", true, "SET1"},
      {"/ASET1", true, "ET1"},
      {"/A\tSET1", true, "SET1"},
      {"/A  SET1", true, " SET1"},
      {"/A ", true, ""},
      {"/A /A X", true, "/A X"},
      {"/B SET1", false, "/B SET1"},
      {"SET1 /A", false, "SET1 /A"},
      {"-a set1", false, "-A SET1"},
      {"caf\xe9.ctl", false, "CAF\xe9.CTL"},  // only a-z change
      // The command line ends at its first CR or LF, as a DOS one did: a
      // crontab or script saved with DOS line ends passes the CR along.
      {"SETS.CTL\r", false, "SETS.CTL"},
      {"sets.ctl\r\n", false, "SETS.CTL"},
      {"/a set1\rjunk", true, "SET1"},
      {"set1\nset2", false, "SET1"},
      {"\r/A SET1", false, ""},
      // A command line arrives in UTF-8 and names the file by its PC bytes;
      // one that is no UTF-8 (a batch file from the DOS machine) already is.
      {"caf\xC3\xA9.ctl", false, "CAF\x82.CTL"},
      {"/a \xE2\x96\x91\xC3\xA9", true, "\xB0\x82"},
      {"\2332J\23331mX", false, "\2332J\23331MX"},  // \233 is the byte 0x9B
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.command_line + "]");
    PickerRequest request = take_command_line(c.command_line);
    EXPECT_EQ(request.append_mode, c.append_mode);
    EXPECT_EQ(request.origin_set_name, c.name);
  }
  // A character the PC's character set lacks makes the name unusable.
  for (const char* alone :
       {"/A", "/a", "  /A", "/A\r", "\xE2\x82\xAC.CTL", "/A \302\2332J", "\xE6\x97\xA5.CTL"}) {
    SCOPED_TRACE(alone);
    try {
      take_command_line(alone);
      ADD_FAILURE() << "taken";
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind, FailureKind::unusable_name);
    }
  }
}

TEST(PickerCommandLine, ArgumentsJoinedByBlanks) {
  struct Case {
    std::vector<const char*> argv;
    std::string command_line;
  };
  const Case cases[] = {
      {{"tolva"}, ""},
      {{"tolva", "sets.ctl"}, "sets.ctl"},
      {{"tolva", "/a", "sets.ctl"}, "/a sets.ctl"},
      {{"tolva", "/A", "my", "set"}, "/A my set"},
      {{"tolva", "--help", "x"}, "--help x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command_line);
    EXPECT_EQ(command_line_of(static_cast<int>(c.argv.size()), c.argv.data()), c.command_line);
  }
  // The usage documents every exit status.
  for (const char* status : {" 0 ", "64", "65", "66", "73", "74"}) {
    EXPECT_NE(picker_usage().find(status), std::string::npos) << status;
  }
}

// ---- Choosing a line -------------------------------------------------------

/// The draw at the fraction num / den of [0, 1) (num below 1024): the
/// first draw whose fraction is num / den or more.
std::uint64_t at(std::uint64_t num, std::uint64_t den) { return (num * draw_span + den - 1) / den; }
std::uint64_t below(std::uint64_t draw) { return draw - 1; }

TEST(PickerChoice, ChosenLineAtTheBoundaries) {
  const std::uint64_t last = draw_span - 1;
  struct Case {
    std::uint64_t draw;
    int origin_count;
    int line;
  };
  const Case cases[] = {
      {0, 0, 1},
      {last, 0, 1},
      {0, 1, 1},
      {at(1, 2), 1, 1},
      {last, 1, 1},
      {0, 2, 1},
      {below(at(1, 2)), 2, 1},
      {at(1, 2), 2, 2},
      {last, 2, 2},
      {0, 3, 1},
      {below(at(3, 8)), 3, 1},
      {at(3, 8), 3, 2},
      {below(at(5, 8)), 3, 2},
      {at(5, 8), 3, 3},
      {last, 3, 3},
      {below(at(1, 4)), 5, 1},
      {at(1, 4), 5, 2},
      {below(at(3, 4)), 5, 4},
      {at(3, 4), 5, 5},
      {0, 35, 1},
      {below(at(3, 72)), 35, 1},
      {at(3, 72), 35, 2},
      {last, 35, 35},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(draw_origin_line(c.draw, c.origin_count), c.line)
        << "draw=" << c.draw << " c=" << c.origin_count;
  }
}

TEST(PickerChoice, ChancesOverEvenlySpreadDraws) {
  // Draws spread evenly over [0, 1) show each line's exact share: the first
  // and last 1.5 / (c + 1), those between 1 / (c + 1).
  constexpr int draws = 720720;  // divisible by every c + 1 used
  for (int c : {1, 2, 3, 5, 35}) {
    SCOPED_TRACE(c);
    std::vector<int> hits(c + 1);
    constexpr std::uint64_t step = draw_span / draws;
    for (int i = 0; i < draws; ++i) ++hits[draw_origin_line(i * step + step / 2, c)];
    for (int line = 1; line <= c; ++line) {
      double share = c == 1 ? 1.0 : (line == 1 || line == c) ? 1.5 / (c + 1) : 1.0 / (c + 1);
      EXPECT_NEAR(static_cast<double>(hits[line]) / draws, share, 2.0 / draws) << line;
    }
  }
}

/// The line as the system has always drawn it, in double precision: the
/// rule that draw_origin_line gives in whole numbers.
int floating_draw(double u, int origin_count) {
  int r = static_cast<int>(std::floor(u * (origin_count + 1) + 0.5));
  return std::clamp(r, 1, std::max(origin_count, 1));
}
double fraction_of(std::uint64_t draw) { return static_cast<double>(draw) * 0x1.0p-53; }

// The same line as the double-precision rule for every draw tried: the
// generator's draws for many seeds, and every draw within a few steps of
// each place where the line changes (where the two roundings of the
// double-precision rule decide), for every count an entry can have.  Run
// on every machine the programs are built for, amd64, arm64 and armhf.
TEST(PickerChoice, TheSameLineAsTheDoublePrecisionRule) {
  int differing = 0;
  auto compare = [&](std::uint64_t draw, int c) {
    int want = floating_draw(fraction_of(draw), c);
    int got = draw_origin_line(draw, c);
    if (got != want && ++differing <= 10) {
      ADD_FAILURE() << "draw " << draw << ", " << c << " lines: " << got << ", not " << want;
    }
  };
  for (std::uint64_t seed = 0; seed < 600; ++seed) {
    OriginGenerator generator(seed * 0x9e3779b97f4a7c15u);
    for (int i = 0; i < 200; ++i) {
      std::uint64_t draw = generator.next();
      for (int c = 0; c <= max_origin_lines; ++c) compare(draw, c);
    }
  }
  for (int c = 0; c <= max_origin_lines; ++c) {
    for (int step = 0; step <= c + 1; ++step) {
      // Where u * (c + 1) + 0.5 crosses step: u = (2 step - 1) / (2 (c + 1)).
      std::uint64_t edge = step == 0 ? 0 : at(2 * step - 1, 2 * (c + 1));
      for (std::uint64_t d = edge < 64 ? 0 : edge - 64; d < edge + 64 && d < draw_span; ++d) {
        compare(d, c);
      }
    }
    for (std::uint64_t d = draw_span - 4096; d < draw_span; ++d) compare(d, c);
  }
  EXPECT_EQ(differing, 0);
}

TEST(PickerChoice, GeneratorGivesTheTableChances) {
  // For three lines 3/8, 1/4, 3/8; chi-square with 2 degrees of freedom
  // stays below 13.8 but for one seed in a thousand (the seed is fixed).
  OriginGenerator generator(20240601);
  constexpr int draws = 400000;
  int hits[4] = {};
  for (int i = 0; i < draws; ++i) {
    std::uint64_t draw = generator.next();
    ASSERT_LT(draw, draw_span);
    ++hits[draw_origin_line(draw, 3)];
  }
  const double share[4] = {0, 3.0 / 8, 1.0 / 4, 3.0 / 8};
  double chi_square = 0;
  for (int line = 1; line <= 3; ++line) {
    double expected = share[line] * draws;
    chi_square += (hits[line] - expected) * (hits[line] - expected) / expected;
  }
  EXPECT_LT(chi_square, 13.8) << hits[1] << " " << hits[2] << " " << hits[3];
}

TEST(PickerChoice, NeighbouringSeedsDrawDifferentSequences) {
  OriginGenerator a(10000), b(10001);
  EXPECT_NE(a.next(), b.next());
}

// ---- The output line -------------------------------------------------------

TEST(PickerOutputLine, EveryKindOfAreaNumber) {
  const std::string origin = line60("  My BBS * origin line   ");
  struct Case {
    double area;
    std::string front;  // the line up to the origin line
  };
  const Case cases[] = {
      {0, "  0 "},
      {5, "  5 "},
      {9, "  9 "},
      {10, " 10 "},
      {87, " 87 "},
      {99, " 99 "},
      {100, "100 "},
      {150, "150 "},
      {999, "999 "},
      {1000, "1000 "},
      {32767, "32767 "},
      {12345678, "12345678 "},
      {100000000, "100000000 "},
      {1e20, "100000000000000000000 "},
      {-5, "  -5 "},
      {-123, "  -123 "},
      {-32768, "  -32768 "},
      {2.5, "  2.5 "},
      {0.1, "  0.1 "},
      {10.25, " 10.25 "},
      {99.5, " 99.5 "},
      {100.5, "100.5 "},
      {-0.5, "  -0.5 "},
      {9.5, "   9.5 "},  // between 9 and 10 both blank rules apply
      {1.0 / 3, "  0.3333333333333333 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.front);
    std::string line = output_line(c.area, origin);
    EXPECT_EQ(line, c.front + origin);
    if (c.area >= 0 && c.area <= 999 && c.area == std::floor(c.area)) {
      EXPECT_EQ(line.size(), 64u);
    }
  }
  EXPECT_EQ(output_line(-0.0, origin), "  0 " + origin);
}

// ---- The run ---------------------------------------------------------------

const std::string one_entry = "1\r\n7\r\n1\r\n  Alpha BBS\r\n";

TEST(PickerRun, WritesOneLinePerEntryInSlotOrder) {
  ScopedTempDir dir;
  write_file("SETS.CTL",
             "4\r\n5\r\n1\r\nFive\r\n87\r\n1\r\nEighty-seven   \r\n150\r\n1\r\nOne fifty\r\n"
             "5\r\n1\r\nFive again\r\n");
  write_file("echoorig.ctl", "old contents\r\n");
  RunResult r = run("sets.ctl");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.screen, start + "\n");
  EXPECT_EQ(r.causes, "");
  EXPECT_EQ(read_file("echoorig.ctl"),
            "  5 " + line60("Five") + "\r\n" + " 87 " + line60("Eighty-seven") + "\r\n" + "150 " +
                line60("One fifty") + "\r\n" + "  5 " + line60("Five again") + "\r\n");
}

TEST(PickerRun, ChoosesAmongTheLinesWithOneDrawPerEntry) {
  ScopedTempDir dir;
  // The entry without lines still takes its draw, and writes nothing.
  write_file("SETS.CTL", "3\r\n1\r\n0\r\n2\r\n3\r\nL1\r\nL2\r\nL3\r\n3\r\n1\r\nOnly\r\n");
  std::set<std::string> seen;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    ASSERT_EQ(run("SETS.CTL", seed).status, 0);
    OriginGenerator generator(seed);
    generator.next();
    int r = draw_origin_line(generator.next(), 3);
    std::string expected =
        "  2 " + line60("L" + std::to_string(r)) + "\r\n" + "  3 " + line60("Only") + "\r\n";
    EXPECT_EQ(read_file("echoorig.ctl"), expected) << seed;
    seen.insert(read_file("echoorig.ctl").substr(4, 2));
  }
  EXPECT_EQ(seen, (std::set<std::string>{"L1", "L2", "L3"}));
}

// A seed names a run: the same seed and the same set give the same
// echoorig.ctl byte for byte, and every one of the seed's 64 bits counts.
TEST(PickerRun, TheSameSeedRepeatsTheRunByteForByte) {
  ScopedTempDir dir;
  std::string set = "25\r\n";
  for (int slot = 1; slot <= 25; ++slot) {
    set += std::to_string(slot) + "\r\n35\r\n";
    for (int line = 1; line <= 35; ++line)
      set += "S" + std::to_string(slot) + "L" + std::to_string(line) + "\r\n";
  }
  write_file("FULL.CTL", set);
  auto echoorig_for = [](std::uint64_t seed) {
    EXPECT_EQ(run("FULL.CTL", seed).status, 0);
    return read_file("echoorig.ctl");
  };
  constexpr std::uint64_t seed = 0xfedcba9876543210;
  const std::string first = echoorig_for(seed);
  EXPECT_EQ(first.size(), 25u * 66);
  EXPECT_EQ(echoorig_for(seed), first);
  EXPECT_NE(echoorig_for(seed ^ (std::uint64_t{1} << 63)), first);
  EXPECT_NE(echoorig_for(seed ^ 1), first);
}

// The generator kind is part of what a seed means: a 64-bit Mersenne Twister,
// its first draw for the standard's default seed taken from the top 53 bits.
TEST(PickerRun, TheGeneratorIsTheStandardMersenneTwister) {
  OriginGenerator generator(5489);
  EXPECT_EQ(generator.next(), 14514284786278117030u >> 11);
}

TEST(PickerRun, AppendMode) {
  struct Case {
    const char* name;
    std::string set;
    std::optional<std::string> before;  // nullopt: no echoorig.ctl
    std::string after;
  };
  const std::string seven = "  7 " + line60("  Alpha BBS") + "\r\n";
  const Case cases[] = {
      {"created when missing", one_entry, std::nullopt, seven},
      {"added at the end", one_entry, "  1 old\r\n", "  1 old\r\n" + seven},
      {"over a Ctrl-Z", one_entry, "  1 old\r\n\x1a", "  1 old\r\n" + seven},
      {"over the first Ctrl-Z of the last 128 bytes", one_entry, "  1 old\r\n\x1a\x1a\x1a\x1a",
       "  1 old\r\n" + seven},
      {"no entries: unchanged", "0\r\n", "  1 old\r\n\x1a", "  1 old\r\n\x1a"},
      {"no entries: created empty", "0\r\n", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    write_file("SET1", c.set);
    if (c.before) write_file("echoorig.ctl", *c.before);
    RunResult r = run("/a set1");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.screen, start);  // no empty line before appending
    EXPECT_EQ(read_file("echoorig.ctl"), c.after);
  }
}

TEST(PickerRun, NoEntriesEmptiesTheFile) {
  ScopedTempDir dir;
  write_file("EMPTY.CTL", "  0\r\n");
  write_file("ECHOORIG.CTL", "old\r\n");
  EXPECT_EQ(run("empty.ctl").status, 0);
  EXPECT_EQ(read_file("ECHOORIG.CTL"), "");
  EXPECT_FALSE(file_exists("echoorig.ctl"));  // the old file was replaced, not joined
}

TEST(PickerRun, FailuresLeaveEchoorigUntouched) {
  struct Case {
    const char* command_line;
    int status;
    std::string message;  // the line after the empty line, or "" for none
  };
  const Case cases[] = {
      {"", 66, not_found},
      {"   ", 66, not_found},
      {"/A ", 66, not_found},
      {"/AX", 66, not_found},
      {"missing.ctl", 66, "MISSING.CTL" + not_found},
      {"/a set1", 66, "SET1" + not_found},
      {"SUB\\SETS.CTL", 66, "SUB\\SETS.CTL" + not_found},
      {"/A", 64, ""},
      {"S*.CTL", 64, ""},
      {"SETS?.CTL", 64, ""},
      {"NODIR\\SETS.CTL", 64, ""},
      {"Q:\\SETS.CTL", 64, ""},
      {"SUB", 64, ""},
      {"short.ctl", 65, ""},
      {"bad.ctl", 65, ""},
      {"big.ctl", 65, ""},
      {"fraction.ctl", 65, ""},
  };
  ::unsetenv("DOS_DRIVE_Q");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command_line);
    ScopedTempDir dir;
    ::mkdir("SUB", 0755);
    write_file("SHORT.CTL", "2\r\n7\r\n1\r\nline\r\n");
    write_file("BAD.CTL", "1\r\nseven\r\n1\r\nline\r\n");
    write_file("BIG.CTL", "26\r\n");
    write_file("FRACTION.CTL", "1\r\n7\r\n1.5\r\nline\r\nline\r\n");
    write_file("echoorig.ctl", "untouched\r\n\x1a");
    RunResult r = run(c.command_line);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.screen, start + "\n" + (c.message.empty() ? "" : c.message + "\n"));
    // The cause, for cron's mail: one line, even where the screen says nothing.
    EXPECT_EQ(r.causes.rfind("tolva: ", 0), 0u) << r.causes;
    EXPECT_EQ(std::count(r.causes.begin(), r.causes.end(), '\n'), 1) << r.causes;
    EXPECT_EQ(read_file("echoorig.ctl"), "untouched\r\n\x1a");
  }
}

TEST(PickerRun, FailingToWriteEchoorig) {
  ScopedTempDir dir;
  std::string set = "25\r\n";
  for (int slot = 1; slot <= 25; ++slot) set += "1\r\n1\r\nline\r\n";
  write_file("SETS.CTL", set);
  write_file("echoorig.ctl", "old\r\n");
  // The 25 output lines pass the file size limit: the write fails part way.
  RunResult replaced, appended;
  {
    ScopedFileSizeLimit small(1000);
    replaced = run("SETS.CTL");
    appended = run("/A SETS.CTL");
  }

  EXPECT_EQ(replaced.status, 73);
  EXPECT_EQ(replaced.screen, start + "\n\n");
  EXPECT_EQ(replaced.causes.rfind("tolva: echoorig.ctl: ", 0), 0u) << replaced.causes;
  EXPECT_EQ(appended.causes.rfind("tolva: echoorig.ctl: ", 0), 0u) << appended.causes;
  EXPECT_EQ(appended.status, 73);
  EXPECT_EQ(appended.screen, start + "\n");
  EXPECT_EQ(read_file("echoorig.ctl"), "old\r\n");

  ::mkdir("DIR", 0755);
  ::rename("echoorig.ctl", "DIR/x");
  ::rename("DIR", "echoorig.ctl");  // a folder where the file belongs: it cannot be written
  EXPECT_EQ(run("SETS.CTL").status, 73);
  EXPECT_EQ(run("/A SETS.CTL").status, 73);
}

// The set's name on the command line is the PC's name of the file, whose
// host name is UTF-8; a file an older version made under the raw PC bytes is
// found by them too.
TEST(PickerRun, NamesTheSetInUtf8) {
  ScopedTempDir dir;
  write_file("CAF\xC3\xA9.CTL", one_entry);  // CAFé.CTL
  EXPECT_EQ(run("caf\xC3\xA9.ctl").status, 0);
  EXPECT_EQ(read_file("echoorig.ctl"), "  7 " + line60("  Alpha BBS") + "\r\n");
  write_file("OLD\x82.CTL", "1\r\n9\r\n1\r\nOld\r\n");
  EXPECT_EQ(run("old\xC3\xA9.ctl").status, 0);
  EXPECT_EQ(read_file("echoorig.ctl"), "  9 " + line60("Old") + "\r\n");
  EXPECT_EQ(run("/A \xE2\x82\xAC.CTL").status, 64);  // the euro sign: no PC name
}

/// True when `text` is UTF-8 without a control character (C0, DEL or C1)
/// but the line end.
bool only_glyphs(std::string_view text) {
  while (!text.empty()) {
    Utf8Step step = utf8_decode(text);
    if (step.length == 0 || step.code == 0xFFFD) return false;
    char32_t c = step.code;
    if ((c < 0x20 && c != '\n') || (c >= 0x7F && c < 0xA0)) return false;
    text.remove_prefix(static_cast<std::size_t>(step.length));
  }
  return true;
}

// A name from outside reaches the screen only as its PC glyphs: C1 bytes
// such as 0x9B (CSI on an 8-bit terminal) show as the PC's cent sign, in
// UTF-8 on a terminal and in plain output alike.  A terminal whose locale is
// not UTF-8 gets a letter's ASCII letter (à as a) and "?" for the rest.
TEST(PickerRun, NamesReachTheScreenAsGlyphsOnly) {
  ScopedTempDir dir;
  // Octal escapes: \233 is the byte 0x9B, \302\242 the UTF-8 of the cent sign.
  const std::string hostile = "\2332J\23331mX\x85";
  const std::string glyphs = "\302\2422J\302\24231MX\xC3\xA0";  // ¢2J¢31MXà
  {
    ScopedVariable utf8("LC_ALL", "C.UTF-8");
    RunResult plain = run(hostile);
    EXPECT_EQ(plain.status, 66);
    EXPECT_EQ(plain.screen, start + "\n" + glyphs + not_found + "\n");
    RunResult terminal = run(hostile, 1, true);
    EXPECT_NE(terminal.screen.find("40m" + glyphs + not_found), std::string::npos);
  }
  {
    ScopedVariable latin("LC_ALL", "C");
    EXPECT_EQ(run(hostile).screen, start + "\n" + glyphs + not_found + "\n");
    RunResult terminal = run(hostile, 1, true);
    EXPECT_NE(terminal.screen.find("40m?2J?31MXa" + not_found), std::string::npos);
  }
  EXPECT_TRUE(only_glyphs(run(hostile).screen));
}

TEST(PickerRun, TerminalGetsColoursAndClearing) {
  ScopedTempDir dir;
  write_file("SETS.CTL", one_entry);
  const std::string clear = "\x1b[0m\x1b[H\x1b[2J";
  const std::string screen_start =
      clear + "\x1b[0;97;41m" + banner + "\x1b[0m\n\n" + "\x1b[0;96;40m" + wait + "\x1b[0m\n";
  RunResult ok = run("sets.ctl", 1, true);
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.screen, screen_start + "\n" + clear + "\x1b[0m");
  RunResult appended = run("/A sets.ctl", 1, true);
  EXPECT_EQ(appended.screen, screen_start + clear + "\x1b[0m");

  // A failure keeps the screen, the message blinking light red on black.
  RunResult missing = run("none", 1, true);
  EXPECT_EQ(missing.status, 66);
  EXPECT_EQ(missing.screen,
            screen_start + "\n\x1b[0;5;91;40mNONE" + not_found + "\x1b[0m\n\x1b[0m");
  RunResult silent = run("/A", 1, true);
  EXPECT_EQ(silent.screen, screen_start + "\n\x1b[0m");
}

TEST(PickerRun, PlainLinesHoldNoEscapeSequence) {
  ScopedTempDir dir;
  write_file("SETS.CTL", one_entry);
  for (const char* command_line : {"sets.ctl", "/a sets.ctl", "none", "/A", "S*"}) {
    EXPECT_EQ(run(command_line).screen.find('\x1b'), std::string::npos) << command_line;
  }
}

}  // namespace
