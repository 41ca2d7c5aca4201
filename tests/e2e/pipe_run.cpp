/*
 * Runs a program by its path in a child process and returns its status and both outputs; a shell
 * command line takes the same route, with /bin/sh as the program.
 */
#include "tests/e2e/pipe_run.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/files/child_process.h"

PipeRunResult run_piped(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& directory, const std::string& input,
                        const std::vector<std::pair<std::string, std::string>>& environment) {
  ChildRun run = run_child(
      [&] {
        // An empty directory keeps the caller's folder; after a change, a relative program path is
        // resolved from the new one.
        if (!directory.empty() && chdir(directory.c_str()) != 0) return 126;
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        // An ignored SIGPIPE stays ignored across execv, so the program would outlive a closed
        // pipe.
        signal(SIGPIPE, SIG_DFL);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails, as on a missing program.
        return 127;
      },
      {.input = input, .output = ChildOutput::apart, .silence_limit_seconds = 60});
  return {run.end.status, std::move(run.out), std::move(run.err)};
}

PipeRunResult run_shell(const std::string& command, const std::string& directory,
                        const std::string& input) {
  return run_piped("/bin/sh", {"-c", command}, directory, input,
                   {{"TOLVA", TOLVA_PROGRAM}, {"VELTRAN", VELTRAN_PROGRAM}});
}
