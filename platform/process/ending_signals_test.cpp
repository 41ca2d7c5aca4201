#include "platform/process/ending_signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

/// Runs `body` in a child process (signal dispositions are the process's)
/// and returns its exit status; 0 is what every body returns when all held.
int in_child(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

void (*handler_of(int sig))(int) {
  struct sigaction now {};
  ::sigaction(sig, nullptr, &now);
  return now.sa_handler;
}

// The handlers go in when there is first something to put right, and a
// signal inherited ignored stays ignored then as at the start.
TEST(EndingSignals, HandlersGoInWhenFirstNeeded) {
  EXPECT_EQ(in_child([] {
              ::signal(SIGUSR1, SIG_IGN);  // as nohup leaves SIGHUP
              ::signal(SIGTERM, SIG_DFL);
              take_ending_signals();
              if (handler_of(SIGPIPE) != SIG_IGN || handler_of(SIGXFSZ) != SIG_IGN) return 1;
              if (handler_of(SIGTERM) != SIG_DFL) return 2;  // nothing to put right yet
              {
                EndingSignalsHeld held;
                fill_temporary_file("never-made", AT_FDCWD,
                                    true);  // held until emptied: none needed
                if (handler_of(SIGTERM) != SIG_DFL) return 3;
                empty_temporary_file();
              }
              {
                EndingSignalsHeld held;
                fill_temporary_file("never-made");
              }
              empty_temporary_file();
              if (handler_of(SIGTERM) == SIG_DFL || handler_of(SIGINT) == SIG_DFL) return 4;
              if (handler_of(SIGUSR1) != SIG_IGN || !inherited_ignored(SIGUSR1)) return 5;
              if (inherited_ignored(SIGTERM)) return 6;
              return 0;
            }),
            0);
}

// Code that never took the ending signals (a test with handlers of its own)
// keeps its handlers when a slot fills.
TEST(EndingSignals, NoHandlersWhereTheProgramTookNone) {
  EXPECT_EQ(in_child([] {
              {
                EndingSignalsHeld held;
                fill_temporary_file("never-made");
              }
              empty_temporary_file();
              return handler_of(SIGTERM) == SIG_DFL ? 0 : 1;
            }),
            0);
}

// A terminal to give back puts them in too; SIGTERM then ends the program
// by the signal, as its default action would.
TEST(EndingSignals, AGiveBackPutsThemInAndTheSignalStillEnds) {
  EXPECT_EQ(in_child([] {
              take_ending_signals();
              fill_give_back(STDERR_FILENO, nullptr);
              if (handler_of(SIGTERM) == SIG_DFL) return 1;
              ::raise(SIGTERM);
              return 2;
            }),
            100 + SIGTERM);
}

}  // namespace
