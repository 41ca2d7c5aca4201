// Measures what a run of tolva and a keystroke in veltran cost, each beside
// its floor (what the same work costs at the least), and prints one table.
//
//   kest_bench --build DIR --tools DIR --work DIR [--memory DIR] [--runs N] [--frames N]
//              [--term TERM] [--only NAME,...] [--dump]
//
// --only takes the named measurements alone: picker, memory, batch, append,
// session, start-up, rescue.
//
// DIR/tolva and DIR/veltran are measured; the tools folder holds the
// bench's own programs: bare_curses (the floor of the editor's start),
// floor_replace and floor_replace_static (the floor of a run of tolva) and
// peak_memory (one child's peak memory).  The work folder must hold config.bbs with area
// records for areas 1 to 25; everything else is written here.  The memory
// folder (tmpfs; the work folder when not given) takes the timed batch runs.  Exit status:
// 0 when every goal holds, 2 when one does not, 1 when a measurement failed.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

double seconds_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

double median(std::vector<double> v) {
  if (v.empty()) fail("no samples");
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
  if (!f.flush()) fail("cannot write " + path);
}

void make_dir(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) fail("cannot make " + path);
}

/// A full origin set as the editor saves one: 25 echoes (areas 1 to 25) of
/// 35 lines each, numbers in three columns, lines filled to 60, CR LF.
std::string full_origin_set() {
  char line[80];
  std::string out;
  auto number = [&](int n) {
    std::snprintf(line, sizeof line, "%3d\r\n", n);
    out += line;
  };
  number(25);
  for (int echo = 1; echo <= 25; ++echo) {
    number(echo);
    number(35);
    for (int n = 1; n <= 35; ++n) {
      std::snprintf(line, sizeof line, "Bench BBS * echo %d, origin line %d", echo, n);
      std::snprintf(line, sizeof line, "%-60.60s\r\n", std::string(line).c_str());
      out += line;
    }
  }
  return out;
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) fail("cannot read " + path);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

/// What a program writes to its standard output, run once in `dir`.
std::string output_of(const std::vector<std::string>& argv, const std::string& dir) {
  const std::string out_path = dir + "/.output";
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  int err = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) fail("cannot start " + argv[0] + ": " + std::strerror(err));
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    fail(argv[0] + " failed in " + dir);
  std::string out = read_file(out_path);
  unlink(out_path.c_str());
  return out;
}

// ---------------------------------------------------------------------------
// Batch runs: wall time and peak memory of one program run

struct Run {
  double seconds = 0;
  long maxrss_kib = 0;
};

/// Runs argv in dir with output on /dev/null and input from `input` (a
/// file in dir, /dev/null when empty) and waits for it.  posix_spawn keeps
/// the cost of starting the same for every program.
Run run_program(const std::vector<std::string>& argv, const std::string& dir,
                const std::string& input = "") {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string input_path = input.empty() ? "/dev/null" : dir + "/" + input;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  Clock::time_point start = Clock::now();
  pid_t pid = 0;
  int err = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) fail("cannot start " + argv[0] + ": " + std::strerror(err));
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) fail("wait4 failed");
  Clock::time_point end = Clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    fail(argv[0] + " failed in " + dir + " (status " + std::to_string(status) + ")");
  return {seconds_between(start, end), usage.ru_maxrss};
}

struct Pair {
  double a = 0, b = 0;  ///< median seconds
  long a_rss = 0, b_rss = 0;
};

/// Runs a and b alternately, `runs` times each (the order swapped every
/// round, so that neither always follows the other), after a few rounds to
/// warm the caches.  `before` runs before every single run, untimed.
Pair alternate(
    int runs, const std::function<Run()>& a, const std::function<Run()>& b,
    const std::function<void()>& before = [] {}) {
  for (int i = 0; i < 5; ++i) {
    before();
    a();
    before();
    b();
  }
  std::vector<double> ta, tb;
  Pair p;
  for (int i = 0; i < runs; ++i) {
    for (int k = 0; k < 2; ++k) {
      bool first_a = (i % 2 == 0) == (k == 0);
      before();
      Run r = first_a ? a() : b();
      (first_a ? ta : tb).push_back(r.seconds);
      long& rss = first_a ? p.a_rss : p.b_rss;
      rss = std::max(rss, r.maxrss_kib);
    }
  }
  p.a = median(ta);
  p.b = median(tb);
  return p;
}

// ---------------------------------------------------------------------------
// Runs on a pseudo-terminal: what the program sends, and when

struct Burst {
  std::string bytes;
  Clock::time_point first;  ///< when the first byte arrived (last when none did)
  Clock::time_point last;   ///< when the last byte arrived
};

