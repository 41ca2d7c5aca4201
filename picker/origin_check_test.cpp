#include "picker/origin_check.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Echo {
  double area_number;
  std::vector<std::string> lines;  // filled to 60 as a set stores them
};

std::unique_ptr<EchoTable> table_of(const std::vector<Echo>& echoes) {
  auto table = std::make_unique<EchoTable>(picker_initial_table());
  table->echo_count = static_cast<int>(echoes.size());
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
      {"2.5:280/464", false},
      {"2:280/464\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("[") + c.text + "]");
    EXPECT_EQ(is_ftn_address(c.text), c.good);
  }
}

TEST(OriginCheck, TheSeventyNineCharacterBoundary) {
  // " * Origin: " (11) + text + " (" + address + ")": 14 + text + address.
  struct Case {
    const char* address;
    std::size_t fits;  // the longest text that still fits
  };
  const Case cases[] = {
      {"2:280/464", 56},
      {"2:280/464.1", 54},
      {"2:280/464@fidonet", 48},
      {"1:123/45.6@fidonet", 47},
  };
  for (const Case& c : cases) {
    for (std::size_t length : {c.fits - 1, c.fits, c.fits + 1}) {
      const std::string text(length, 'x');
      const std::size_t origin = 14 + length + std::string_view(c.address).size();
      SCOPED_TRACE(std::string(c.address) + ", " + std::to_string(origin) + " characters");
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
  EXPECT_TRUE(report({}, {"2:280/464"}).empty());
  EXPECT_TRUE(report({{1, {"a"}}, {2, {"a", "b"}}}, {"1:123/45.6@fidonet"}).empty());
}

}  // namespace
