#pragma once
// Running a piece of a test in a child process: for faults that last for
// the rest of a process (a file size limit, a system call filter, giving up
// root), and for an ordinary user's view of permission bits.

#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "platform/files/failure.h"

/// The user an unprivileged child becomes when the tests run as root.
inline constexpr uid_t ordinary_user = 65534;

/// How a child ended: its exit status, or the signal that ended it.
struct ChildEnd {
  int status = -1;  ///< -1 when a signal ended it
  int signal = 0;
};

/// Runs `body` (returning an int, the exit status) in a forked child.
template <typename Body>
ChildEnd in_child(Body body) {
  pid_t pid = ::fork();
  if (pid == 0) std::_Exit(body());
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  if (WIFSIGNALED(status)) return {-1, WTERMSIG(status)};
  return {WEXITSTATUS(status), 0};
}

/// In a child: gives up root for the ordinary user (no other groups), so
/// that permission bits apply; nothing when not root.  False on failure.
bool become_ordinary_user();

/// True when a child can run as an ordinary user and still reach the
/// current folder (which must be open to it, e.g. mode 0777); otherwise a
/// test of permission bits has to skip.
bool ordinary_user_can_work_here();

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
