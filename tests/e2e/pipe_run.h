#pragma once
// A real program run without a terminal, as cron or a shell pipe runs it:
// standard input from given bytes, standard output and standard error
// collected apart.

#include <string>
#include <utility>
#include <vector>

struct PipeRunResult {
  int exit_code = -1;  ///< -1 when a signal ended the program
  std::string out;     ///< standard output, byte for byte
  std::string err;     ///< standard error
};

/// Runs `program` with `arguments` in `directory`, `input` on its standard
/// input, and waits for it.  `environment` adds variables (name, value).
PipeRunResult run_piped(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& directory, const std::string& input = "",
                        const std::vector<std::pair<std::string, std::string>>& environment = {});

/// Runs a /bin/sh command line in `directory`, with TOLVA and VELTRAN set
/// to the programs' paths (so a line reads as a sysop types it).
PipeRunResult run_shell(const std::string& command, const std::string& directory,
                        const std::string& input = "");
