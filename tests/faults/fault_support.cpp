/*
 * Runs tolva or the editor in a child process under chosen limits and turns the child's end and
 * output into a RunResult. The limits are set inside the child, so the test process keeps its own
 * environment and user. tolva is exec'd, while the editor is called directly in the child, which
 * prints its screen as text for the parent to split again.
 */
#include "tests/faults/fault_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "editor/editor.h"
#include "platform/process/file_handle.h"
#include "tests/support/files/child_process.h"
#include "tests/support/screens/key_script.h"
#include "tests/support/screens/screen_dump.h"

namespace faults {
namespace {

/// In the child, before anything else runs: the faults it is to meet.
void apply_in_child(const RunOptions& o) {
  for (const auto& [name, value] : o.environment) setenv(name.c_str(), value.c_str(), 1);
  if (o.hang_limit_seconds) alarm(o.hang_limit_seconds);  // kept across exec
  if (o.file_size_limit >= 0) {
    // An ignored signal stays ignored across exec, so tolva itself sees the failed write instead
    // of being killed.
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    rlimit limit{static_cast<rlim_t>(o.file_size_limit), static_cast<rlim_t>(o.file_size_limit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  if (o.unprivileged && !become_ordinary_user()) _exit(126);
}

/// In the child: the faults, then tolva (its standard streams as given).
int exec_tolva(const std::vector<std::string>& args, const RunOptions& options) {
  apply_in_child(options);
  std::vector<char*> argv;
  std::string program = TOLVA_PATH;
  argv.push_back(program.data());
  // argv points into these strings, so the vector is complete before any address is taken and
  // lives until execv.
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  // Reached only when execv fails.
  return 127;
}

RunResult result_of(const ChildRun& run) {
  RunResult r;
  r.exit_status = run.end.status;
  r.signal = run.end.signal;
  r.output = run.out;
  r.max_rss_kb = run.end.max_rss_kb;
  return r;
}

}  // namespace

RunResult run_tolva(const std::vector<std::string>& args, const RunOptions& options) {
  ChildStreams streams;
  streams.output = ChildOutput::together;
  return result_of(run_child([&] { return exec_tolva(args, options); }, streams));
}

int start_tolva(const std::vector<std::string>& args, const RunOptions& options) {
  return start_child([&] {
    int null = open("/dev/null", O_RDWR);
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(null, stream);
    return exec_tolva(args, options);
  });
}

int wait_exit(int pid) { return wait_child(pid).status; }

RunResult run_editor_keys(std::string_view key_script, const RunOptions& options) {
  // The child's standard output carries the screen rows and last words;
  // what it says on standard error (a sanitizer's report) goes to the log.
  ChildRun run = run_child([&] {
    apply_in_child(options);
    auto e = std::make_unique<Editor>();
    key_set_up(e->console);
    e->console.pending = keys(key_script);
    int status;
    try {
      status = run_editor(*e);
    } catch (const KeysExhausted&) {
      status = 125;
    }
    std::string rows;
    for (int row = 1; row <= 25; ++row) rows += row_text(e->console.screen, row) + "\n";
    for (const std::string& line : e->last_words) rows += line + "\n";
    // Status 124 marks lost output, apart from 125 for a used-up script and 126 for a fault that
    // could not be set up.
    if (write_all(STDOUT_FILENO, rows) != 0) return 124;
    return status;
  });
  std::cerr << run.err;
  RunResult r = result_of(run);
  // Past the 25 rows of the screen: the last words, a line each.
  std::size_t start = 0;
  // Leaves start just after the 25th newline, or at npos when the child ended before printing a
  // full screen; then the output stays as it is and last_words is empty.
  for (int row = 1; row <= 25 && start != std::string::npos; ++row) {
    start = r.output.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return r;
  for (std::size_t at = start; at < r.output.size();) {
    std::size_t end = r.output.find('\n', at);
    // Without a closing newline end is npos, and substr cuts the oversized count at the end of the
    // text.
    r.last_words.push_back(r.output.substr(at, end - at));
    at = end == std::string::npos ? r.output.size() : end + 1;
  }
  // Cut only now, since the loop above still reads the last words from output.
  r.output.resize(start);
  return r;
}

std::string screen_row(const RunResult& r, int row) {
  std::size_t start = 0;
  // Row 3 skips two newlines; a row past the end gives an empty string.
  for (int i = 1; i < row && start != std::string::npos; ++i) {
    start = r.output.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos || start >= r.output.size()) return "";
  std::string text = r.output.substr(start, r.output.find('\n', start) - start);
  // For an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

EchoTable make_set(int echoes, int lines, std::string_view tag) {
  EchoTable t = blank_table();
  t.echo_count = echoes;
  for (int slot = 1; slot <= echoes; ++slot) {
    // Slots count from 1, so three echoes get areas 7, 14 and 21: distinct numbers that tell the
    // echoes' lines apart.
    t.slots[slot].area_number = slot * 7;
    t.slots[slot].origin_count = lines;
    for (int line = 1; line <= lines; ++line) {
      t.slots[slot].origin_lines[line] = fixed_text(
          std::string(tag) + " echo " + std::to_string(slot) + " line " + std::to_string(line),
          origin_line_length);
    }
  }
  return t;
}

}  // namespace faults
