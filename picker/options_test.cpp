/*
 * Feeds argument lists to take_options and compares the PickerOptions that come back; seed_of is
 * tested directly. The tests with many inputs walk a local table, parse each row afresh through
 * options_of and name the row in a trace, so cases share no state and may be reordered. A fault is
 * expected as text in the error field, and that text is compared whole: rewording a message in the
 * parser means changing its rows here too.
 */
#include "picker/options.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// The initializers below fill the fields by position, so a new field belongs at the end or every
// row has to change. For a row with an error text, the middle columns are not compared.
struct OptionsCase {
  std::vector<const char*> argv;  // without the program name
  PickerMode mode;
  // An empty optional stands for no --seed at all, which is different from a seed of 0.
  std::optional<std::uint64_t> seed;
  std::string address;
  std::string command_line;
  std::string error;  // empty: usable
};

// Takes the vector by value because it adds to it. The array ends with the call, so the options
// may not keep pointers into it; the strings themselves are literals and live on.
PickerOptions options_of(std::vector<const char*> arguments) {
  // The parser gets a program name in front, as from main: {"--seed", "3"} arrives as a count of
  // 3. Unlike main's array, this one has no null pointer after the last argument, so the parser
  // must stop by the count.
  arguments.insert(arguments.begin(), "tolva");
  return take_options(static_cast<int>(arguments.size()), arguments.data());
}

