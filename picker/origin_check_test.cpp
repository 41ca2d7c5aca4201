/*
 * These tests pin down what the origin check accepts as an address and as an area mapping, and the
 * exact text of each finding it reports. Most of them describe echoes as plain `Echo` values,
 * which `table_of` turns into the picker's 1-based table and `report` runs through
 * `origin_findings` and `finding_line`. The results are compared as whole vectors, so the order of
 * findings and their wording both count. Tests share no state: `report` builds a new table on each
 * call, and addresses travel in a `CheckAddresses` value that picks the address for an area and
 * names the target software.
 */
#include "picker/origin_check.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

struct Echo {
  double area_number;
  std::vector<std::string> lines;  // filled to 60 as a set stores them
};

// Starts from the picker's initial table, so whatever an `Echo` does not set keeps its initial
// value. Nothing checks the sizes here: a test must not give more echoes, or more lines in an
// echo, than the table has room for.
std::unique_ptr<EchoTable> table_of(const std::vector<Echo>& echoes) {
  auto table = std::make_unique<EchoTable>(picker_initial_table());
  table->echo_count = static_cast<int>(echoes.size());
  // Slots and origin lines count from 1 while the vectors count from 0, hence the `- 1` on both
  // reads: `echoes[0]` lands in `slots[1]`, and its first line in `origin_lines[1]`. The line
  // numbers in the expected findings are these 1-based ones.
  for (int slot = 1; slot <= table->echo_count; ++slot) {
    const Echo& echo = echoes[slot - 1];
    EchoEntry& entry = table->slots[slot];
    entry.area_number = echo.area_number;
    entry.origin_count = static_cast<int>(echo.lines.size());
    for (int line = 1; line <= entry.origin_count; ++line)
      entry.origin_lines[line] = fixed_text(echo.lines[line - 1], 60);
  }
  return table;
}

std::vector<std::string> report(const std::vector<Echo>& echoes, const CheckAddresses& addresses,
                                std::string_view set_name = "SETS.CTL") {
  auto table = table_of(echoes);
  std::vector<std::string> lines;
  for (const OriginFinding& f : origin_findings(*table, addresses))
    lines.push_back(finding_line(set_name, *table, f));
  return lines;
}

TEST(FtnAddress, WhatTheCheckTakes) {
  struct Case {
    const char* text;
    bool good;
  };
  // Each limit is tried on both sides: 65535 passes and 65536 fails in zone, net, node and point,
  // and the domain passes at 32 characters (26 letters and 6 digits) and fails with one more. Net,
  // node and point may be 0, but a zone may not. A lone 0 is no leading zero, so `464.0` passes
  // and `464.01` does not.
  const Case cases[] = {
      {"2:280/464", true},
      {"1:123/45.6@fidonet", true},
      {"1:123/45.6", true},
      {"2:280/464@fidonet", true},
      {"21:1/100@fsxnet", true},
      {"2:0/0", true},
      {"65535:65535/65535.65535@a.b-c_d", true},
      {"2:280/0.0", true},
      {"", false},
      {"2", false},
      {"2:280", false},
      {"2:280/", false},
      {"2:/464", false},
      {":280/464", false},
      {"0:280/464", false},  // there is no zone 0
      {"65536:1/1", false},
      {"2:65536/1", false},
      {"2:280/65536", false},
      {"2:280/464.65536", false},
      {"2:280/464.", false},
      {"2:280/464@", false},
      {"2:280/464@fido net", false},
      {"2:280/464@fido)", false},
      {"2:280/464 ", false},
      {" 2:280/464", false},
      {"2:280/464.1.2", false},
      {"2:280/464@x.1", true},
      {"2:280/464@x@y", false},
      {"-2:280/464", false},
      {"2:+280/464", false},
      {"000002:280/464", false},  // six digits
      {"02:280/464", false},      // a tosser prints no leading zero
      {"2:0280/464", false},
      {"2:280/0464", false},
      {"2:280/464.01", false},
      {"2:280/464.0", true},  // a 4D address as some software prints it
      {"2:280/464@abcdefghijklmnopqrstuvwxyz012345", true},    // 32
      {"2:280/464@abcdefghijklmnopqrstuvwxyz0123456", false},  // 33
      {"2.5:280/464", false},
      {"2:280/464\n", false},
  };
  // The brackets in the trace make a blank at either end of the text visible when a case fails, as
  // in `[2:280/464 ]`.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("[") + c.text + "]");
    EXPECT_EQ(is_ftn_address(c.text), c.good);
  }
}

