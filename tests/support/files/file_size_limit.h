#pragma once
// A file size limit for part of a test, so that a write fails part way even
// for root, whom no permission stops.

#include <sys/resource.h>

#include <csignal>

/// Lowers the file size limit to `bytes` for the object's life, with SIGXFSZ
/// ignored so that a write past it fails with EFBIG instead of ending the
/// test; the old limit and handler come back afterwards.
struct ScopedFileSizeLimit {
  explicit ScopedFileSizeLimit(rlim_t bytes);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
  struct rlimit old_limit {};
  void (*old_handler)(int) = SIG_DFL;
};
