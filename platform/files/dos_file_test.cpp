/*
 * Exercises name lookup, sequential reading, whole-file replacement, appending and byte access
 * against real files in a temporary folder per test or case. Expected failures are turned into
 * values by one helper and compared by kind, while the results on disk are read back through plain
 * host calls, so a fault in the code under test cannot hide itself. The tests use relative names,
 * which depends on the temporary folder being the current directory while its object lives. Some
 * tests also change state of the whole process, such as drive variables, the umask or the file
 * size limit, and put it back before they check results or end.
 */
#include "platform/files/dos_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/files/temp_folder.h"

namespace {

// Nullopt means the operation finished without throwing, so comparing the result with a kind also
// fails when no failure came. An exception of another type is not caught here and passes on to the
// caller.
std::optional<FailureKind> failure_kind(auto&& operation) {
  try {
    operation();
  } catch (const Failure& f) {
    return f.kind;
  }
  return std::nullopt;
}

std::string read_all(std::string_view dos_name) {
  dos::InputFile in(dos_name);
  std::string bytes;
  // The block is a view into the reader's own buffer that the next read_block call invalidates, so
  // it is copied into `bytes` before the loop header reads again. An empty block is the only end
  // signal.
  for (std::string_view block = in.read_block(); !block.empty(); block = in.read_block()) {
    bytes += block;
  }
  return bytes;
}

std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  // readdir returns entries in no fixed order; sorting lets the tests compare against a literal
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

// Masks off the file type, leaving the permission bits with setuid, setgid and sticky. A path that
// stat cannot reach gives 0, the same as a file with no permissions.
mode_t mode_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

/// Sets DOS_DRIVE_<letter> for the object's life.
struct ScopedDrive {
  // The destructor removes the variable and does not bring back an earlier value, so a drive
  // letter set outside the tests is unset afterwards.
  ScopedDrive(char letter, const std::string& dir) : variable(std::string("DOS_DRIVE_") + letter) {
    ::setenv(variable.c_str(), dir.c_str(), 1);
  }
  ~ScopedDrive() { ::unsetenv(variable.c_str()); }
  std::string variable;
};

// ---- Names -----------------------------------------------------------------

TEST(DosNames, HostPathForEveryForm) {
  ScopedTempDir dir;
  ::mkdir("Bbs", 0755);
  ::mkdir("Bbs/Sets", 0755);
  write_file("Bbs/Sets/Echo.Ctl", "x");
  write_file("SETS.CTL", "x");
  ScopedDrive c('C', dir.path + "/Bbs");
  ::unsetenv("DOS_DRIVE_Q");

  struct Case {
    std::string name;
    bool must_exist;
    std::string path;  // expected host path, relative to the folder or absolute
  };
  // Matched parts come back in the spelling found on disk, while a new last part keeps the typed
  // spelling: "BBS\NEW.CTL" gives "Bbs/NEW.CTL". "." and ".." stay in the result as written and
  // are not folded away.
  const Case cases[] = {
      {"sets.ctl", true, "SETS.CTL"},
      {"SETS.CTL", true, "SETS.CTL"},
      {"bbs\\sets\\echo.ctl", true, "Bbs/Sets/Echo.Ctl"},
      {"BBS/SETS/ECHO.CTL", true, "Bbs/Sets/Echo.Ctl"},
      {"bbs/sets\\ECHO.ctl", true, "Bbs/Sets/Echo.Ctl"},
      {"BBS\\NEW.CTL", false, "Bbs/NEW.CTL"},
      {"bbs\\sets\\echo.ctl", false, "Bbs/Sets/Echo.Ctl"},
      {"c:\\sets\\echo.ctl", true, dir.path + "/Bbs/Sets/Echo.Ctl"},
      {"C:SETS\\ECHO.CTL", true, dir.path + "/Bbs/Sets/Echo.Ctl"},
      {"C:/Sets/New.Ctl", false, dir.path + "/Bbs/Sets/New.Ctl"},
      {"C:", true, dir.path + "/Bbs"},
      {"SETS.CTL ", true, "SETS.CTL"},  // DOS names end in no blank
      {".\\sets.ctl", true, "./SETS.CTL"},
      {"bbs\\..\\sets.ctl", true, "Bbs/../SETS.CTL"},
      {dir.path + "/bbs/sets/echo.ctl", true, dir.path + "/Bbs/Sets/Echo.Ctl"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(dos::host_path(t.name, t.must_exist), t.path);
  }
}

TEST(DosNames, ExactMatchWins) {
  ScopedTempDir dir;
  // The two names differ only in case, so the host file system must be case-sensitive for both to
  // exist. "S" (0x53) sorts before "s" (0x73), which is why "SETS.CTL" below finds "Sets.ctl".
  write_file("Sets.ctl", "mixed");
  write_file("sets.ctl", "lower");
  EXPECT_EQ(dos::host_path("sets.ctl", true), "sets.ctl");
  EXPECT_EQ(dos::host_path("Sets.ctl", true), "Sets.ctl");
  // No exact match: the first in byte order, every time.
  EXPECT_EQ(dos::host_path("SETS.CTL", true), "Sets.ctl");
}

TEST(DosNames, FailuresAreToldApart) {
  ScopedTempDir dir;
  ::mkdir("SUB", 0755);
  write_file("FILE.CTL", "x");
  ::unsetenv("DOS_DRIVE_Q");
  // G is mapped, but to a folder that is never created, whereas Q has no mapping at all. Both must
  // end as an unusable name.
  ScopedDrive gone('G', dir.path + "/NOWHERE");
  constexpr auto unusable = FailureKind::unusable_name;
  struct Case {
    const char* name;
    bool must_exist;
    FailureKind kind;
  };
  // The line between the two kinds is where the lookup breaks: a missing last part is not_found,
  // but a missing directory, or a plain file used as one as in "FILE.CTL\X", is unusable_name. The
  // empty name depends on must_exist. In "BAD\x01NAME" the hex escape ends at "N", which is no hex
  // digit.
  const Case cases[] = {
      {"MISSING.CTL", true, FailureKind::not_found},
      {"SUB\\MISSING.CTL", true, FailureKind::not_found},
      {"", true, FailureKind::not_found},
      {"", false, unusable},
      {"*.CTL", true, unusable},
      {"SETS?.CTL", false, unusable},
      {"SU*\\FILE.CTL", true, unusable},
      {"BAD\x01NAME", true, unusable},
      {"BAD\tNAME", false, unusable},
      {"BAD\x7fNAME", false, unusable},
      {"Q:\\FILE.CTL", true, unusable},
      {"Q:FILE.CTL", false, unusable},
      {"G:\\FILE.CTL", false, unusable},
      {"1:\\FILE.CTL", false, unusable},
      {"NODIR\\FILE.CTL", true, unusable},
      {"NODIR\\FILE.CTL", false, unusable},
      {"FILE.CTL\\X", true, unusable},
      {"SUB\\\\FILE.CTL", true, unusable},
      {"SUB\\", false, unusable},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(std::string(t.name) + (t.must_exist ? " (must exist)" : ""));
    EXPECT_EQ(failure_kind([&] { dos::host_path(t.name, t.must_exist); }), t.kind);
  }
}

// ---- Reading ---------------------------------------------------------------

TEST(DosInputFile, ReadsEveryByteAcrossBuffers) {
  ScopedTempDir dir;
  std::string bytes;
  // 200000 bytes fill the 65536-byte buffer three times and leave 3392 over. As 7 is odd, any 256
  // bytes in a row hold every byte value, so zero bytes and Ctrl-Z must come through as ordinary
  // data.
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7));
  write_file("Data.Bin", bytes);
  EXPECT_EQ(read_all("DATA.BIN"), bytes);
  write_file("EMPTY", "");
  EXPECT_EQ(read_all("empty"), "");
}

