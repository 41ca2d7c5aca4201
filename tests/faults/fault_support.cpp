#include "tests/faults/fault_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>

#include "editor/editor.h"
#include "tests/support/screens/key_script.h"
#include "tests/support/screens/screen_dump.h"

namespace faults {
namespace {

constexpr uid_t nobody = 65534;

/// In the child, before anything else runs: the faults it is to meet.
void apply_in_child(const RunOptions& o) {
  for (const auto& [name, value] : o.environment) setenv(name.c_str(), value.c_str(), 1);
  if (o.hang_limit_seconds) alarm(o.hang_limit_seconds);  // kept across exec
  if (o.file_size_limit >= 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    rlimit limit{static_cast<rlim_t>(o.file_size_limit), static_cast<rlim_t>(o.file_size_limit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  if (o.unprivileged && geteuid() == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) _exit(126);
  }
}

std::string read_all(int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

/// Forks; the child runs `child(out_fd)` and exits with its result.  The
/// parent collects the child's output, status and peak memory.
template <typename Child>
RunResult run_child(Child child) {
  RunResult r;
  int out[2];
  if (pipe(out) != 0) return r;
  pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    close(out[0]);
    _exit(child(out[1]));
  }
  close(out[1]);
  r.output = read_all(out[0]);
  close(out[0]);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) r.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  r.max_rss_kb = usage.ru_maxrss;
  return r;
}

}  // namespace

/// In the child: standard input from /dev/null, output to `out`, then tolva.
[[noreturn]] static void exec_tolva(const std::vector<std::string>& args, const RunOptions& options,
                                    int out) {
  int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(out < 0 ? null : out, 1);
  dup2(out < 0 ? null : out, 2);
  apply_in_child(options);
  std::vector<char*> argv;
  std::string program = TOLVA_PATH;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

RunResult run_tolva(const std::vector<std::string>& args, const RunOptions& options) {
  return run_child([&](int out) -> int { exec_tolva(args, options, out); });
}

int start_tolva(const std::vector<std::string>& args, const RunOptions& options) {
  pid_t pid = fork();
  if (pid == 0) exec_tolva(args, options, -1);
  return pid;
}

int wait_exit(int pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -2;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RunResult run_editor_keys(std::string_view key_script, const RunOptions& options) {
  RunResult r = run_child([&](int out) {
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
    write_all(out, rows);
    return status;
  });
  // Past the 25 rows of the screen: the last words, a line each.
  std::size_t start = 0;
  for (int row = 1; row <= 25 && start != std::string::npos; ++row) {
    start = r.output.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return r;
  for (std::size_t at = start; at < r.output.size();) {
    std::size_t end = r.output.find('\n', at);
    r.last_words.push_back(r.output.substr(at, end - at));
    at = end == std::string::npos ? r.output.size() : end + 1;
  }
  r.output.resize(start);
  return r;
}

std::string screen_row(const RunResult& r, int row) {
  std::size_t start = 0;
  for (int i = 1; i < row && start != std::string::npos; ++i) {
    start = r.output.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos || start >= r.output.size()) return "";
  std::string text = r.output.substr(start, r.output.find('\n', start) - start);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool can_run_unprivileged() {
  if (geteuid() != 0) return true;
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) return false;
  RunResult r = run_child([&](int) {
    RunOptions o;
    o.unprivileged = true;
    apply_in_child(o);
    // The test folder must be within reach: every folder above it searchable
    // (the tests open the folder itself to the child).
    std::string parent = here;
    parent.erase(parent.rfind('/') + 1);
    return geteuid() == nobody && chdir(parent.c_str()) == 0 ? 0 : 1;
  });
  return r.exit_status == 0;
}

void open_to_unprivileged(const std::string& path) {
  chmod(".", 0777);
  if (geteuid() == 0 && chown(path.c_str(), nobody, nobody) != 0) {
    // can_run_unprivileged() has been asked first; a failure shows in the test
  }
}

EchoTable make_set(int echoes, int lines, std::string_view tag) {
  EchoTable t = blank_table();
  t.echo_count = echoes;
  for (int slot = 1; slot <= echoes; ++slot) {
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
