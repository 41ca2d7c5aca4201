#include "platform/process/exit_status.h"

#include <gtest/gtest.h>

namespace {

// The statuses a batch file, cron's mail or systemd reads, by their numbers
// in sysexits.h, as the manual pages list them: a mapping changed by
// mistake fails here, not in a user's cron job.
TEST(ExitStatus, EachKindOfFailureHasItsDocumentedNumber) {
  struct Case {
    FailureKind kind;
    int status;
  };
  const Case cases[] = {
      {FailureKind::unusable_name, 64},  // EX_USAGE
      {FailureKind::bad_data, 65},       // EX_DATAERR
      {FailureKind::end_of_data, 65},    // EX_DATAERR
      {FailureKind::not_found, 66},      // EX_NOINPUT
      {FailureKind::write_error, 73},    // EX_CANTCREAT
      {FailureKind::read_error, 74},     // EX_IOERR
      {FailureKind::busy, 75},           // EX_TEMPFAIL
  };
  for (const Case& c : cases) EXPECT_EQ(exit_status(c.kind), c.status) << int(c.kind);
  const int named[] = {exit_code::ok,         exit_code::found,       exit_code::usage,
                       exit_code::data_error, exit_code::no_input,    exit_code::unavailable,
                       exit_code::software,   exit_code::cant_create, exit_code::io_error,
                       exit_code::temp_fail};
  const int numbers[] = {0, 1, 64, 65, 66, 69, 70, 73, 74, 75};
  for (std::size_t i = 0; i < std::size(named); ++i) EXPECT_EQ(named[i], numbers[i]) << i;
}

}  // namespace