// Covers the mode, seed, address, tail and error text for each row. The tail is joined with single
// blanks and keeps its case: "my" and "set" give "my set", and "/a" stays "/a".
TEST(PickerOptions, EveryForm) {
  using enum PickerMode;
  // With several faults the first one is reported: "--seed=x" before "--frob" gives the seed
  // message. Names are not completed, so "--dry" is unknown, and a repeat under another name tells
  // both, as in "-h repeats --help". In the last row the ESC byte of the value is expected back as
  // the glyph ←, not as a raw control byte.
  const OptionsCase cases[] = {
      // The DOS forms stay what they were.
      {{}, run, {}, "", "", ""},
      {{"SETS.CTL"}, run, {}, "", "SETS.CTL", ""},
      {{"/A", "SETS.CTL"}, run, {}, "", "/A SETS.CTL", ""},
      {{"/a", "sets.ctl"}, run, {}, "", "/a sets.ctl", ""},
      {{"/ASET"}, run, {}, "", "/ASET", ""},
      {{"my", "set"}, run, {}, "", "my set", ""},
      // Options before the tail, in either form for a value.
      {{"--seed=3", "SETS.CTL"}, run, 3, "", "SETS.CTL", ""},
      {{"--seed", "3", "SETS.CTL"}, run, 3, "", "SETS.CTL", ""},
      {{"--dry-run", "/A", "SETS.CTL"}, dry_run, {}, "", "/A SETS.CTL", ""},
      {{"--dry-run", "--seed=18446744073709551615", "S"},
       dry_run,
       std::numeric_limits<std::uint64_t>::max(),
       "",
       "S",
       ""},
      {{"--check=2:280/464", "FIDO.SET"}, check, {}, "2:280/464", "FIDO.SET", ""},
      {{"--check", "2:280/464", "FIDO.SET"}, check, {}, "2:280/464", "FIDO.SET", ""},
      {{"--check=", "FIDO.SET"}, check, {}, "", "FIDO.SET", ""},  // the check refuses ""
      // -- ends the options; the first non-option begins the tail, and
      // what follows it belongs to the tail.
      {{"--", "--seed=3"}, run, {}, "", "--seed=3", ""},
      {{"--dry-run", "--", "-x.set"}, dry_run, {}, "", "-x.set", ""},
      {{"SETS.CTL", "--dry-run"}, run, {}, "", "SETS.CTL --dry-run", ""},
      {{"/A", "--seed=3"}, run, {}, "", "/A --seed=3", ""},
      // What cannot be used.
      {{"-x", "SETS.CTL"}, run, {}, "", "SETS.CTL", "unknown option -x"},
      {{"-"}, run, {}, "", "", "unknown option -"},
      {{"--dry"}, run, {}, "", "", "unknown option --dry"},
      {{"--frob=1", "S"}, run, {}, "", "S", "unknown option --frob=1"},
      {{"--dry-run=yes", "S"}, dry_run, {}, "", "S", "--dry-run takes no value"},
      {{"--seed"}, run, {}, "", "", "--seed needs a value"},
      {{"--check"}, run, {}, "", "", "--check needs a value"},
      // Each option once: a second seed or address is a slip, not a choice.
      {{"--seed=1", "--seed=2", "X"}, run, {}, "", "X", "--seed is given twice"},
      {{"--check=1:2/3", "--check", "1:2/4", "S"}, check, {}, "", "S", "--check is given twice"},
      {{"--dry-run", "--dry-run", "S"}, dry_run, {}, "", "S", "--dry-run is given twice"},
      {{"--help", "-h"}, run, {}, "", "", "-h repeats --help"},
      {{"--version", "--version"}, run, {}, "", "", "--version is given twice"},
      {{"--help=1"}, run, {}, "", "", "--help takes no value"},
      {{"--seed=x", "--frob"},
       run,
       {},
       "",
       "",
       "--seed takes a whole number from 0 to "
       "18446744073709551615, not \"x\""},
      {{"--dry-run", "--check=2:280/464", "S"},
       check,
       {},
       "2:280/464",
       "S",
       "--dry-run and --check do not go together"},
      // The check draws no line: a seed or telling one would mean nothing.
      {{"--check=2:280/464", "--seed=3", "S"},
       check,
       {},
       "",
       "S",
       "--check and --seed do not go together: the check draws no line"},
      {{"--seed=3", "--check=2:280/464", "S"},
       check,
       {},
       "",
       "S",
       "--check and --seed do not go together: the check draws no line"},
      {{"-v", "--check=2:280/464", "S"},
       check,
       {},
       "",
       "S",
       "--check and --verbose do not go together: the check draws no line"},
      {{"--aka=12=21:1/100", "S"},
       run,
       {},
       "",
       "S",
       "--aka needs --check: an AKA is an address to check echoes with"},
      {{"--aka=12=21:1/100", "--dry-run", "S"},
       dry_run,
       {},
       "",
       "S",
       "--aka needs --check: an AKA is an address to check echoes with"},
      {{"--check=2:280/464", "--aka=10-20=21:1/100", "--aka=15=21:1/101", "S"},
       check,
       {},
       "",
       "S",
       "--aka: area 15 is given two addresses"},
      {{"--check=2:280/464", "--aka=1-5", "S"},
       check,
       {},
       "",
       "S",
       "--aka: \"1-5\" is not AREAS=ADDRESS (AREAS an area from 1 to 200 such as 12, a range "
       "such as 12-20, or a list such as 12,14-16)"},
      {{"--also="}, run, {}, "", "", "--also needs the name of a set"},
      {{"-q", "--quiet", "S"}, run, {}, "", "S", "--quiet repeats -q"},
      {{"-v", "-v", "S"}, run, {}, "", "S", "-v is given twice"},
      {{"--seed=\x1b[2J", "S"},
       run,
       {},
       "",
       "S",
       "--seed takes a whole number from 0 to 18446744073709551615, not \"←[2J\""},
  };
  for (const OptionsCase& c : cases) {
    // The brackets keep the argument borders visible in a failure: {"my", "set"} shows as
    // [my][set], which a single argument "my set" would not. The row without arguments shows as an
    // empty trace.
    std::string shown;
    for (const char* a : c.argv) shown += std::string("[") + a + "]";
    SCOPED_TRACE(shown);
    PickerOptions o = options_of(c.argv);
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
    EXPECT_EQ(o.error, c.error);
    // After a fault the other fields are not pinned. The row with --check=2:280/464 and --seed=3
    // lists an empty address, for example, but that value is never compared.
    if (!c.error.empty()) continue;
    EXPECT_EQ(o.mode, c.mode);
    // Compares the optionals as a whole: an empty one equals only an empty one, so a seed of 0
    // taken for no seed would fail.
    EXPECT_EQ(o.seed, c.seed);
    EXPECT_EQ(o.address, c.address);
    EXPECT_EQ(o.command_line, c.command_line);
  }
}

// Both flags count at any place before the tail, after other options too. Only the flags are
// looked at in the first three lines, not the error or the mode.
TEST(PickerOptions, HelpAndVersionAmongOptions) {
  EXPECT_TRUE(options_of({"--seed=3", "--help"}).help);
  EXPECT_TRUE(options_of({"-h", "SETS.CTL"}).help);
  EXPECT_TRUE(options_of({"--dry-run", "--version"}).version);
  // After the tail has begun they are part of the name.
  PickerOptions late = options_of({"SETS.CTL", "--help"});
  // Checks both halves of the rule: the flag stays off, and the word is still there in the tail
  // instead of being dropped.
  EXPECT_FALSE(late.help);
  EXPECT_EQ(late.command_line, "SETS.CTL --help");
}

