#include "shared/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::string library_text(double v, bool plain) {
  char text[512];
  auto r = plain ? std::to_chars(text, text + sizeof text, v, std::chars_format::fixed)
                 : std::to_chars(text, text + sizeof text, v);
  EXPECT_EQ(r.ec, std::errc());
  return std::string(text, r.ptr);
}

std::vector<double> values_to_try() {
  std::vector<double> values = {0.0,
                                -0.0,
                                1,
                                -1,
                                7,
                                -5,
                                2.5,
                                0.1,
                                0.2,
                                0.3,
                                1.0 / 3,
                                2.0 / 3,
                                100,
                                1e15,
                                1e16,
                                123456789,
                                9007199254740993.0,
                                5e-324,
                                2.2250738585072014e-308,
                                1.7976931348623157e308,
                                1e300,
                                1e-7,
                                1.5e-7,
                                32767,
                                -32768,
                                65535,
                                99999,
                                -99999,
                                100000,
                                -100000,
                                99999.5,
                                -0.0,
                                9.5,
                                99.99,
                                0.000123};
  // Powers of two: below each the numbers that read back lie closer on one
  // side than on the other.
  for (int e = -1074; e <= 1023; ++e) values.push_back(std::ldexp(1.0, e));
  for (int e = -323; e <= 308; ++e) values.push_back(std::pow(10.0, e));
  std::mt19937_64 random(2026);
  for (int i = 0; i < 6000; ++i) {
    std::uint64_t bits = random();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) values.push_back(v);
    // Numbers as sets hold them: whole, or a few decimals.
    values.push_back(static_cast<double>(static_cast<std::int64_t>(random() % 2000001) - 1000000) /
                     std::pow(10.0, static_cast<int>(random() % 5)));
  }
  return values;
}

// Byte for byte the text of std::to_chars, in both forms, over edge values
// and many others: the shortest digits, the nearest of them, and the
// choice between the plain and the exponent form.
TEST(NumberText, TheTextOfToChars) {
  int differing = 0;
  for (double v : values_to_try()) {
    for (bool plain : {false, true}) {
      std::string want = library_text(v, plain);
      std::string got = plain ? shortest_plain_text(v) : shortest_text(v);
      if (got != want && ++differing <= 10) {
        ADD_FAILURE() << (plain ? "plain " : "") << want << ": got " << got;
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(NumberText, NoNumbers) {
  EXPECT_EQ(shortest_text(INFINITY), "inf");
  EXPECT_EQ(shortest_plain_text(-INFINITY), "-inf");
  EXPECT_EQ(shortest_text(NAN), library_text(NAN, false));
}

}  // namespace
