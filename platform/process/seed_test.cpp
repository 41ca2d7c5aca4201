#include "platform/process/seed.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Seeds drawn one right after another, as back-to-back runs or runs started
// by cron at the same minute draw them, are all different: the time of day
// in hundredths gave one seed for many runs.
TEST(Seed, DiffersFromRunToRun) {
  std::set<std::uint64_t> seeds;
  for (int i = 0; i < 200; ++i) seeds.insert(run_seed());
  EXPECT_EQ(seeds.size(), 200u);
  // Not confined to a day's hundredths (8,640,000 values): the high bits vary.
  bool high_bits = false;
  for (std::uint64_t s : seeds) high_bits = high_bits || s >= (std::uint64_t{1} << 32);
  EXPECT_TRUE(high_bits);
}

}  // namespace
