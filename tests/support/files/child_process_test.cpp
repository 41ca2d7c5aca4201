// The one runner of child processes: what a child is given and gives back,
// and that a fork or wait that fails is a failed test, never a silent pass
// or a wait for ever.
#include "tests/support/files/child_process.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/process/file_handle.h"

namespace {

/// The failures `action` reports through gtest, caught instead of failing
/// the running test.
template <typename Action>
std::vector<std::string> reported_failures(Action action) {
  testing::TestPartResultArray results;
  {
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    action();
  }
  std::vector<std::string> messages;
  for (int i = 0; i < results.size(); ++i)
    messages.push_back(results.GetTestPartResult(i).message());
  return messages;
}

/// A child that copies its standard input to its standard output, and says
/// how many bytes on standard error.
int copy_input() {
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  if (write_all(STDOUT_FILENO, bytes) != 0) return 2;
  std::string count = std::to_string(bytes.size()) + " bytes\n";
  return write_all(STDERR_FILENO, count) == 0 ? 0 : 3;
}

}  // namespace

TEST(RunChild, FeedsTheInputAndCollectsBothStreams) {
  // More than a pipe holds each way: the runner must feed and drain at once.
  const std::string input(300000, 'k');
  struct Case {
    ChildOutput output;
    std::string out, err;
  } cases[] = {
      {ChildOutput::apart, input, "300000 bytes\n"},
      {ChildOutput::together, input + "300000 bytes\n", ""},
  };
  for (const Case& c : cases) {
    ChildStreams streams;
    streams.input = input;
    streams.output = c.output;
    ChildRun run = run_child(copy_input, streams);
    EXPECT_EQ(run.end.status, 0);
    EXPECT_EQ(run.end.signal, 0);
    EXPECT_EQ(run.out.size(), c.out.size());
    EXPECT_TRUE(run.out == c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(RunChild, TellsAnExitStatusFromASignal) {
  EXPECT_EQ(run_child([] { return 73; }).end.status, 73);
  ChildEnd killed = run_child([] {
                      ::raise(SIGTERM);
                      return 0;
                    }).end;
  EXPECT_EQ(killed.status, -1);
  EXPECT_EQ(killed.signal, SIGTERM);
  // An exception in the child never runs on into the rest of the test there.
  EXPECT_EQ(run_child([]() -> int { throw std::runtime_error("in the child"); }).end.signal,
            SIGABRT);
}

TEST(RunChild, AChildThatReadsNoInputCostsTheRunnerNoSignal) {
  ChildStreams streams;
  streams.input = std::string(1 << 20, 'x');
  ChildRun run = run_child([] { return 5; }, streams);
  EXPECT_EQ(run.end.status, 5);
}

TEST(RunChild, AFailedForkFailsTheTestAndIsNotWaitedFor) {
  // As an ordinary user with no processes to spare, fork fails (EAGAIN).
  // The check runs in a child of its own, which a hang would end by SIGALRM.
  ChildEnd end = in_child([] {
    ::alarm(30);
    rlimit none{0, 0};
    if (!become_ordinary_user() || ::setrlimit(RLIMIT_NPROC, &none) != 0) return 10;
    ChildEnd inner;
    std::vector<std::string> failures =
        reported_failures([&] { inner = in_child([] { return 0; }); });
    if (failures.size() != 1 || failures[0].find("fork") == std::string::npos) return 11;
    if (inner.status != -1 || inner.signal != 0) return 12;
    failures = reported_failures([] { EXPECT_EQ(start_child([] { return 0; }), -1); });
    return failures.size() == 1 ? 0 : 13;
  });
  EXPECT_EQ(end.status, 0) << "signal " << end.signal;
}

TEST(WaitChild, NoSuchChildFailsTheTestAndReturns) {
  pid_t pid = start_child([] { return 4; });
  ASSERT_GT(pid, 0);
  EXPECT_EQ(wait_child(pid).status, 4);
  // Waited for already: ECHILD, which must end the wait with a failure.
  ChildEnd again;
  std::vector<std::string> failures = reported_failures([&] { again = wait_child(pid); });
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("No child processes"), std::string::npos) << failures[0];
  EXPECT_EQ(again.status, -1);
}
