#include "platform/process/seed.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <ctime>

namespace {

/// For a kernel without getrandom (older than 3.17): the clock to the
/// nanosecond and the process number still differ from run to run.
std::uint64_t clock_and_process_seed() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t nanoseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
                              static_cast<std::uint64_t>(now.tv_nsec);
  return nanoseconds ^ (static_cast<std::uint64_t>(::getpid()) << 32);
}

}  // namespace

std::uint64_t run_seed() {
  std::uint64_t seed = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&seed);
  for (std::size_t got = 0; got < sizeof seed;) {
    ssize_t n = ::getrandom(bytes + got, sizeof seed - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      return clock_and_process_seed();
    }
  }
  return seed;
}
