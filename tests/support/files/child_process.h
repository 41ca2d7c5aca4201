#pragma once
// Running a piece of a test in a child process: for faults that last for
// the rest of a process (a file size limit, a system call filter, giving up
// root), for an ordinary user's view of permission bits, and for the real
// programs run as a shell or cron runs them.  The one fork, pipe and wait of
// the test support: the fault tests, the pipe runs and the fixtures here all
// go through run_child, or start_child and wait_child.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/process/failure.h"

// ---- Starting and waiting ---------------------------------------------------

/// How a child ended.
struct ChildEnd {
  int status = -1;      ///< its exit status; -1 when a signal ended it or it never ran
  int signal = 0;       ///< the signal that ended it, else 0
  long max_rss_kb = 0;  ///< its peak resident memory
};

/// Where a child's standard output and standard error go.
enum class ChildOutput {
  kept,      ///< the test's own, so that what the child says shows in the test's log
  apart,     ///< collected: standard output and standard error apart
  together,  ///< collected: both into one text, in the order written
};

/// A child's standard streams.
struct ChildStreams {
  std::string input;  ///< on its standard input, which then ends
  ChildOutput output = ChildOutput::apart;
  /// When not 0: a child that writes nothing for this many seconds is killed
  /// and fails the calling test, so that a hang cannot stall the suite (a
  /// guard only; no speed is judged).
  int silence_limit_seconds = 0;
};

struct ChildRun {
  ChildEnd end;
  std::string out;  ///< standard output (with `together`, standard error too)
  std::string err;  ///< standard error, with `apart`
};

/// Forks; the child runs `body` and exits with the status it returns (or
/// execs a program in it).  The parent feeds the input and drains the output
/// at once, so that no pipe fills, then waits.  A pipe, fork or wait that
/// fails fails the calling test and gives a ChildEnd that never ran; a body
/// that throws ends its child with SIGABRT.
ChildRun run_child(const std::function<int()>& body, const ChildStreams& streams = {});

/// Forks and returns at once: the child runs `body` with the test's streams
/// and exits with what it returns.  -1 (and a failed test) when fork fails.
pid_t start_child(const std::function<int()>& body);

/// Waits for child `pid`, through interruptions; its raw wait status, the
/// child's resource use in `usage` when given.  A wait that fails (no such
/// child) fails the calling test and gives nullopt: never a loop.
std::optional<int> wait_status(pid_t pid, rusage* usage = nullptr);

/// wait_status, read: exit status or signal, and peak memory.
ChildEnd wait_child(pid_t pid);

/// Runs `body` (returning an int, the exit status) in a forked child that
/// keeps the test's streams.
template <typename Body>
ChildEnd in_child(Body body) {
  ChildStreams streams;
  streams.output = ChildOutput::kept;
  return run_child(body, streams).end;
}

// ---- Without root ------------------------------------------------------------

/// The user an unprivileged child becomes when the tests run as root.
inline constexpr uid_t ordinary_user = 65534;

/// In a child: gives up root for the ordinary user (no other groups), so
/// that permission bits apply; nothing when not root.  False on failure.
bool become_ordinary_user();

/// True when a child can run as an ordinary user and still reach the
/// current folder (which must be open to it, e.g. mode 0777); otherwise a
/// test of permission bits has to skip.
bool ordinary_user_can_work_here();

/// True when a child can run as an ordinary user (or runs without root
/// already) and reach the current folder once it is opened to it with
/// open_to_unprivileged: every folder above it searchable.  When false,
/// permission bits cannot be made to apply and the test must skip.
bool can_run_unprivileged();

/// Lets an unprivileged child into the current folder (mode 0777) and, as
/// root, makes the file or folder `path` the ordinary user's (for files the
/// child must be able to replace).
void open_to_unprivileged(const std::string& path);

/// The failure `operation` ends with, or nothing when it ends well.
template <typename Operation>
std::optional<FailureKind> failure_kind(Operation&& operation) {
  try {
    operation();
  } catch (const Failure& f) {
    return f.kind;
  }
  return std::nullopt;
}

/// Runs `operation` in a child as an ordinary user; the failure it ended
/// with, or nothing when it ended well.  A child that could not become the
/// user, or died, fails the test.
template <typename Operation>
std::optional<FailureKind> failure_as_ordinary_user(Operation operation) {
  constexpr int no_failure = 99, not_run = 100;
  ChildEnd end = in_child([&] {
    if (!become_ordinary_user()) return not_run;
    auto kind = failure_kind(operation);
    return kind ? static_cast<int>(*kind) : no_failure;
  });
  if (end.status == not_run || end.status < 0) {
    ADD_FAILURE() << "the child did not run as an ordinary user (signal " << end.signal << ")";
    return std::nullopt;
  }
  if (end.status == no_failure) return std::nullopt;
  return static_cast<FailureKind>(end.status);
}