class PtyRun {
 public:
  PtyRun(const std::vector<std::string>& argv, const std::string& dir, const std::string& term) {
    winsize ws{};
    ws.ws_row = 24;
    ws.ws_col = 80;
    started_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) fail("forkpty failed");
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("TERM", term.c_str(), 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      unsetenv("ESCDELAY");
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;
  ~PtyRun() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  pid_t pid() const { return pid_; }
  Clock::time_point started() const { return started_; }

  /// Collects output until none has come for quiet_ms, or until the program
  /// has closed the terminal.
  Burst drain(int quiet_ms = 250) {
    Burst b;
    b.last = b.first = Clock::now();
    Clock::time_point limit = Clock::now() + std::chrono::seconds(20);
    while (!eof_) {
      pollfd p{master_, POLLIN, 0};
      int r = poll(&p, 1, quiet_ms);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      char buf[8192];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {  // EIO: every descriptor of the slave side is closed
        eof_ = true;
        break;
      }
      if (b.bytes.empty()) b.first = Clock::now();
      b.bytes.append(buf, static_cast<std::size_t>(n));
      b.last = Clock::now();
      if (b.last > limit) fail("the program does not stop sending");
    }
    return b;
  }

  /// Sends one key's bytes and returns what the program sent in reply.
  Burst key(const std::string& bytes, int quiet_ms = 250) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      fail("cannot write to the pseudo-terminal");
    Burst b = drain(quiet_ms);
    if (dump) show(bytes, b.bytes);
    return b;
  }

  /// Sends one key's bytes and collects the reply until `text` is in it,
  /// however long that takes (up to 20 s): a slow reply is measured, not
  /// taken for none.  first is when the reply's first byte came.
  Burst key_until(const std::string& bytes, const std::string& text) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      fail("cannot write to the pseudo-terminal");
    Burst b;
    b.first = b.last = Clock::now();
    Clock::time_point limit = Clock::now() + std::chrono::seconds(20);
    while (b.bytes.find(text) == std::string::npos) {
      if (eof_ || Clock::now() > limit) fail("no \"" + text + "\" in the reply to a key");
      Burst more = drain(50);
      if (more.bytes.empty()) continue;
      if (b.bytes.empty()) b.first = more.first;
      b.bytes += more.bytes;
      b.last = more.last;
    }
    if (dump) show(bytes, b.bytes);
    return b;
  }

  /// With --dump, every key and the reply go to standard error, escaped.
  static inline bool dump = false;
  static void show(const std::string& key, const std::string& reply) {
    std::string out;
    for (unsigned char c : reply) {
      if (c == 0x1b)
        out += "\\e";
      else if (c < 0x20 || c == 0x7f)
        out += format_byte(c);
      else
        out += static_cast<char>(c);
    }
    std::fprintf(stderr, "[key %s] %zu bytes: %s\n", key == "\r" ? "Enter" : key.c_str(),
                 reply.size(), out.c_str());
  }
  static std::string format_byte(unsigned char c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02x", c);
    return buf;
  }

  /// Waits for the program to end, reading what it still sends.
  rusage finish() {
    while (!eof_) drain(1000);
    int status = 0;
    rusage usage{};
    if (wait4(pid_, &status, 0, &usage) != pid_) fail("wait4 failed");
    reaped_ = true;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      fail("the program on the pseudo-terminal ended with status " + std::to_string(status));
    return usage;
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool eof_ = false;
  bool reaped_ = false;
  Clock::time_point started_;
};

