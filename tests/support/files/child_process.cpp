#include "tests/support/files/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/process/file_handle.h"

namespace {

/// A pipe: [0] the end read, [1] the end written.  Both ends close on exec;
/// a dup2 onto a standard stream gives the child a copy that stays open.
struct Pipe {
  FileHandle end[2];
  bool open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    end[0].reset(fds[0]);
    end[1].reset(fds[1]);
    return true;
  }
};

/// In the child: runs `body` and ends with its status, never returning into
/// the test that forked it.
[[noreturn]] void run_body(const std::function<int()>& body) {
  int status = 0;
  try {
    status = body();
  } catch (...) {
    std::abort();
  }
  std::_Exit(status);
}

/// In the parent: feeds `input` to `to_child` and collects `from_out` and
/// `from_err` (either may be closed) until all three have ended.  False
/// when the child fell silent for longer than `silence_limit_seconds`.
bool feed_and_drain(const std::string& input, FileHandle& to_child, FileHandle& from_out,
                    FileHandle& from_err, int silence_limit_seconds, ChildRun& run) {
  std::size_t written = 0;
  if (input.empty()) {
    to_child.reset();
  } else {
    ::fcntl(to_child.get(), F_SETFL, O_NONBLOCK);
  }
  const int timeout_ms = silence_limit_seconds > 0 ? silence_limit_seconds * 1000 : -1;
  while (from_out || from_err || to_child) {
    pollfd fds[3] = {
        {from_out.get(), POLLIN, 0}, {from_err.get(), POLLIN, 0}, {to_child.get(), POLLOUT, 0}};
    int ready = ::poll(fds, 3, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return false;
    for (int k = 0; k < 2; ++k) {
      if (fds[k].revents == 0) continue;
      char buffer[65536];
      ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        (k == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        (k == 0 ? from_out : from_err).reset();
      }
    }
    if (to_child && fds[2].revents != 0) {
      ssize_t n = ::write(to_child.get(), input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // A child that stops reading early (an import refused at its first
      // line) ends its input; that is no fault of the run.
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
        to_child.reset();
      }
    }
  }
  return true;
}

}  // namespace

ChildRun run_child(const std::function<int()>& body, const ChildStreams& streams) {
  ChildRun run;
  const bool collect = streams.output != ChildOutput::kept;
  Pipe in, out, err;
  if (!in.open() || (collect && !out.open()) ||
      (streams.output == ChildOutput::apart && !err.open())) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return run;
  }
  pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return run;
  }
  if (pid == 0) {
    ::dup2(in.end[0].get(), STDIN_FILENO);
    if (collect) {
      ::dup2(out.end[1].get(), STDOUT_FILENO);
      ::dup2((streams.output == ChildOutput::apart ? err : out).end[1].get(), STDERR_FILENO);
    }
    // Only the standard streams stay: a write end left open here would keep
    // the child's own input from ever ending.
    for (Pipe* p : {&in, &out, &err}) {
      p->end[0].reset();
      p->end[1].reset();
    }
    run_body(body);
  }
  in.end[0].reset();
  out.end[1].reset();
  err.end[1].reset();
  // A child that has stopped reading its input must cost this process no
  // SIGPIPE.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  if (!feed_and_drain(streams.input, in.end[1], out.end[0], err.end[0],
                      streams.silence_limit_seconds, run)) {
    ADD_FAILURE() << "the child wrote nothing for " << streams.silence_limit_seconds
                  << " s and was killed; its output so far:\n"
                  << run.out << run.err;
    ::kill(pid, SIGKILL);
  }
  ::sigaction(SIGPIPE, &old, nullptr);
  run.end = wait_child(pid);
  return run;
}

pid_t start_child(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
  if (pid == 0) run_body(body);
  return pid;
}

std::optional<int> wait_status(pid_t pid, rusage* usage) {
  int status = 0;
  while (::wait4(pid, &status, 0, usage) < 0) {
    if (errno == EINTR) continue;
    ADD_FAILURE() << "waiting for child " << pid << ": " << std::strerror(errno);
    return std::nullopt;
  }
  return status;
}

ChildEnd wait_child(pid_t pid) {
  ChildEnd end;
  if (pid <= 0) return end;  // never started; start_child has failed the test
  rusage usage{};
  std::optional<int> status = wait_status(pid, &usage);
  if (!status) return end;
  if (WIFEXITED(*status)) end.status = WEXITSTATUS(*status);
  if (WIFSIGNALED(*status)) end.signal = WTERMSIG(*status);
  end.max_rss_kb = usage.ru_maxrss;
  return end;
}

// ---- Without root ------------------------------------------------------------

bool become_ordinary_user() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(ordinary_user) == 0 &&
         ::setuid(ordinary_user) == 0;
}

bool ordinary_user_can_work_here() {
  char here[PATH_MAX];
  if (::getcwd(here, sizeof here) == nullptr) return false;
  ChildEnd end = in_child([&] {
    if (!become_ordinary_user()) return 1;
    return ::chdir(here) == 0 && ::access(".", W_OK | X_OK) == 0 ? 0 : 1;
  });
  return end.status == 0;
}

bool can_run_unprivileged() {
  if (::geteuid() != 0) return true;
  char here[PATH_MAX];
  if (::getcwd(here, sizeof here) == nullptr) return false;
  ChildEnd end = in_child([&] {
    if (!become_ordinary_user()) return 1;
    // The test folder must be within reach: every folder above it searchable
    // (the test opens the folder itself to the child).
    std::string parent = here;
    parent.erase(parent.rfind('/') + 1);
    return ::geteuid() == ordinary_user && ::chdir(parent.c_str()) == 0 ? 0 : 1;
  });
  return end.status == 0;
}

void open_to_unprivileged(const std::string& path) {
  ::chmod(".", 0777);
  if (::geteuid() == 0 && ::chown(path.c_str(), ordinary_user, ordinary_user) != 0) {
    // can_run_unprivileged() has been asked first; a failure shows in the test
  }
}