TEST(DosInputFile, FailuresByKind) {
  ScopedTempDir dir;
  ::mkdir("SUB", 0755);
  write_file("LOCKED", "x");
  ::chmod("LOCKED", 0);
  EXPECT_EQ(failure_kind([] { dos::InputFile f("NONE"); }), FailureKind::not_found);
  EXPECT_EQ(failure_kind([] { dos::InputFile f("sub"); }), FailureKind::unusable_name);
  if (::geteuid() != 0) {  // root reads any file
    EXPECT_EQ(failure_kind([] { dos::InputFile f("locked"); }), FailureKind::read_error);
  }
}

// ---- Replacing -------------------------------------------------------------

TEST(DosReplaceFile, CreatesAndReplacesKeepingTheMode) {
  ScopedTempDir dir;
  dos::replace_file("New.Ctl", "first");
  EXPECT_EQ(read_file("New.Ctl"), "first");
  // The umask can only be read by setting it, so it is cleared for a moment and put straight back.
  // The new file must then have the mode an ordinary create would give, for example 0644 under a
  // mask of 022.
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(mode_of("New.Ctl"), 0666 & ~mask);

  ::chmod("New.Ctl", 0604);
  // The name is typed in another case than the entry on disk, so this also checks that the
  // replacement lands on "New.Ctl" and makes no second file beside it.
  dos::replace_file("NEW.CTL", "second, longer");
  EXPECT_EQ(read_file("New.Ctl"), "second, longer");
  EXPECT_EQ(mode_of("New.Ctl"), 0604u);
  dos::replace_file("new.ctl", "");
  EXPECT_EQ(read_file("New.Ctl"), "");
  EXPECT_EQ(entries(dir.path), std::vector<std::string>{"New.Ctl"});  // no temporary left
}

