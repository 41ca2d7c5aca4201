/*
 * Reads the local wall clock and turns it into a whole count of hundredths, which serves as the
 * seed.
 */
#include "platform/files/seed.h"

#include <cmath>
#include <ctime>

std::uint64_t run_seed() { return clock_seed(seconds_since_midnight()); }

std::uint64_t clock_seed(double seconds_since_midnight) {
  // Rounded, not truncated: a product landing just under 4529637 must not become 4529636.
  return static_cast<std::uint64_t>(std::llround(seconds_since_midnight * 100));
}

double seconds_since_midnight() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  long seconds = local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
  long hundredths = now.tv_nsec / 10000000L;
  return static_cast<double>(seconds * 100 + hundredths) / 100;
}