// Unlike the test before, this one checks both flags and the tail for every row, so a form that
// sets the wrong flag, or loses the words after it, fails.
TEST(PickerOptions, HelpOrVersionAloneOrFirst) {
  struct Case {
    std::vector<const char*> argv;
    bool help, version;
    std::string command_line;
  };
  // The rows "/?" and "/? x" differ by one argument and have opposite results, which pins that the
  // whole argument list decides. "-H" pins that option letters are case-sensitive; its error text
  // is not compared here.
  const Case cases[] = {
      {{"--help"}, true, false, ""},
      {{"-h"}, true, false, ""},
      {{"/?"}, true, false, ""},
      {{"--version"}, false, true, ""},
      {{"--help", "x"}, true, false, "x"},
      {{"/?", "x"}, false, false, "/? x"},  // /? only alone: else the DOS tail
      {{"-H"}, false, false, ""},
      {{"--", "--help"}, false, false, "--help"},
  };
  for (const Case& c : cases) {
    // front() needs a row with at least one argument. The trace shows only that first argument, so
    // the two rows that start with --help, and the two with /?, look alike in a failure.
    SCOPED_TRACE(c.argv.front());
    PickerOptions o = options_of(c.argv);
    EXPECT_EQ(o.help, c.help);
    EXPECT_EQ(o.version, c.version);
    EXPECT_EQ(o.command_line, c.command_line);
  }
}

// --aka and --also may be repeated, unlike --seed or --check, and their values are collected in
// the order given.
TEST(PickerOptions, AkaAlsoQuietAndVerbose) {
  // Mixes both ways of giving a value (--also b.set and --also=...) and puts -q between the last
  // option and the tail. The second --also name holds the UTF-8 bytes C3 A9, which must come
  // through unchanged.
  PickerOptions o = options_of({"--check=2:280/464", "--aka=12,14-16=21:1/100", "--also", "b.set",
                                "--aka=3=1:1/1", "--also=C\xC3\xA9.SET", "-q", "/A", "a.set"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.mode, PickerMode::check);
  // ASSERT, because the next lines index akas[0] and akas[1] and would read past the end of a
  // shorter vector.
  ASSERT_EQ(o.akas.size(), 2u);
  EXPECT_EQ(o.akas[0].address, "21:1/100");
  // A single area is stored as a range with equal ends, so "12,14-16" becomes {12, 12} and {14,
  // 16}. The parentheses around the vector keep the macro from splitting it at its commas.
  EXPECT_EQ(o.akas[0].areas, (std::vector<std::pair<int, int>>{{12, 12}, {14, 16}}));
  EXPECT_EQ(o.akas[1].address, "1:1/1");
  EXPECT_EQ(o.also, (std::vector<std::string>{"b.set", "C\xC3\xA9.SET"}));
  EXPECT_TRUE(o.quiet);
  EXPECT_FALSE(o.verbose);
  EXPECT_EQ(o.command_line, "/A a.set");

  // --quiet and --verbose do not exclude each other: both flags are set, and neither cancels the
  // other, whichever comes first.
  PickerOptions v = options_of({"--verbose", "--quiet", "--seed=5", "S"});
  EXPECT_EQ(v.error, "");
  EXPECT_TRUE(v.verbose);
  EXPECT_TRUE(v.quiet);
  EXPECT_EQ(v.seed, 5u);
}

// show_usage is set for an unknown option and for an --aka value that cannot be used, but not for
// a bad seed.
TEST(PickerOptions, ABadAkaAsksForTheWholeUsage) {
  // The next three values fail for different reasons: "x" is no area number, "01:1/1" has a
  // leading zero in its zone, and area 9 lies in 1-9 and is claimed again by the second --aka.
  EXPECT_TRUE(options_of({"--check=2:280/464", "--aka=x=1:1/1", "S"}).show_usage);
  EXPECT_TRUE(options_of({"--check=2:280/464", "--aka=1=01:1/1", "S"}).show_usage);
  EXPECT_TRUE(
      options_of({"--check=2:280/464", "--aka=1-9=1:1/1", "--aka=9=1:1/2", "S"}).show_usage);
  EXPECT_TRUE(options_of({"--frobnicate"}).show_usage);
  EXPECT_FALSE(options_of({"--seed=x"}).show_usage);
  EXPECT_FALSE(options_of({"--aka=1=1:1/1", "S"}).show_usage);  // without --check: a pointer
  // The first fault decides: a bad seed before a bad AKA.
  EXPECT_FALSE(options_of({"--seed=x", "--check=2:280/464", "--aka=x", "S"}).show_usage);
}

// unknown_option is about the option's name only: a known option with a bad or missing value
// leaves it false.
TEST(PickerOptions, OnlyAnUnknownOptionAsksForTheWholeUsage) {
  EXPECT_TRUE(options_of({"--frobnicate"}).unknown_option);
  EXPECT_FALSE(options_of({"--seed=x"}).unknown_option);
  EXPECT_FALSE(options_of({"--seed"}).unknown_option);
  // The first fault is the one told, and it decides.
  EXPECT_FALSE(options_of({"--seed=x", "--frobnicate"}).unknown_option);
  // The same two faults as in the line above, in the other order, so the result flips.
  EXPECT_TRUE(options_of({"--frobnicate", "--seed=x"}).unknown_option);
}

// Pins seed_of at its edges: 18446744073709551615 is the largest 64-bit value and is taken, one
// more is refused and does not wrap to 0. Digits are the only characters allowed, so signs,
// blanks, hex and exponents give nothing, while leading zeros are read as decimal: "007" is 7.
TEST(PickerSeed, OnlyUnsigned64BitDecimalNumbers) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> seed;
  };
  const Case cases[] = {
      {"0", 0},
      {"3", 3},
      {"007", 7},
      {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"0x10", std::nullopt},
      {"1e3", std::nullopt},
      {"1.0", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const Case& c : cases) {
    // The brackets make the empty text and the blanks in " 1" and "1 " visible in a failure.
    SCOPED_TRACE(std::string("[") + c.text + "]");
    EXPECT_EQ(seed_of(c.text), c.seed);
  }
}

}  // namespace

