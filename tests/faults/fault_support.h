#pragma once
// What the fault and bad-input tests share: running the real tolva, or the
// editor's code, in a child process under an injected fault (a file size
// limit, no root privileges), with its exit status, output and peak memory.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/origin_set.h"
#include "tests/support/files/child_process.h"
#include "tests/support/files/temp_folder.h"

namespace faults {

/// Faults and conditions a child runs under.
struct RunOptions {
  long long file_size_limit = -1;  ///< RLIMIT_FSIZE in bytes (SIGXFSZ ignored), -1 none
  bool unprivileged = false;       ///< drop root first, so permission bits apply
  /// Environment variables set in the child (such as HOME and TMPDIR, so
  /// that a rescue copy stays in the test's folders).
  std::vector<std::pair<std::string, std::string>> environment;
  /// When not 0, SIGALRM ends the child after this many seconds: a hang then
  /// fails its test at once instead of stalling the run (no speed is judged).
  unsigned hang_limit_seconds = 0;
};

struct RunResult {
  int exit_status = -1;  ///< -1 when the child was ended by a signal
  int signal = 0;        ///< the signal that ended it, else 0
  std::string output;    ///< tolva: stdout and stderr; editor: the screen rows
  long max_rss_kb = 0;   ///< the child's peak resident memory
  /// The editor: the lines it would write to standard error at its end
  /// (without "veltran: ").
  std::vector<std::string> last_words;
};

/// Runs the real tolva with `args` in the current directory.
RunResult run_tolva(const std::vector<std::string>& args, const RunOptions& options = {});

/// Starts the real tolva with `args` in the current directory, its output
/// thrown away; returns at once with its process id.
int start_tolva(const std::vector<std::string>& args, const RunOptions& options = {});
/// Waits for a child started by start_tolva or fork; its exit status, or -1
/// when a signal ended it.
int wait_exit(int pid);

/// Runs the whole editor (run_editor) on `key_script` in a child process
/// started in the current directory.  The output holds rows 1 to 25 of the
/// last screen, one per line; last_words what the run had to tell.  A script that runs out before
/// the editor ends gives exit status 125.
RunResult run_editor_keys(std::string_view key_script, const RunOptions& options = {});

/// Row `row` (1-25) of an editor run's screen, trailing blanks removed.
std::string screen_row(const RunResult& r, int row);

/// Running without root: the child process fixtures' own.
using ::can_run_unprivileged;
using ::open_to_unprivileged;

/// A set of `echoes` entries with `lines` origin lines each; `tag` goes into
/// every line so that two sets are told apart.
EchoTable make_set(int echoes, int lines, std::string_view tag);

/// The names in a folder, sorted: the file fixtures' own.
using ::folder_entries;

}  // namespace faults