TEST(DosReplaceFile, WritesThroughASymbolicLink) {
  ScopedTempDir dir;
  ::mkdir("REAL", 0755);
  write_file("REAL/ECHOORIG.CTL", "old");
  ASSERT_EQ(::symlink("REAL/ECHOORIG.CTL", "echoorig.ctl"), 0);
  // The new file has to be renamed over the link's target. Renaming over the link itself would
  // leave REAL/ECHOORIG.CTL old and turn the link into a plain file.
  dos::replace_file("echoorig.ctl", "new");
  EXPECT_EQ(read_file("REAL/ECHOORIG.CTL"), "new");
  struct stat st;
  // lstat looks at the link itself, where stat would follow it and report the plain file behind
  // it.
  ASSERT_EQ(::lstat("echoorig.ctl", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(DosReplaceFile, NeverRenamesOverSomethingThatIsNoPlainFile) {
  ScopedTempDir dir;
  // A pipe stands in for a device such as /dev/full, which root could
  // otherwise replace with a plain file through a link.
  ASSERT_EQ(::mkfifo("PIPE", 0644), 0);
  ASSERT_EQ(::symlink("PIPE", "SETS.CTL"), 0);
  EXPECT_EQ(failure_kind([] { dos::replace_file("SETS.CTL", "new"); }), FailureKind::unusable_name);
  struct stat st;
  ASSERT_EQ(::stat("PIPE", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(entries(dir.path), (std::vector<std::string>{"PIPE", "SETS.CTL"}));
}

TEST(DosReplaceFile, AFailedWriteLeavesTheOldFileWhole) {
  ScopedTempDir dir;
  write_file("SETS.CTL", "the old set");
  // A file size limit makes the write fail part way, even for root.
  struct rlimit old_limit;
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  // Going over the size limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
  // the write fail with an error instead, so this must come before the limit is lowered.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  // Only the soft limit is lowered; with the hard limit untouched, the old value can be set again
  // without privileges.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked only after the limit and the handler are restored, so that
  // nothing the checks write falls under the 4096-byte limit.
  auto kind = failure_kind([] { dos::replace_file("SETS.CTL", std::string(100000, 'n')); });
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(kind, FailureKind::write_error);
  EXPECT_EQ(read_file("SETS.CTL"), "the old set");
  EXPECT_EQ(entries(dir.path), std::vector<std::string>{"SETS.CTL"});
}

/// Runs `operation` in a child process as an ordinary user (root writes
/// any file); returns the failure kind it ended with, or nullopt.
std::optional<FailureKind> failure_as_a_user(void (*operation)()) {
  pid_t pid = ::fork();
  if (pid == 0) {
    // The group goes first, because once the root user id is given up setgid is no longer allowed.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(100);
    auto kind = failure_kind(operation);
    // _Exit skips destructors and exit handlers, so the child does not tidy up objects or flush
    // output that belong to the parent.
    std::_Exit(kind ? static_cast<int>(*kind) : 99);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 100) {
    ADD_FAILURE() << "the child did not run";
    return std::nullopt;
  }
  if (WEXITSTATUS(status) == 99) return std::nullopt;
  return static_cast<FailureKind>(WEXITSTATUS(status));
}

TEST(DosReplaceFile, AReadOnlyFileStaysAsItIs) {
  ScopedTempDir dir;
  ::chmod(dir.path.c_str(), 0777);  // the folder would allow the rename
  write_file("SETS.CTL", "protected");
  ::chmod("SETS.CTL", 0444);
  EXPECT_EQ(failure_as_a_user([] { dos::replace_file("sets.ctl", "new"); }),
            FailureKind::write_error);
  // Appending has to refuse the file as well, and the checks below run after both attempts,
  // covering content, mode and leftover temporaries together.
  EXPECT_EQ(failure_as_a_user([] { dos::append_file("sets.ctl", "new"); }),
            FailureKind::write_error);
  EXPECT_EQ(read_file("SETS.CTL"), "protected");
  EXPECT_EQ(mode_of("SETS.CTL"), 0444u);
  EXPECT_EQ(entries(dir.path), std::vector<std::string>{"SETS.CTL"});
}

TEST(DosReplaceFile, UnusableTargets) {
  ScopedTempDir dir;
  ::mkdir("SUB", 0755);
  EXPECT_EQ(failure_kind([] { dos::replace_file("SUB", "x"); }), FailureKind::unusable_name);
  EXPECT_EQ(failure_kind([] { dos::replace_file("NODIR\\X", "x"); }), FailureKind::unusable_name);
  EXPECT_EQ(failure_kind([] { dos::replace_file("A*", "x"); }), FailureKind::unusable_name);
  EXPECT_EQ(entries(dir.path), std::vector<std::string>{"SUB"});
}

// ---- Appending -------------------------------------------------------------

TEST(DosAppendFile, CutsAtTheFirstCtrlZOfTheLast128Bytes) {
  const std::string z = "\x1a";
  const std::string filler(200, 'f');
  struct Case {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
    std::string added;
    std::string after;
  };
  // The window is counted from the end of the file. One Ctrl-Z and 127 bytes make 128, so the mark
  // at offset 0 is just inside; with 128 bytes after it the window starts at offset 1 and misses
  // it. In the case with two marks the file has 403 bytes and the window starts at 275, so the
  // mark at 200 stays and the one at 401 cuts.
  const Case cases[] = {
      {"missing file is created", std::nullopt, "new\r\n", "new\r\n"},
      {"missing file, nothing to add", std::nullopt, "", ""},
      {"no Ctrl-Z", "old\r\n", "new\r\n", "old\r\nnew\r\n"},
      {"Ctrl-Z at the end", "old\r\n" + z, "new\r\n", "old\r\nnew\r\n"},
      {"first of several", "old\r\n" + z + "junk" + z + z, "new\r\n", "old\r\nnew\r\n"},
      {"Ctrl-Z alone", z, "new\r\n", "new\r\n"},
      {"exactly 128 bytes back", z + std::string(127, 'k'), "N", "N"},
      {"129 bytes back stays", z + std::string(128, 'k'), "N", z + std::string(128, 'k') + "N"},
      {"earlier one stays, later one cuts", filler + z + filler + z + "t", "N",
       filler + z + filler + "N"},
      {"nothing to add leaves the Ctrl-Z", "old\r\n" + z, "", "old\r\n" + z},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    if (c.before) write_file("echoorig.ctl", *c.before);
    dos::append_file("ECHOORIG.CTL", c.added);
    // The append always uses the upper-case name: it must find an existing lower-case entry, or
    // create the file exactly as typed.
    EXPECT_EQ(read_file(c.before ? "echoorig.ctl" : "ECHOORIG.CTL"), c.after);
    EXPECT_EQ(entries(dir.path).size(), 1u);
  }
}

TEST(DosAppendFile, AFailedWriteLeavesTheFileAsItWas) {
  const std::string old = "  1 old line\r\n";
  const std::string z = "\x1a";
  struct Case {
    const char* name;
    std::string before;
    rlim_t limit;  // the file size limit during the append
  };
  // `old` is 14 bytes, so a limit of 44 lets 30 of the 200 new bytes through before the write
  // stops, and a limit of 14 lets none. With end marks the file has already been cut at offset 14
  // by then, so the marks must be put back too. The padded file is 54 bytes, which fits under its
  // limit of 64.
  const Case cases[] = {
      {"room for part of a line", old, old.size() + 30},
      {"no room at all", old, old.size()},
      {"over an end mark", old + z, old.size() + 30},
      {"over a padded end mark", old + std::string(40, '\x1a'), old.size() + 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    write_file("echoorig.ctl", c.before);
    struct rlimit old_limit;
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = c.limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto kind = failure_kind([] { dos::append_file("echoorig.ctl", std::string(200, 'n')); });
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(kind, FailureKind::write_error);
    EXPECT_EQ(read_file("echoorig.ctl"), c.before);
  }
}

TEST(DosAppendFile, KeepsTheMode) {
  ScopedTempDir dir;
  write_file("LOG", "a");
  ::chmod("LOG", 0640);
  dos::append_file("log", "b");
  EXPECT_EQ(read_file("LOG"), "ab");
  EXPECT_EQ(mode_of("LOG"), 0640u);
}

TEST(DosAppendFile, ProgramsAppendingAtOnceLoseNoLine) {
  ScopedTempDir dir;
  // The Ctrl-Z at the end is cut by whichever append comes first. A writer acting on a stale view
  // of the file could cut away lines added since, which the size check below would show.
  write_file("echoorig.ctl", "start\r\n\x1a");
  constexpr int writers = 6, rounds = 100;
  std::vector<pid_t> children;
  for (int w = 0; w < writers; ++w) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::string line = "writer " + std::to_string(w) + std::string(50, '.') + "\r\n";
      // Two equal lines go out in one call, so a write split by another program shows up as a pair
      // whose halves differ.
      for (int r = 0; r < rounds; ++r) dos::append_file("echoorig.ctl", line + line);
      std::_Exit(0);
    }
    children.push_back(pid);
  }
  // All writers must have ended before the file is read, or the size would be taken too early.
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::string bytes = read_file("echoorig.ctl");
  ASSERT_TRUE(bytes.starts_with("start\r\n"));
  EXPECT_EQ(bytes.find('\x1a'), std::string::npos);
  // The writer number has one digit for all six writers, so every line is 8 + 50 + 2 = 60 bytes.
  // The whole file is then 7 + 6 * 100 * 2 * 60 = 72007 bytes.
  std::size_t line_size = std::string("writer 0").size() + 50 + 2;
  EXPECT_EQ(bytes.size(), 7 + writers * rounds * 2 * line_size);
  // Each write's two lines stand together, never interleaved with another's.
  for (std::size_t at = 7; at + 2 * line_size <= bytes.size(); at += 2 * line_size) {
    EXPECT_EQ(bytes.substr(at, line_size), bytes.substr(at + line_size, line_size)) << at;
  }
}

TEST(DosAppendFile, UnusableTargets) {
  ScopedTempDir dir;
  ::mkdir("SUB", 0755);
  EXPECT_EQ(failure_kind([] { dos::append_file("sub", "x"); }), FailureKind::unusable_name);
  EXPECT_EQ(failure_kind([] { dos::append_file("NO\\X", "x"); }), FailureKind::unusable_name);
}

// ---- Byte access -----------------------------------------------------------

TEST(DosByteFile, ReadsAnExistingReadOnlyFile) {
  ScopedTempDir dir;
  write_file("CONFIG.BBS", "0123456789");
  ::chmod("CONFIG.BBS", 0444);
  // The file has no write permission, so for an ordinary user this open succeeds only if no write
  // access is asked for.
  dos::ByteFile file("config.bbs");
  EXPECT_EQ(file.size(), 10u);
  char buffer[8] = {};
  EXPECT_EQ(file.read_at(2, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "2345");
  // Only the bytes at offsets 7 to 9 exist, so 3 of the 8 are read. An offset wholly past the end,
  // such as 50, gives 0 and does not throw.
  EXPECT_EQ(file.read_at(7, buffer, 8), 3u);  // short read at the end
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(file.read_at(50, buffer, 8), 0u);
  EXPECT_EQ(mode_of("CONFIG.BBS"), 0444u);
}

TEST(DosByteFile, CreatesAMissingFileEmpty) {
  ScopedTempDir dir;
  {
    // The missing file takes the typed spelling. The inner block closes it before its content is
    // checked by name, which shows that the empty file stays behind.
    dos::ByteFile file("Config.Bbs");
    EXPECT_EQ(file.size(), 0u);
    char c;
    EXPECT_EQ(file.read_at(0, &c, 1), 0u);
  }
  EXPECT_EQ(read_file("Config.Bbs"), "");
  EXPECT_EQ(failure_kind([] { dos::ByteFile f("NODIR\\CONFIG.BBS"); }), FailureKind::unusable_name);
  ::mkdir("SUB", 0755);
  EXPECT_EQ(failure_kind([] { dos::ByteFile f("SUB"); }), FailureKind::unusable_name);
}

}  // namespace
