/*
 * Saves the soft and hard limits with the SIGXFSZ handler, then restores both.
 */
#include "tests/support/files/file_size_limit.h"

#include <gtest/gtest.h>

ScopedFileSizeLimit::ScopedFileSizeLimit(rlim_t bytes) {
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  old_handler = std::signal(SIGXFSZ, SIG_IGN);
  // Keeps the hard limit, so the old soft one can return without root.
  struct rlimit small = old_limit;
  small.rlim_cur = bytes;
  EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0) << "cannot lower the file size limit";
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
}