TEST(FtnAddress, EachFaultHasItsOwnText) {
  // An empty string is how `address_fault` says that an address is good, so callers must test for
  // emptiness before they show the text.
  EXPECT_EQ(address_fault("2:280/464"), "");
  EXPECT_EQ(address_fault("2:0280/0464.00@fidonet"),
            "\"2:0280/0464.00@fidonet\" has a leading zero, which no tosser prints: give the "
            "address as your mail software writes it, such as 2:280/464.0@fidonet");
  EXPECT_EQ(address_fault("2:280/464@" + std::string(40, 'd')),
            "\"2:280/464@" + std::string(40, 'd') +
                "\" has a domain of 40 characters; an FTN domain has at most 32");
  // The ESC byte in the bad address must come back as a visible arrow, U+2190, written here as its
  // three UTF-8 bytes. Quoting it raw would let a mistyped address steer the terminal that shows
  // the message.
  EXPECT_EQ(address_fault("2:280\x1b[2J"),
            "\"2:280\xe2\x86\x90[2J\" is not an FTN address (zone:net/node, optionally .point "
            "and @domain, such as 2:280/464 or 1:123/45.6@fidonet)");
}

TEST(Aka, WhatItTakes) {
  struct Case {
    const char* text;
    std::vector<std::pair<int, int>> areas;  // empty: refused
    const char* address;
  };
  // Area ranges are inclusive and kept as pairs, a single area being a pair of equal ends:
  // `12,14-16,200` gives {12,12}, {14,16}, {200,200}. Areas outside 1 to 200, reversed ranges,
  // empty list items and blanks are refused, and so is an address that fails the address rules,
  // such as `02:280/464`.
  const Case cases[] = {
      {"12=21:1/100", {{12, 12}}, "21:1/100"},
      {"12-20=21:1/100", {{12, 20}}, "21:1/100"},
      {"12,14=1:123/45.6@fidonet", {{12, 12}, {14, 14}}, "1:123/45.6@fidonet"},
      {"12,14-16,200=2:280/464", {{12, 12}, {14, 16}, {200, 200}}, "2:280/464"},
      {"1-200=2:280/464", {{1, 200}}, "2:280/464"},
      {"7-7=2:280/464", {{7, 7}}, "2:280/464"},
      {"", {}, ""},
      {"12", {}, ""},
      {"12=", {}, ""},
      {"=2:280/464", {}, ""},
      {"0=2:280/464", {}, ""},
      {"201=2:280/464", {}, ""},
      {"20-12=2:280/464", {}, ""},
      {"12-=2:280/464", {}, ""},
      {"-12=2:280/464", {}, ""},
      {"12,,14=2:280/464", {}, ""},
      {"12,=2:280/464", {}, ""},
      {"12 =2:280/464", {}, ""},
      {"a=2:280/464", {}, ""},
      {"12=2:280", {}, ""},
      {"12=02:280/464", {}, ""},
      {"12=2:280/464=3", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("[") + c.text + "]");
    std::string why;
    std::optional<Aka> aka = aka_of(c.text, why);
    // The value and the reason exclude each other: an accepted text leaves `why` empty, a refused
    // one must fill it. Checking both catches a refusal that gives no reason.
    EXPECT_EQ(aka.has_value(), !c.areas.empty());
    EXPECT_EQ(why.empty(), !c.areas.empty()) << why;
    if (aka) {
      EXPECT_EQ(aka->areas, c.areas);
      EXPECT_EQ(aka->address, c.address);
    }
  }
  std::string why;
  aka_of("12-x=2:280/464", why);
  EXPECT_EQ(why,
            "\"12-x=2:280/464\" is not AREAS=ADDRESS (AREAS an area from 1 to 200 such as 12, a "
            "range such as 12-20, or a list such as 12,14-16)");
  // When the areas are good but the address is not, the reason must speak of the address, not of
  // the general AREAS=ADDRESS form.
  aka_of("12=2:280/0464", why);
  EXPECT_NE(why.find("has a leading zero"), std::string::npos) << why;
}