/// CPU time the process has used so far, in seconds: the scheduler's
/// nanosecond count where the kernel keeps it, else the clock ticks of
/// utime + stime.
double cpu_seconds(pid_t pid) {
  std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long ns = 0;
  if (sched >> ns) return ns / 1e9;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::size_t close_paren = text.rfind(')');
  if (close_paren == std::string::npos) fail("cannot read /proc/PID/stat");
  std::istringstream rest(text.substr(close_paren + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void expect_text(const Burst& b, const std::string& text, const std::string& where) {
  if (b.bytes.find(text) == std::string::npos)
    fail(where + ": the terminal did not receive \"" + text + "\"");
}

// ---------------------------------------------------------------------------
// The rescue copy: what keeping the open set's copy current costs a change

/// Bytes the process has written so far, to files and the terminal alike
/// (wchar of /proc/PID/io).
long long bytes_written(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  long long value = 0;
  while (io >> name >> value)
    if (name == "wchar:") return value;
  fail("cannot read /proc/PID/io");
}

struct CopyCost {
  double confirm_s = 0;           ///< confirming key to the first byte of the reply, median
  double confirm_max_s = 0;       ///< the slowest confirming key
  double unchanged_s = 0;         ///< a key that changes nothing, the same way, median
  long long change_bytes = 0;     ///< written to files by one change, the largest
  long long unchanged_bytes = 0;  ///< written to files by keys that change nothing, all
};

/// A full set (25 x 35) open in veltran in `dir`: an origin line retyped and
/// confirmed `times` times.  The copy is made durable before the reply to
/// the confirming key is drawn, so the time to the reply's first byte holds
/// the copy's whole cost.
CopyCost rescue_copy_cost(const std::string& veltran, const std::string& dir,
                          const std::string& config_bbs, const std::string& set,
                          const std::string& term, int times) {
  make_dir(dir);
  write_file(dir + "/KEST.CTL", "Bench BBS\r\nconfig.bbs\r\n");
  write_file(dir + "/config.bbs", config_bbs);
  write_file(dir + "/SETS.CTL", set);
  PtyRun v({veltran}, dir, term);
  expect_text(v.drain(), "uit VELTRAN", "main menu");
  const int quick = 40;  ///< ms of quiet that end a reply between untimed keys
  v.key("E", quick);
  v.key("SETS.CTL", quick);
  expect_text(v.key("\r"), "Total echos", "echo menu");
  v.key("E", quick);
  expect_text(v.key("A"), "Echo Options", "echo screen");
  std::vector<double> confirm, unchanged;
  CopyCost cost;
  for (int i = 0; i < times; ++i) {
    v.key("E", quick);
    expect_text(v.key("A"), "Is it ok to use the BBS name", "origin line entry");
    // N changes nothing: no copy is written.
    long long before = bytes_written(v.pid());
    Clock::time_point sent = Clock::now();
    Burst no = v.key("N", 100);
    unchanged.push_back(seconds_between(sent, no.first));
    cost.unchanged_bytes += bytes_written(v.pid()) - before - (long long)no.bytes.size();
    v.key(std::string(1, "xy"[i % 2]), quick);  // each time another line
    expect_text(v.key("\r"), "Is this ok?", "confirmation");
    before = bytes_written(v.pid());
    sent = Clock::now();
    // However long the flush takes (a busy disk), the reply is waited for
    // and its time is one more sample.
    Burst yes = v.key_until("Y", "Echo Options");
    confirm.push_back(seconds_between(sent, yes.first));
    cost.change_bytes =
        std::max(cost.change_bytes, bytes_written(v.pid()) - before - (long long)yes.bytes.size());
  }
  v.key("Q", quick);
  v.key("Q", quick);
  expect_text(v.key("Q"), "File name to use for save is", "save dialog");
  v.key("D", quick);
  v.key("Q", quick);
  v.finish();
  cost.confirm_s = median(confirm);
  cost.confirm_max_s = *std::max_element(confirm.begin(), confirm.end());
  cost.unchanged_s = median(unchanged);
  return cost;
}

// ---------------------------------------------------------------------------
// The table

struct Row {
  std::string figure, value, floor, ratio, goal, holds;
};

std::string format(const char* f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

std::string ms(double seconds) { return format("%.3f ms", seconds * 1e3); }
std::string bytes(std::size_t n) { return std::to_string(n) + " B"; }
std::string kib(long k) { return std::to_string(k) + " KiB"; }
std::string ratio(double r) { return format("%.2fx", r); }
std::string yes_no(bool holds) { return holds ? "yes" : "no"; }

void print_table(const std::vector<Row>& rows) {
  std::vector<std::string> head = {"figure", "value", "floor", "ratio", "goal", "holds"};
  std::size_t w[6];
  for (int i = 0; i < 6; ++i) w[i] = head[i].size();
  auto cells = [](const Row& r) {
    return std::vector<std::string>{r.figure, r.value, r.floor, r.ratio, r.goal, r.holds};
  };
  for (const Row& r : rows) {
    auto c = cells(r);
    for (int i = 0; i < 6; ++i) w[i] = std::max(w[i], c[i].size());
  }
  auto line = [&](const std::vector<std::string>& c) {
    std::string out;
    for (int i = 0; i < 6; ++i) {
      std::string cell = c[i];
      std::string pad(w[i] - cell.size(), ' ');
      out += i == 0 ? cell + pad : (i < 4 ? pad + cell : cell + pad);  // numbers to the right
      if (i < 5) out += "  ";
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    std::printf("%s\n", out.c_str());
  };
  line(head);
  std::size_t total = 10;
  for (std::size_t x : w) total += x;
  std::printf("%s\n", std::string(total, '-').c_str());
  for (const Row& r : rows) line(cells(r));
}

struct Options {
  std::string build, tools, work, memory, term = "xterm-256color", cat = "/bin/cat";
  int runs = 301;
  int frames = 31;
  int memory_runs = 11;
  std::string only;  ///< the measurements to take, by name, comma-separated; empty for all
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) fail(a + " needs a value");
      return argv[++i];
    };
    if (a == "--build")
      o.build = value();
    else if (a == "--tools")
      o.tools = value();
    else if (a == "--work")
      o.work = value();
    else if (a == "--memory")
      o.memory = value();
    else if (a == "--term")
      o.term = value();
    else if (a == "--cat")
      o.cat = value();
    else if (a == "--runs")
      o.runs = std::stoi(value());
    else if (a == "--frames")
      o.frames = std::stoi(value());
    else if (a == "--only")
      o.only = "," + value() + ",";
    else if (a == "--dump")
      PtyRun::dump = true;
    else
      fail("unknown argument " + a);
  }
  if (o.build.empty() || o.tools.empty() || o.work.empty())
    fail(
        "usage: kest_bench --build DIR --tools DIR --work DIR [--memory DIR] [--runs N] "
        "[--frames N] "
        "[--term TERM] [--only NAME,...] [--dump]");
  if (o.runs < 1 || o.frames < 1) fail("--runs and --frames take a positive count");
  if (o.memory.empty()) o.memory = o.work;
  // The programs start in other folders: their names must not depend on ours.
  for (std::string* path : {&o.build, &o.tools, &o.work, &o.memory, &o.cat}) {
    char* full = realpath(path->c_str(), nullptr);
    if (full == nullptr) fail("cannot find " + *path);
    *path = full;
    std::free(full);
  }
  return o;
}

// ---------------------------------------------------------------------------
// The measurements: one function each, each returning its rows

/// What every measurement needs: the options, the programs, the full set.
struct Bench {
  const Options& o;
  std::string tolva, veltran, bare, floor, floor_static, peak;
  std::string set;  ///< the full origin set
  explicit Bench(const Options& options)
      : o(options),
        tolva(o.build + "/tolva"),
        veltran(o.build + "/veltran"),
        bare(o.tools + "/bare_curses"),
        floor(o.tools + "/floor_replace"),
        floor_static(o.tools + "/floor_replace_static"),
        peak(o.tools + "/peak_memory"),
        set(full_origin_set()) {}
};

/// A row with a goal: `holds` says whether the goal holds.
Row goal(Row r, bool holds) {
  r.holds = yes_no(holds);
  return r;
}
Row report(Row r) {
  r.goal = "report";
  r.holds = "-";
  return r;
}

/// A folder in `where` with the full set in it as SETS.CTL.
std::string folder_with_set(const Bench& b, const std::string& where, const std::string& name) {
  const std::string dir = where + "/" + name;
  make_dir(dir);
  write_file(dir + "/SETS.CTL", b.set);
  return dir;
}

/// tolva against cat of the same file, with the floor beside them: in the
/// memory folder, where the flushes that replacing echoorig.ctl makes cost
/// next to nothing, so that the ratio is the program's own; then in the
/// work folder on disk, where those flushes are part of what a run costs.
std::vector<Row> tolva_against_cat(const Bench& b) {
  const Options& o = b.o;
  std::vector<Row> rows;
  const std::string plain = folder_with_set(b, o.memory, "plain");
  std::fprintf(stderr, "tolva against cat in %s, %d runs each...\n", o.memory.c_str(), o.runs);
  Pair pick = alternate(
      o.runs,
      [&] {
        return run_program({b.tolva, "SETS.CTL"}, plain);
      },
      [&] {
        return run_program({o.cat, "SETS.CTL"}, plain);
      });
  rows.push_back(goal({"tolva, full set (25 x 35), median wall time", ms(pick.a),
                       ms(pick.b) + " cat", ratio(pick.a / pick.b), "<= 1.0x", ""},
                      pick.a / pick.b <= 1.0));
  // The floor: the same safe replace in a few lines of C, as the system
  // links a C program and with the C library built in.
  const std::string floor_dir = folder_with_set(b, o.memory, "floor");
  std::fprintf(stderr, "the floor program against cat, %d runs each...\n", o.runs);
  Pair floor = alternate(
      o.runs,
      [&] {
        return run_program({b.floor, "SETS.CTL"}, floor_dir);
      },
      [&] {
        return run_program({o.cat, "SETS.CTL"}, floor_dir);
      });
  rows.push_back(report({"floor: the same replace in C, median wall time", ms(floor.a),
                         ms(floor.b) + " cat", ratio(floor.a / floor.b), "", ""}));
  Pair floor_static = alternate(
      o.runs,
      [&] {
        return run_program({b.floor_static, "SETS.CTL"}, floor_dir);
      },
      [&] {
        return run_program({o.cat, "SETS.CTL"}, floor_dir);
      });
  rows.push_back(
      report({"floor, C library built in (static-pie)", ms(floor_static.a),
              ms(floor_static.b) + " cat", ratio(floor_static.a / floor_static.b), "", ""}));
  if (o.memory != o.work) {
    const std::string disk = folder_with_set(b, o.work, "plain");
    std::fprintf(stderr, "tolva against cat in %s, %d runs each...\n", o.work.c_str(), o.runs);
    Pair on_disk = alternate(
        o.runs,
        [&] {
          return run_program({b.tolva, "SETS.CTL"}, disk);
        },
        [&] {
          return run_program({o.cat, "SETS.CTL"}, disk);
        });
    rows.push_back(report({"tolva, full set, on disk (flushes echoorig.ctl)", ms(on_disk.a),
                           ms(on_disk.b) + " cat", ratio(on_disk.a / on_disk.b), "", ""}));
  }
  return rows;
}

/// The peak memory of one run of argv in dir (ru_maxrss of that child,
/// KiB), through the small launcher: a child of the bench itself would
/// count the bench's pages at its start.  The median of memory_runs runs.
long peak_memory(const Bench& b, const std::vector<std::string>& argv, const std::string& dir,
                 const std::string& input = "") {
  const std::string out = dir + "/.peak";
  std::vector<long> kib;
  for (int i = 0; i < b.o.memory_runs; ++i) {
    std::vector<std::string> command = {b.peak, out};
    command.insert(command.end(), argv.begin(), argv.end());
    run_program(command, dir, input);
    kib.push_back(std::stol(read_file(out)));
  }
  unlink(out.c_str());
  std::sort(kib.begin(), kib.end());
  return kib[kib.size() / 2];
}

/// Each program's own peak memory against cat's on the same file.
std::vector<Row> peak_memories(const Bench& b) {
  const std::string dir = folder_with_set(b, b.o.memory, "peak");
  std::fprintf(stderr, "peak memory of each program, %d runs each...\n", b.o.memory_runs);
  const long tolva = peak_memory(b, {b.tolva, "SETS.CTL"}, dir);
  const long cat = peak_memory(b, {b.o.cat, "SETS.CTL"}, dir);
  const long floor = peak_memory(b, {b.floor, "SETS.CTL"}, dir);
  const long floor_static = peak_memory(b, {b.floor_static, "SETS.CTL"}, dir);
  const long exported = peak_memory(b, {b.veltran, "--export", "SETS.CTL"}, dir);
  // What the launcher hands on: a run of the static floor can need no less.
  return {
      goal({"tolva: peak memory (maxrss of the run)", kib(tolva), kib(cat) + " cat",
            ratio(double(tolva) / cat), "<= 1.25x", ""},
           tolva <= 1.25 * cat),
      report({"floor: peak memory", kib(floor), kib(cat) + " cat", ratio(double(floor) / cat), "",
              ""}),
      report({"floor, C library built in: peak memory", kib(floor_static), kib(cat) + " cat",
              ratio(double(floor_static) / cat), "", ""}),
      report({"veltran --export: peak memory", kib(exported), kib(cat) + " cat",
              ratio(double(exported) / cat), "", ""}),
  };
}

/// The batch modes that write nothing the BBS reads, each against cat of
/// what it reads: the check and the export of the full set (the export
/// with the area names from config.bbs), and the import of that text.
std::vector<Row> batch_modes(const Bench& b) {
  const Options& o = b.o;
  std::vector<Row> rows;
  const std::string batch = folder_with_set(b, o.memory, "batch");
  write_file(batch + "/KEST.CTL", "Bench BBS\r\nconfig.bbs\r\n");
  write_file(batch + "/config.bbs", read_file(o.work + "/config.bbs"));
  auto against_cat = [&](const std::string& figure, const std::vector<std::string>& command,
                         const std::vector<std::string>& cat_args, const std::string& floor_name,
                         const std::string& input = "") {
    std::vector<std::string> cat = {o.cat};
    cat.insert(cat.end(), cat_args.begin(), cat_args.end());
    Pair p = alternate(
        o.runs, [&] { return run_program(command, batch, input); },
        [&] { return run_program(cat, batch, input); });
    rows.push_back(
        goal({figure, ms(p.a), ms(p.b) + " " + floor_name, ratio(p.a / p.b), "<= 1.5x", ""},
             p.a / p.b <= 1.5));
  };
  std::fprintf(stderr, "tolva --check and veltran --export against cat, %d runs each...\n", o.runs);
  against_cat("tolva --check, full set, median wall time",
              {b.tolva, "--check=2:280/464", "SETS.CTL"}, {"SETS.CTL"}, "cat");
  // The same with an AKA for most of the echoes, as a board in two networks
  // checks; then with the set a second time through --also, against cat of
  // the file twice.  run_program fails the bench on any status but 0:
  // nothing is to be found.
  const std::vector<std::string> akas = {b.tolva, "--check=2:280/464", "--aka=1-10,12=21:1/100",
                                         "--aka=14-20,22=46:10/5@agoranet",
                                         "--aka=24,25=1:123/45.6@fidonet"};
  auto with_akas = [&](std::vector<std::string> tail) {
    std::vector<std::string> command = akas;
    command.insert(command.end(), tail.begin(), tail.end());
    return command;
  };
  against_cat("tolva --check with 3 AKAs, full set, median wall time", with_akas({"SETS.CTL"}),
              {"SETS.CTL"}, "cat");
  against_cat("tolva --check with AKAs, the set twice (--also)",
              with_akas({"--also=SETS.CTL", "SETS.CTL"}), {"SETS.CTL", "SETS.CTL"}, "cat x2");
  against_cat("veltran --export, full set, median wall time", {b.veltran, "--export", "SETS.CTL"},
              {"SETS.CTL"}, "cat");
  const std::string text = output_of({b.veltran, "--export", "SETS.CTL"}, batch);
  if (text.find("# area 25: Bench area 25\n") == std::string::npos)
    fail("veltran --export named no area from config.bbs");
  write_file(batch + "/sets.txt", text);
  std::fprintf(stderr, "veltran --import against cat, %d runs each...\n", o.runs);
  against_cat("veltran --import of its text, median wall time", {b.veltran, "--import", "COPY.SET"},
              {}, "cat", "sets.txt");
  if (read_file(batch + "/COPY.SET") != b.set) fail("veltran --import did not give the set back");
  return rows;
}

/// tolva /A onto a 1 GiB echoorig.ctl against /A onto an empty one.  Each
/// run finds its file at that size again.
std::vector<Row> append_onto_large(const Bench& b) {
  const Options& o = b.o;
  const std::string big = folder_with_set(b, o.memory, "big");
  const std::string empty = folder_with_set(b, o.memory, "empty");
  write_file(big + "/echoorig.ctl", "");
  write_file(empty + "/echoorig.ctl", "");
  const off_t gib = off_t{1} << 30;
  // The large file's last line ends with CR LF, as a file the BBS keeps
  // does: /A puts one first where it does not.
  auto reset = [&] {
    if (truncate((big + "/echoorig.ctl").c_str(), gib) != 0 ||
        truncate((empty + "/echoorig.ctl").c_str(), 0) != 0)
      fail("cannot truncate echoorig.ctl");
    const int fd = open((big + "/echoorig.ctl").c_str(), O_WRONLY);
    const bool ended = fd >= 0 && pwrite(fd, "\r\n", 2, gib - 2) == 2;
    if (fd >= 0) close(fd);
    if (!ended) fail("cannot end the last line of echoorig.ctl");
  };
  std::fprintf(stderr, "tolva /A onto 1 GiB and onto empty, %d runs each...\n", o.runs);
  auto append_run = [&](const std::string& dir, off_t size_before) {
    Run r = run_program({b.tolva, "/A", "SETS.CTL"}, dir);
    struct stat st {};
    if (stat((dir + "/echoorig.ctl").c_str(), &st) != 0 || st.st_size != size_before + 25 * 66)
      fail("tolva /A did not append 25 lines to " + dir + "/echoorig.ctl");
    return r;
  };
  Pair append = alternate(
      o.runs, [&] { return append_run(big, gib); }, [&] { return append_run(empty, 0); }, reset);
  // The files go at once: 1 GiB of memory is not left to the rest of the run.
  unlink((big + "/echoorig.ctl").c_str());
  return {goal({"tolva /A onto 1 GiB echoorig.ctl, median wall time", ms(append.a),
                ms(append.b) + " empty", ratio(append.a / append.b), "<= 1.2x", ""},
               append.a / append.b <= 1.2)};
}

/// veltran's folder for the runs on a pseudo-terminal: the full set and a
/// KEST.CTL that names config.bbs.
std::string editor_folder(const Bench& b) {
  const std::string bbs = folder_with_set(b, b.o.work, "bbs");
  write_file(bbs + "/KEST.CTL", "Bench BBS\r\n..\\config.bbs\r\n");
  return bbs;
}

/// One session of veltran on a pseudo-terminal, 80 x 24: what typing,
/// switching screens and waiting for a key send and cost.
std::vector<Row> editor_session(const Bench& b) {
  const Options& o = b.o;
  const std::string bbs = editor_folder(b);
  std::fprintf(stderr, "veltran on a pseudo-terminal (TERM=%s)...\n", o.term.c_str());
  PtyRun v({b.veltran}, bbs, o.term);
  Burst main_menu = v.drain();
  if (PtyRun::dump) PtyRun::show("(start)", main_menu.bytes);
  expect_text(main_menu, "VELTRAN 1.21 (QBBS)", "main menu");
  expect_text(main_menu, "uit VELTRAN", "main menu");

  // Two seconds of waiting for a key.
  double cpu_before = cpu_seconds(v.pid());
  Clock::time_point wait_start = Clock::now();
  std::size_t idle_bytes = 0;
  while (seconds_between(wait_start, Clock::now()) < 2.0) idle_bytes += v.drain(100).bytes.size();
  double idle_cpu = cpu_seconds(v.pid()) - cpu_before;

  // A resize makes the whole screen go out again: the cost of a full repaint.
  kill(v.pid(), SIGWINCH);
  Burst main_menu_full = v.drain();
  expect_text(main_menu_full, "VELTRAN 1.21 (QBBS)", "main menu repaint");

  // The file name field of the existing file screen: one character at a time.
  Burst existing = v.key("E");
  expect_text(existing, "Get an existing file", "existing file screen");
  kill(v.pid(), SIGWINCH);
  Burst existing_full = v.drain();
  std::size_t char_max = 0;
  const std::string name = "SETS.CTL";
  for (char c : name) {
    std::size_t n = v.key(std::string(1, c)).bytes.size();
    if (n == 0) fail("typing into the file name field sent nothing");
    char_max = std::max(char_max, n);
  }
  Burst echo_menu = v.key("\r");
  expect_text(echo_menu, "Total echos", "echo menu");

  // Echo menu to echo screen: E opens the echo chooser, A its first echo.
  Burst chooser = v.key("E");
  expect_text(chooser, "Edit an existing Echo", "echo chooser");
  kill(v.pid(), SIGWINCH);
  Burst chooser_full = v.drain();
  expect_text(chooser_full, "Edit an existing Echo", "echo chooser repaint");
  Burst echo_screen = v.key("A");
  expect_text(echo_screen, "Echo Options", "echo screen");
  kill(v.pid(), SIGWINCH);
  Burst echo_screen_full = v.drain();
  expect_text(echo_screen_full, "Echo Options", "echo screen repaint");

  // Back to the main menu through the save dialog, without saving.
  v.key("Q");
  v.key("Q");
  expect_text(v.key("Q"), "File name to use for save is", "save dialog");
  Burst main_menu_again = v.key("D");
  expect_text(main_menu_again, "VELTRAN 1.21 (QBBS)", "main menu after the save dialog");
  v.key("Q");
  v.finish();

  std::size_t n_char = name.size();
  // Two screens are drawn on the way (the chooser, then the echo screen):
  // the floor is a full repaint of each.
  std::size_t switch_bytes = chooser.bytes.size() + echo_screen.bytes.size();
  std::size_t switch_full = chooser_full.bytes.size() + echo_screen_full.bytes.size();
  return {
      goal({"veltran: one character typed into a field (most of " + std::to_string(n_char) + ")",
            bytes(char_max), bytes(existing_full.bytes.size()) + " repaint",
            ratio(double(char_max) / existing_full.bytes.size()), "<= 32 B", ""},
           char_max <= 32),
      report({"veltran: main menu, first frame from start", bytes(main_menu.bytes.size()),
              bytes(main_menu_full.bytes.size()) + " repaint",
              ratio(double(main_menu.bytes.size()) / main_menu_full.bytes.size()), "", ""}),
      report({"veltran: main menu, drawn after the save dialog",
              bytes(main_menu_again.bytes.size()), bytes(main_menu_full.bytes.size()) + " repaint",
              ratio(double(main_menu_again.bytes.size()) / main_menu_full.bytes.size()), "", ""}),
      report({"veltran: echo menu to echo screen (E, then A)", bytes(switch_bytes),
              bytes(switch_full) + " 2 repaints", ratio(double(switch_bytes) / switch_full), "",
              ""}),
      goal({"veltran: CPU time in 2 s of waiting for a key", ms(idle_cpu), "0 ms", "-", "< 20 ms",
            ""},
           idle_cpu < 0.020),
      goal({"veltran: bytes sent in 2 s of waiting for a key", bytes(idle_bytes), "0 B", "-", "0 B",
            ""},
           idle_bytes == 0),
  };
}

/// Start to first complete frame, against a bare curses program: `frames`
/// start-ups of each, alternating, after two of each to warm the caches;
/// then one start-up of each through the launcher for its peak memory.
std::vector<Row> first_frame(const Bench& b) {
  const Options& o = b.o;
  const std::string bbs = editor_folder(b);
  std::fprintf(stderr, "start-up against a bare curses program, %d runs each...\n", o.frames);
  std::vector<double> frame, bare;
  for (int i = 0; i < o.frames + 2; ++i) {
    for (int k = 0; k < 2; ++k) {
      if ((i % 2 == 0) == (k == 0)) {
        PtyRun r({b.veltran}, bbs, o.term);
        Burst first = r.drain();
        expect_text(first, "uit VELTRAN", "main menu");
        if (i >= 2) frame.push_back(seconds_between(r.started(), first.last));
        r.key("Q");
        r.finish();
      } else {
        PtyRun r({b.bare}, bbs, o.term);
        Burst all = r.drain();
        r.finish();
        if (i >= 2) bare.push_back(seconds_between(r.started(), all.last));
      }
    }
  }
  double frame_s = median(frame), bare_s = median(bare);
  // Peak memory from start to the main menu and out, each through the launcher.
  const std::string out = bbs + "/.peak";
  auto session_peak = [&](const std::string& program, bool quit) {
    PtyRun r({b.peak, out, program}, bbs, o.term);
    r.drain();
    if (quit) r.key("Q");
    r.finish();
    return std::stol(read_file(out));
  };
  const long veltran_kib = session_peak(b.veltran, true);
  const long bare_kib = session_peak(b.bare, false);
  return {
      goal({"veltran: start to first complete frame, median of " + std::to_string(o.frames),
            ms(frame_s), ms(bare_s) + " bare curses", ratio(frame_s / bare_s), "<= 1.25x", ""},
           frame_s / bare_s <= 1.25),
      report({"veltran: peak memory, start to the main menu and out", kib(veltran_kib),
              kib(bare_kib) + " bare curses", ratio(double(veltran_kib) / bare_kib), "", ""}),
  };
}

/// The rescue copy that follows the open set, on disk and in memory.
std::vector<Row> rescue_copy(const Bench& b) {
  const Options& o = b.o;
  const int times = 15;
  std::fprintf(stderr, "veltran: the rescue copy of a full set, %d changes each...\n", times);
  const std::string config_bbs = read_file(o.work + "/config.bbs");
  CopyCost disk = rescue_copy_cost(b.veltran, o.work + "/rescue", config_bbs, b.set, o.term, times);
  std::vector<Row> rows = {
      goal({"veltran: confirming key to rescue copy durable, full set, on disk, median",
            ms(disk.confirm_s), ms(disk.unchanged_s) + " no change",
            ratio(disk.confirm_s / disk.unchanged_s), "< 5 ms", ""},
           disk.confirm_s < 0.005),
      report({"veltran: slowest confirming key, on disk (of " + std::to_string(times) + ")",
              ms(disk.confirm_max_s), ms(disk.unchanged_s) + " no change",
              ratio(disk.confirm_max_s / disk.unchanged_s), "", ""}),
  };
  if (o.memory != o.work) {
    CopyCost memory =
        rescue_copy_cost(b.veltran, o.memory + "/rescue", config_bbs, b.set, o.term, times);
    rows.push_back(
        report({"veltran: confirming key to rescue copy durable, full set, tmpfs, median",
                ms(memory.confirm_s), ms(memory.unchanged_s) + " no change",
                ratio(memory.confirm_s / memory.unchanged_s), "", ""}));
  }
  rows.push_back(
      report({"veltran: bytes written to files per change, full set",
              bytes(static_cast<std::size_t>(disk.change_bytes)), bytes(b.set.size()) + " the set",
              ratio(double(disk.change_bytes) / b.set.size()), "", ""}));
  rows.push_back(
      goal({"veltran: bytes written to files by keys that change nothing",
            bytes(static_cast<std::size_t>(disk.unchanged_bytes)), "0 B", "-", "0 B", ""},
           disk.unchanged_bytes == 0));
  return rows;
}

int bench(const Options& o) {
  const Bench b(o);
  std::vector<Row> rows;
  using Measurement = std::vector<Row> (*)(const Bench&);
  const std::pair<const char*, Measurement> measurements[] = {
      {"picker", tolva_against_cat}, {"memory", peak_memories},   {"batch", batch_modes},
      {"append", append_onto_large}, {"session", editor_session}, {"start-up", first_frame},
      {"rescue", rescue_copy}};
  std::string known = ",";
  for (const auto& [name, m] : measurements) known += std::string(name) + ",";
  for (std::size_t at = 1; at < o.only.size();) {
    const std::size_t end = o.only.find(',', at);
    const std::string name = o.only.substr(at, end - at);
    if (!name.empty() && known.find("," + name + ",") == std::string::npos)
      fail("--only: no measurement is called " + name + " (" + known.substr(1, known.size() - 2) + ")");
    at = end + 1;
  }
  for (const auto& [name, m] : measurements) {
    if (!o.only.empty() && o.only.find("," + std::string(name) + ",") == std::string::npos)
      continue;
    std::vector<Row> more = m(b);
    rows.insert(rows.end(), more.begin(), more.end());
  }
  const bool all_hold =
      std::none_of(rows.begin(), rows.end(), [](const Row& r) { return r.holds == "no"; });
  std::printf("\n");
  print_table(rows);
  std::printf("\nterminal %s, 80 x 24; %d timed runs per program; batch runs in %s%s\n",
              o.term.c_str(), o.runs, o.memory.c_str(),
              o.memory == o.work ? "" : (", on disk in " + o.work).c_str());
  std::printf("%s\n", all_hold ? "Every goal holds." : "A goal does not hold.");
  return all_hold ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return bench(parse(argc, argv));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kest_bench: %s\n", e.what());
    return 1;
  }
}
