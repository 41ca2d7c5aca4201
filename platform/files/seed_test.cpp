/*
 * Checks fixed times from midnight to the day's last hundredth, then that the live clock gives
 * whole hundredths within one day.
 */
#include "platform/files/seed.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Seed, IsTheTimeOfDayInHundredths) {
  EXPECT_EQ(clock_seed(0), 0u);
  EXPECT_EQ(clock_seed(45296.37), 4529637u);
  EXPECT_EQ(clock_seed(86399.99), 8639999u);
  double now = seconds_since_midnight();
  EXPECT_GE(now, 0);
  EXPECT_LT(now, 86400);
  EXPECT_NEAR(now * 100, std::round(now * 100), 1e-6);  // whole hundredths
  EXPECT_LT(run_seed(), 8640000u);
}

}  // namespace