TEST(Aka, EachEchoGetsTheAddressOfItsArea) {
  std::string why;
  // The results of `aka_of` are dereferenced unchecked, which is defined only while these literals
  // stay valid mappings. Keep that in mind when editing them.
  const CheckAddresses addresses{"2:280/464",
                                 {*aka_of("12,14-16=21:1/100", why), *aka_of("3=1:1/1", why)}};
  struct Case {
    double area;
    const char* address;
  };
  // Area 13 lies between the two parts of `12,14-16` and 17 just after them, so both fall back to
  // the default address. The fractional 14.5 falls back too although it lies between 14 and 16: a
  // mapping covers whole area numbers, not the interval.
  const Case cases[] = {{12, "21:1/100"},    {14, "21:1/100"},   {16, "21:1/100"},
                        {3, "1:1/1"},        {13, "2:280/464"},  {17, "2:280/464"},
                        {14.5, "2:280/464"}, {-12, "2:280/464"}, {1, "2:280/464"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area);
    EXPECT_EQ(addresses.for_area(c.area), c.address);
  }
  EXPECT_EQ(area_in_two_akas(addresses.akas), std::nullopt);
  // Area 15 is inside `10-20` and also listed in `5,15`, so it is the one reported. Area 5 occurs
  // in one mapping only and is no clash.
  EXPECT_EQ(area_in_two_akas({*aka_of("10-20=1:1/1", why), *aka_of("5,15=1:1/2", why)}), 15);
}

TEST(OriginCheck, AnAkaMeasuresTheEchoesOfItsAreas) {
  // 56 characters fit with 2:280/464; with 21:1/100 (one shorter) 57 do.
  const std::string line_57(57, 'x');
  std::string why;
  // The same 57 characters are measured twice: 14 + 57 + 8 = 79 fits for area 12 with its mapped
  // address, while 14 + 57 + 9 = 80 is one over for area 7 with the default. A finding names the
  // address only when it came from a mapping, as the second expectation shows.
  const CheckAddresses addresses{"2:280/464", {*aka_of("12=21:1/100", why)}};
  EXPECT_EQ(report({{12, {line_57}}, {7, {line_57}}}, addresses),
            std::vector<std::string>{"SETS.CTL:7:1: 80 characters as an origin line, 1 over 79"});
  EXPECT_EQ(report({{12, {std::string(60, 'x')}}}, addresses),
            std::vector<std::string>{
                "SETS.CTL:12:1: 82 characters as an origin line from 21:1/100, 3 over 79"});
}