namespace {

// Each option is checked in the field it fills, with the values that switch a flag on and then
// those that leave it off.
TEST(PickerOptions, TheOutputsForTodaysFtnSoftware) {
  PickerOptions o = options_of({"--tags=t.txt", "--each=o/{tag_lower}.txt", "--lines=ALL",
                                "--charset=UTF-8", "--eol=crlf", "-v", "SETS.CTL"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.outputs.tags, "t.txt");
  EXPECT_EQ(o.outputs.each, "o/{tag_lower}.txt");
  EXPECT_TRUE(o.outputs.all_lines);
  EXPECT_TRUE(o.outputs.utf8);
  EXPECT_TRUE(o.outputs.crlf);
  // any() tells whether the run has an output of this kind; here --each makes it true.
  EXPECT_TRUE(o.outputs.any());
  PickerOptions d =
      options_of({"--lines=one", "--charset=cp437", "--eol=lf", "--each={area}", "S"});
  EXPECT_EQ(d.error, "");
  // One expectation covers three flags, so a failure does not say which of them was set.
  EXPECT_FALSE(d.outputs.all_lines || d.outputs.utf8 || d.outputs.crlf);
  // --dry-run goes together with an output option, and both values are given as separate arguments
  // here.
  PickerOptions s = options_of({"--dry-run", "--tags", "t", "--synchronet", "ctrl/msgs.ini", "S"});
  EXPECT_EQ(s.error, "");
  EXPECT_EQ(s.mode, PickerMode::dry_run);
  EXPECT_EQ(s.outputs.synchronet, "ctrl/msgs.ini");
  PickerOptions t = options_of({"--template=golded.tpl", "--output=areas.cfg", "--tags=t", "S"});
  EXPECT_EQ(t.error, "");
  EXPECT_EQ(t.outputs.template_file, "golded.tpl");
  EXPECT_EQ(t.outputs.output, "areas.cfg");
  PickerOptions c = options_of({"--check=2:280/464", "--for=golded", "S"});
  EXPECT_EQ(c.error, "");
  EXPECT_EQ(c.outputs.check_for, CheckTarget::golded);
  // --for sits in outputs but names only what to check for, so it must not make any() true.
  EXPECT_FALSE(c.outputs.any());
  EXPECT_FALSE(options_of({"S"}).outputs.any());
}

// Every pair that does not go together, and every option without the one
// it works with, is refused before anything is read.
TEST(PickerOptions, OutputOptionsThatDoNotGoTogether) {
  // Only the error is compared, so a row needs no other expected fields.
  struct Case {
    std::vector<const char*> argv;
    std::string error;
  };
  // The order of names in a message is fixed and does not follow the arguments: --template before
  // --each still gives "--each and --template". Where several rules are broken, the row pins which
  // one is told: two --each options, the second with {tag}, give the repeat and not the missing
  // --tags. "/aS" pins that /A is found in lower case and with the name attached.
  const Case cases[] = {
      {{"--each={area}", "--synchronet=m", "--tags=t", "S"},
       "--each and --synchronet do not go together: one output per run"},
      {{"--template=x", "--each={area}", "S"},
       "--each and --template do not go together: one output per run"},
      {{"--synchronet=m", "--tags=t", "--template=x", "S"},
       "--synchronet and --template do not go together: one output per run"},
      {{"--each={area}", "--output=o", "S"},
       "--output and --each do not go together: --each names its own files"},
      {{"--check=1:2/3", "--each={area}", "S"},
       "--check and --each do not go together: the check writes nothing"},
      {{"--check=1:2/3", "--tags=t", "S"},
       "--check and --tags do not go together: the check names echoes by area"},
      {{"--synchronet=m", "--tags=t", "--charset=utf-8", "S"},
       "--synchronet and --charset do not go together: msgs.ini holds the set's CP437 bytes"},
      {{"--synchronet=m", "--tags=t", "--lines=all", "S"},
       "--synchronet and --lines do not go together: a sub holds one origin"},
      {{"--template=x", "--eol=crlf", "S"},
       "--template and --eol do not go together: the template's lines keep their own ends"},
      {{"--lines=all", "S"}, "--lines needs --each: it says what each file holds"},
      {{"--eol=crlf", "S"}, "--eol needs --each: it says how each file's lines end"},
      {{"--charset=utf-8", "S"},
       "--charset needs --each or --template: it says how their text is written"},
      {{"--output=o", "S"}, "--output needs --template: it names where the template's text goes"},
      {{"--for=golded", "S"}, "--for needs --check: it names what to check for"},
      {{"--synchronet=m", "S"}, "--synchronet needs --tags: each echo's tag names its sub"},
      {{"--each=o/{tag}", "S"}, "--each: {tag} and {tag_lower} need --tags"},
      {{"--tags=t", "S"}, "--tags needs --each, --synchronet or --template"},
      {{"--tags=t", "--dry-run", "S"}, "--tags needs --each, --synchronet or --template"},
      {{"--each={area}", "/A", "S"},
       "/A does not go with --each, --synchronet or --template: it adds to echoorig.ctl, which "
       "they take the place of"},
      {{"--template=x", "/aS"},
       "/A does not go with --each, --synchronet or --template: it adds to echoorig.ctl, which "
       "they take the place of"},
      // Values.
      {{"--lines=some", "--each={area}", "S"}, "--lines takes all or one, not \"some\""},
      {{"--charset=latin1", "--each={area}", "S"},
       "--charset takes cp437 or utf-8, not \"latin1\""},
      {{"--eol=cr", "--each={area}", "S"}, "--eol takes lf or crlf, not \"cr\""},
      {{"--check=1:2/3", "--for=msged", "S"},
       "--for takes ftn, synchronet, mystic or golded, not \"msged\""},
      {{"--each=o/{name}", "S"},
       "--each: unknown placeholder {name} (there are {area}, {tag} and {tag_lower})"},
      {{"--each=", "S"}, "--each needs a pattern of file names"},
      {{"--tags=", "--each={area}", "S"}, "--tags needs the name of a file"},
      {{"--synchronet=", "--tags=t", "S"}, "--synchronet needs the name of a file"},
      {{"--template=", "S"}, "--template needs the name of a file"},
      {{"--template=x", "--output=", "S"}, "--output needs the name of a file"},
      {{"--each={area}", "--each={tag}", "S"}, "--each is given twice"},
  };
  for (const Case& c : cases) {
    // PrintToString lists the elements of the vector, so the trace shows the row's full argument
    // list.
    SCOPED_TRACE(testing::PrintToString(c.argv));
    EXPECT_EQ(options_of(c.argv).error, c.error);
  }
}

}  // namespace