TEST(OriginCheck, BytesMailSoftwareTakesForMore) {
  struct Case {
    const char* name;
    std::string line;
    std::vector<std::string> found;
  };
  // Columns count from 1: `Byte Barn` has 9 characters, so the byte after it is at column 10.
  // Bytes of one kind share one finding that gives the first column and how many more there are;
  // ESC and NUL are the same kind, while ^A, DEL and 0x8D are each reported apart. The ESC case
  // passes its length, 14, because a plain literal would end at the NUL.
  const Case cases[] = {
      {"^A",
       "Byte Barn\x01PID: x",
       {"SETS.CTL:12:1: ^A (0x01) at column 10: it begins an FTN kludge line, which mail "
        "software hides"}},
      {"a TAB",
       "Byte\tBarn",
       {"SETS.CTL:12:1: control byte 0x09 at column 5: mail software may drop it or act on it"}},
      {"ESC and NUL",
       std::string("Byte\x1b[2J Barn\0", 14),
       {"SETS.CTL:12:1: control byte 0x1B at column 5 (and 1 more in the line): mail software "
        "may drop it or act on it"}},
      {"DEL",
       "Byte Barn\x7f",
       {"SETS.CTL:12:1: 0x7F (DEL) at column 10: a control byte to mail software, which may "
        "drop it"}},
      {"soft CR",
       "Byte\x8d\x8d Barn",
       {"SETS.CTL:12:1: 0x8D at column 5 (and 1 more in the line): a soft CR in FTN, where mail "
        "software may break the line"}},
      {"each kind once",
       "\x01\x02\x7f\x8d",
       {"SETS.CTL:12:1: ^A (0x01) at column 1: it begins an FTN kludge line, which mail "
        "software hides",
        "SETS.CTL:12:1: control byte 0x02 at column 2: mail software may drop it or act on it",
        "SETS.CTL:12:1: 0x7F (DEL) at column 3: a control byte to mail software, which may "
        "drop it",
        "SETS.CTL:12:1: 0x8D at column 4: a soft CR in FTN, where mail software may break the "
        "line"}},
      // PC bytes that are characters, 0x80-0xFF but 0x8D, are none.
      {"PC letters and boxes", "Caf\x82 \xb0\xc9\x8c\x8e\xff", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(report({{12, {c.line}}}, {"2:280/464"}), c.found);
  }
}

TEST(OriginCheck, AnAreaTwiceNamesItsEchoes) {
  // Once two echoes have the same area, the area number no longer tells them apart, so findings
  // for both add the echo's position, such as `echo 3 (area 12)`. Areas 250 and 0 occur once and
  // keep the short form.
  const std::vector<Echo> set = {
      {12, {"one", ""}}, {7, {"seven"}}, {12, {"again", "again"}}, {250, {"far"}}, {0, {}},
  };
  // The parentheses around the expected vector are needed: the preprocessor does not treat braces
  // as grouping, so the commas between the strings would otherwise split the macro's arguments.
  EXPECT_EQ(
      report(set, {"2:280/464"}),
      (std::vector<std::string>{
          "SETS.CTL:12:2: echo 1 (area 12): empty origin line",
          "SETS.CTL:12: echo 3 (area 12): echo 1 has this area too, so echoorig.ctl gets two "
          "lines for it",
          "SETS.CTL:12:2: echo 3 (area 12): repeats line 1, so that text comes up more "
          "often",
          "SETS.CTL:250: area number is no whole number from 1 to 200: no message area has it",
          "SETS.CTL:0: area number is no whole number from 1 to 200: no message area has it",
          "SETS.CTL:0: no origin lines, so tolva writes no line for this echo",
      }));
}

TEST(OriginCheck, TheSeventyNineCharacterBoundary) {
  // " * Origin: " (11) + text + " (" + address + ")": 14 + text + address.
  struct Case {
    const char* address;
    std::size_t fits;  // the longest text that still fits
  };
  // Each `fits` is 79 - 14 - the length of the address: `2:280/464` has 9 characters, which leaves
  // 56, and `1:123/45.6@fidonet` has 18, which leaves 47. A new row must follow the same sum, or
  // the expectations below will be wrong.
  const Case cases[] = {
      {"2:280/464", 56},
      {"2:280/464.1", 54},
      {"2:280/464@fidonet", 48},
      {"1:123/45.6@fidonet", 47},
  };
  for (const Case& c : cases) {
    // Tries origin lines of 78, 79 and 80 characters for every address, so that an error of one in
    // either direction shows.
    for (std::size_t length : {c.fits - 1, c.fits, c.fits + 1}) {
      const std::string text(length, 'x');
      const std::size_t origin = 14 + length + std::string_view(c.address).size();
      SCOPED_TRACE(std::string(c.address) + ", " + std::to_string(origin) + " characters");
      // The text is padded to 60 here, as a set stores it, so this also proves that the padding is
      // not counted.
      EXPECT_EQ(ftn_origin_length(fixed_text(text, 60), c.address), origin);
      std::vector<std::string> expected;
      if (origin > 79) {
        expected.push_back("SETS.CTL:12:1: " + std::to_string(origin) +
                           " characters as an origin line, " + std::to_string(origin - 79) +
                           " over 79");
      }
      EXPECT_EQ(report({{12, {text}}}, {c.address}), expected);
      // The origin line counts up to its last character that is not a
      // blank: blanks in front count, blanks after it do not.
      EXPECT_EQ(report({{12, {" " + text.substr(1) + "   "}}}, {c.address}), expected);
    }
  }
}

TEST(OriginCheck, AFullLineOverTheLimit) {
  // The widest line a set can hold still has to be measured: 14 + 60 + 9 = 83, which is 4 over.
  // The 57 bytes of 0x82 below come to 80; counting them as UTF-8, two bytes each, would give far
  // more.
  EXPECT_EQ(report({{12, {std::string(60, 'x')}}}, {"2:280/464"}),
            std::vector<std::string>{"SETS.CTL:12:1: 83 characters as an origin line, 4 over 79"});
  // PC bytes beyond ASCII are one character each, as a tosser counts them.
  EXPECT_EQ(report({{12, {std::string(57, '\x82')}}}, {"2:280/464"}),
            std::vector<std::string>{"SETS.CTL:12:1: 80 characters as an origin line, 1 over 79"});
}

TEST(OriginCheck, EmptyAndRepeatedLines) {
  const std::vector<Echo> set = {
      {12, {"one", "", "two", "one", "   ", "two   ", "one"}},
      {7, {"one", "alone"}},  // another echo's lines are no repeat
      {200, {""}},
      {1.5, {"half", "half"}},  // a hand-made area number, as the picker keeps it
      {40, {}},                 // an echo without lines gives no line at all
  };
  EXPECT_EQ(report(set, {"2:280/464"}, "FIDO.SET"), (std::vector<std::string>{
                                                        "FIDO.SET:12:2: empty origin line",
                                                        "FIDO.SET:12:4: repeats line 1, so that "
                                                        "text comes up more often",
                                                        "FIDO.SET:12:5: empty origin line",
                                                        "FIDO.SET:12:6: repeats line 3, so that "
                                                        "text comes up more often",
                                                        "FIDO.SET:12:7: repeats line 1, so that "
                                                        "text comes up more often",
                                                        "FIDO.SET:200:1: empty origin line",
                                                        "FIDO.SET:1.5: area number is no whole "
                                                        "number from 1 to 200: no message area "
                                                        "has it",
                                                        "FIDO.SET:1.5:2: repeats line 1, so that "
                                                        "text comes up more often",
                                                        "FIDO.SET:40: no origin lines, so tolva "
                                                        "writes no line for this echo",
                                                    }));
}

TEST(OriginCheck, ALineMayHaveMoreThanOneFinding) {
  const std::string long_line(60, 'y');
  EXPECT_EQ(report({{3, {long_line, long_line}}}, {"2:280/464"}),
            (std::vector<std::string>{
                "SETS.CTL:3:1: 83 characters as an origin line, 4 over 79",
                "SETS.CTL:3:2: 83 characters as an origin line, 4 over 79",
                "SETS.CTL:3:2: repeats line 1, so that text comes up more often",
            }));
}

TEST(OriginCheck, ACleanSetHasNoFinding) {
  // A set without echoes is no fault in itself. In the second set the text `a` occurs in two
  // different echoes, which is no repeat either.
  EXPECT_TRUE(report({}, {"2:280/464"}).empty());
  EXPECT_TRUE(report({{1, {"a"}}, {2, {"a", "b"}}}, {"1:123/45.6@fidonet"}).empty());
}

}  // namespace

namespace {

// Each target measures the same lines by what its software does with them;
// the FTN origin line's 79 characters apply to every one, as the packet
// carries it.
TEST(OriginCheck, EachTargetMeasuresWhatItsSoftwareDoes) {
  const std::string line_50(50, 'x'), line_51(51, 'x');
  struct Case {
    CheckTarget target;
    std::vector<std::string> lines;
    std::vector<std::string> found;
  };
  // The 51-character line separates the targets: with the address it makes 14 + 51 + 9 = 74, so it
  // passes for `ftn` and GoldED+ and fails only where a field holds 50. A lone double quote and
  // one without its partner pass for GoldED+, since only a pair around the text is stripped.
  const Case cases[] = {
      {CheckTarget::ftn, {line_51, "\"Quoted BBS\"", " Blank in front"}, {}},
      {CheckTarget::synchronet,
       {line_50, line_51, "\"Quoted BBS\"", " Blank in front"},
       {"SETS.CTL:12:2: 51 characters, 1 over the 50 that Synchronet's fidonet_origin= holds",
        "SETS.CTL:12:4: a blank in front, which Synchronet's msgs.ini reader drops"}},
      {CheckTarget::mystic,
       {line_50, line_51, " Blank in front"},
       {"SETS.CTL:12:2: 51 characters, 1 over the 50 that Mystic's Origin field holds"}},
      {CheckTarget::golded,
       {line_51, "\"Quoted BBS\"", "\"", "\"Half quoted", " Blank in front"},
       {"SETS.CTL:12:2: double quotes around it, which GoldED+ strips",
        "SETS.CTL:12:5: a blank in front, which GoldED+ drops"}},
      // The 79 characters with the address still apply, after the field's.
      {CheckTarget::synchronet,
       {std::string(60, 'y')},
       {"SETS.CTL:12:1: 83 characters as an origin line, 4 over 79",
        "SETS.CTL:12:1: 60 characters, 10 over the 50 that Synchronet's fidonet_origin= holds"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.target));
    // `target` is assigned after construction because the braces set only the default address. The
    // other tests leave it alone and so run with the default target.
    CheckAddresses addresses{"2:280/464"};
    addresses.target = c.target;
    EXPECT_EQ(report({{12, c.lines}}, addresses), c.found);
  }
}

}  // namespace
