// Replacing and appending: what a write leaves on disk, whatever goes
// wrong, and whoever runs it.

#include "platform/dos/file_writing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dos/host_file.h"
#include "platform/dos/input_files.h"
#include "platform/process/ending_signals.h"
#include "tests/support/files/child_process.h"
#include "tests/support/files/file_size_limit.h"
#include "tests/support/files/small_file_system.h"
#include "tests/support/files/syscall_faults.h"
#include "tests/support/files/temp_folder.h"

namespace {

struct stat stat_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st;
}

bool is_link(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

/// append_file as a plain write, beside replace_file in the tables of cases.
void append(std::string_view dos_name, std::string_view bytes) {
  dos::append_file(dos_name, bytes);
}

/// Runs `operation` under a file size limit of `limit` bytes, SIGXFSZ
/// ignored, so that a write past it fails even for root.
std::optional<FailureKind> failure_within(rlim_t limit, auto&& operation) {
  ScopedFileSizeLimit small(limit);
  return failure_kind(operation);
}

// ---- Replacing -------------------------------------------------------------

TEST(DosReplaceFile, CreatesAndReplacesKeepingTheMode) {
  ScopedTempDir dir;
  dos::replace_file("New.Ctl", "first");
  EXPECT_EQ(read_file("New.Ctl"), "first");
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(mode_of("New.Ctl"), 0666 & ~mask);

  ::chmod("New.Ctl", 0604);
  dos::replace_file("NEW.CTL", "second, longer");
  EXPECT_EQ(read_file("New.Ctl"), "second, longer");
  EXPECT_EQ(mode_of("New.Ctl"), 0604u);
  dos::replace_file("new.ctl", "");
  EXPECT_EQ(read_file("New.Ctl"), "");
  EXPECT_EQ(folder_entries(dir.path), std::vector<std::string>{"New.Ctl"});  // no temporary left
}

TEST(DosReplaceFile, WritesThroughASymbolicLink) {
  ScopedTempDir dir;
  ::mkdir("REAL", 0755);
  write_file("REAL/ECHOORIG.CTL", "old");
  ASSERT_EQ(::symlink("REAL/ECHOORIG.CTL", "echoorig.ctl"), 0);
  dos::replace_file("echoorig.ctl", "new");
  EXPECT_EQ(read_file("REAL/ECHOORIG.CTL"), "new");
  struct stat st;
  ASSERT_EQ(::lstat("echoorig.ctl", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A name that leads to a folder, a pipe or a device cannot be written: that
// is a write failure (the name itself is fine).  Nothing is ever renamed
// over such a thing: root could otherwise replace a device through a link.
TEST(DosWriting, WhatIsNoRegularFileCannotBeWritten) {
  ScopedTempDir dir;
  ::mkdir("SUB", 0755);
  write_file("SUB/inside", "kept");
  ASSERT_EQ(::mkfifo("PIPE", 0644), 0);
  ASSERT_EQ(::symlink("PIPE", "PIPELINK"), 0);
  ASSERT_EQ(::symlink("/dev/null", "DEVLINK"), 0);
  const std::vector<std::string> before = folder_entries(dir.path);
  using Write = void (*)(std::string_view, std::string_view);
  struct Case {
    const char* name;
    Write write;
  };
  const Case cases[] = {
      {"sub", dos::replace_file},
      {"SUB\\", dos::replace_file},
      {"pipe", dos::replace_file},
      {"PipeLink", dos::replace_file},
      {"sub", append},
      {"PIPE", append},
      {"pipelink", append},
      {"devlink", append},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failure_kind([&] { c.write(c.name, "new"); }), FailureKind::write_error);
  }
  struct stat st;
  ASSERT_EQ(::stat("PIPE", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(folder_entries(dir.path), before);
  EXPECT_EQ(read_file("SUB/inside"), "kept");
}

TEST(DosReplaceFile, AFailedWriteLeavesTheOldFileWhole) {
  ScopedTempDir dir;
  write_file("SETS.CTL", "the old set");
  // A file size limit makes the write fail part way, even for root.
  auto kind = failure_within(4096, [] { dos::replace_file("SETS.CTL", std::string(100000, 'n')); });

  EXPECT_EQ(kind, FailureKind::write_error);
  EXPECT_EQ(read_file("SETS.CTL"), "the old set");
  EXPECT_EQ(folder_entries(dir.path), std::vector<std::string>{"SETS.CTL"});
}

TEST(DosWriting, UnusableNames) {
  ScopedTempDir dir;
  for (const char* name : {"NODIR\\X", "A*", "NODIR\\"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(failure_kind([&] { dos::replace_file(name, "x"); }), FailureKind::unusable_name);
    EXPECT_EQ(failure_kind([&] { dos::append_file(name, "x"); }), FailureKind::unusable_name);
  }
  EXPECT_EQ(folder_entries(dir.path), std::vector<std::string>{});
}

// ---- Owner, read-only, in place --------------------------------------------

// Root's cron job replaces echoorig.ctl for a BBS that runs as another user:
// the file stays that user's, or the BBS could no longer read a 0640 file.
// The same on every way a replace can take.
TEST(DosReplaceFile, KeepsTheOwnerAndTheGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  constexpr uid_t owner = 4321;
  constexpr gid_t group = 8765;
  struct Case {
    const char* way;
    bool refuse_unnamed_files;  // a file system without unnamed temporary files
    bool hard_link;             // written in place
  };
  const Case cases[] = {
      {"unnamed temporary file", false, false},
      {"named temporary file", true, false},
      {"in place, for a file with another link", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    ScopedTempDir dir;
    write_file("ECHOORIG.CTL", "old");
    ASSERT_EQ(::chown("ECHOORIG.CTL", owner, group), 0);
    ASSERT_EQ(::chmod("ECHOORIG.CTL", 0640), 0);
    if (c.hard_link) {
      ASSERT_EQ(::link("ECHOORIG.CTL", "OTHER.LNK"), 0);
    }
    ChildEnd end = in_child([&] {
      if (c.refuse_unnamed_files && !syscall_faults::refuse_unnamed_files()) return 2;
      return failure_kind([] { dos::replace_file("echoorig.ctl", "new lines"); }) ? 1 : 0;
    });
    if (end.status == 2) continue;  // no system call filter here: that way cannot be forced
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(read_file("ECHOORIG.CTL"), "new lines");
    struct stat st = stat_of("ECHOORIG.CTL");
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
}

// An ordinary user cannot give a file away: the replace goes on and the new
// file is the user's, as any program's new file would be.
TEST(DosReplaceFile, AnOrdinaryUserReplacesAnotherUsersFileAsTheirOwn) {
  ScopedTempDir dir;
  ::chmod(dir.path.c_str(), 0777);
  if (::geteuid() != 0) GTEST_SKIP() << "needs a file of another user's, which root makes";
  if (!ordinary_user_can_work_here()) GTEST_SKIP() << "cannot run a child as an ordinary user";
  write_file("SETS.CTL", "root's");
  ::chmod("SETS.CTL", 0666);
  EXPECT_EQ(failure_as_ordinary_user([] { dos::replace_file("SETS.CTL", "the user's"); }),
            std::nullopt);
  EXPECT_EQ(read_file("SETS.CTL"), "the user's");
  EXPECT_EQ(stat_of("SETS.CTL").st_uid, ordinary_user);
  EXPECT_EQ(mode_of("SETS.CTL"), 0666u);
}

// A file with no write bit is read-only as the DOS attribute was: for root
// as for anyone, in both ways of writing, and the file stays as it was.
TEST(DosWriting, AFileWithoutWriteBitsIsReadOnlyWhoeverRuns) {
  ScopedTempDir dir;
  ::chmod(dir.path.c_str(), 0777);  // the folder would allow the rename
  const bool as_user = ordinary_user_can_work_here();
  using Write = void (*)(std::string_view, std::string_view);
  for (mode_t mode : {0444, 0400, 0440, 0555, 0}) {
    for (Write write : {Write{dos::replace_file}, Write{append}}) {
      SCOPED_TRACE(std::to_string(mode) + (write == dos::replace_file ? " replace" : " append"));
      write_file("SETS.CTL", "protected");
      ::chmod("SETS.CTL", mode);
      EXPECT_EQ(failure_kind([&] { write("sets.ctl", "new"); }), FailureKind::write_error);
      if (as_user) {
        EXPECT_EQ(failure_as_ordinary_user([&] { write("sets.ctl", "new"); }),
                  FailureKind::write_error);
      }
      EXPECT_EQ(read_file("SETS.CTL"), "protected");
      EXPECT_EQ(mode_of("SETS.CTL"), mode);
      EXPECT_EQ(folder_entries(dir.path), std::vector<std::string>{"SETS.CTL"});
      ::chmod("SETS.CTL", 0644);
      ::unlink("SETS.CTL");
    }
  }
  if (!as_user) GTEST_SKIP() << "checked for the user running the tests only";
}

// A writable file in a folder the user cannot create files in: no temporary
// file can be made beside it, so it is written in place, as a shell
// redirection would write it; and a failure puts its old bytes back.
TEST(DosReplaceFile, WritesInPlaceWhereNoFileCanBeMadeBesideIt) {
  ScopedTempDir dir;
  ::chmod(dir.path.c_str(), 0777);
  if (!ordinary_user_can_work_here()) GTEST_SKIP() << "cannot run a child as an ordinary user";
  ::mkdir("BBS", 0755);
  write_file("BBS/ECHOORIG.CTL", "the old lines\r\n");
  ::chmod("BBS/ECHOORIG.CTL", 0666);
  ::chmod("BBS", 0555);  // the user may write the file, not the folder
  const ino_t inode = stat_of("BBS/ECHOORIG.CTL").st_ino;

  EXPECT_EQ(failure_as_ordinary_user([] {
              // Room for part of the new bytes: the write fails part way.
              std::signal(SIGXFSZ, SIG_IGN);
              struct rlimit limit {
                20, 20
              };
              ::setrlimit(RLIMIT_FSIZE, &limit);
              dos::replace_file("bbs\\echoorig.ctl", std::string(100, 'n'));
            }),
            FailureKind::write_error);
  EXPECT_EQ(read_file("BBS/ECHOORIG.CTL"), "the old lines\r\n");

  EXPECT_EQ(failure_as_ordinary_user([] { dos::replace_file("bbs\\echoorig.ctl", "new"); }),
            std::nullopt);
  EXPECT_EQ(read_file("BBS/ECHOORIG.CTL"), "new");
  EXPECT_EQ(stat_of("BBS/ECHOORIG.CTL").st_ino, inode);
  EXPECT_EQ(folder_entries("BBS"), std::vector<std::string>{"ECHOORIG.CTL"});
  // A file that is not there yet cannot be made in such a folder.
  EXPECT_EQ(failure_as_ordinary_user([] { dos::replace_file("bbs\\new.ctl", "x"); }),
            FailureKind::write_error);
  ::chmod("BBS", 0755);
}

// A rename would part the file from its other hard links: it is written in
// place, every link sees the new bytes, and a failure leaves the old ones.
TEST(DosReplaceFile, KeepsHardLinks) {
  ScopedTempDir dir;
  write_file("SETS.CTL", "old set");
  ASSERT_EQ(::link("SETS.CTL", "COPY.CTL"), 0);
  const ino_t inode = stat_of("SETS.CTL").st_ino;
  EXPECT_EQ(failure_within(10, [] { dos::replace_file("sets.ctl", "a longer new set"); }),
            FailureKind::write_error);
  EXPECT_EQ(read_file("COPY.CTL"), "old set");
  dos::replace_file("sets.ctl", "new");
  EXPECT_EQ(read_file("COPY.CTL"), "new");
  EXPECT_EQ(read_file("SETS.CTL"), "new");
  EXPECT_EQ(stat_of("COPY.CTL").st_ino, inode);
  EXPECT_EQ(stat_of("COPY.CTL").st_nlink, 2u);
  EXPECT_EQ(folder_entries(dir.path), (std::vector<std::string>{"COPY.CTL", "SETS.CTL"}));
}

// echoorig.ctl may be a link to where the BBS reads it, whose file the BBS
// removes after reading: the write makes the file there and keeps the link.
TEST(DosWriting, ALinkWhoseFileIsNotThereYetGetsItsFile) {
  using Write = void (*)(std::string_view, std::string_view);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it holds
    std::string dos_name;
    std::string target;  // where the bytes must land
  };
  const Case cases[] = {
      {"a link beside the program",
       {{"echoorig.ctl", "BBS/ECHOORIG.CTL"}},
       "echoorig.ctl",
       "BBS/ECHOORIG.CTL"},
      {"a relative link in a folder",
       {{"WORK/echoorig.ctl", "../BBS/ECHOORIG.CTL"}},
       "work\\echoorig.ctl",
       "BBS/ECHOORIG.CTL"},
      {"a chain of links",
       {{"echoorig.ctl", "LINK2"}, {"LINK2", "BBS/ECHOORIG.CTL"}},
       "ECHOORIG.CTL",
       "BBS/ECHOORIG.CTL"},
  };
  for (Write write : {Write{dos::replace_file}, Write{append}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (write == dos::replace_file ? ", replace" : ", append"));
      ScopedTempDir dir;
      ::mkdir("BBS", 0755);
      ::mkdir("WORK", 0755);
      for (const auto& [link, to] : c.links) ASSERT_EQ(::symlink(to.c_str(), link.c_str()), 0);
      write(c.dos_name, "  1 line\r\n");
      EXPECT_EQ(read_file(c.target), "  1 line\r\n");
      for (const auto& [link, to] : c.links) EXPECT_TRUE(is_link(link)) << link;
      EXPECT_EQ(folder_entries("BBS"), std::vector<std::string>{"ECHOORIG.CTL"});
    }
  }
  // A link into a folder that does not exist cannot be written, and stays.
  ScopedTempDir dir;
  ASSERT_EQ(::symlink("GONE/ECHOORIG.CTL", "echoorig.ctl"), 0);
  EXPECT_EQ(failure_kind([] { dos::replace_file("echoorig.ctl", "x"); }), FailureKind::write_error);
  EXPECT_EQ(failure_kind([] { dos::append_file("echoorig.ctl", "x"); }), FailureKind::write_error);
  EXPECT_TRUE(is_link("echoorig.ctl"));
  EXPECT_EQ(folder_entries(dir.path), std::vector<std::string>{"echoorig.ctl"});
}

// ---- No temporary file left behind -------------------------------------------

/// The handler of the trapped system call: as a signal that ends the program
/// at that moment, with or without the program's own clean-up.
void clean_up_and_end(int) {
  remove_temporary_file();
  std::_Exit(0);
}
void end_at_once(int) { std::_Exit(0); }  // as SIGKILL: nothing of the program runs

// A replace ended at its worst moments, with the file being written or about
// to be renamed: nothing beside the old file is left.  Unnamed temporary
// files need nothing at all; a named one is removed by the clean-up hook the
// programs call from their signal handlers.
TEST(DosReplaceFile, LeavesNoTemporaryFileWhereverItIsEnded) {
  if (!syscall_faults::available()) GTEST_SKIP() << "no system call filter on this system";
  struct Case {
    const char* moment;
    bool refuse_unnamed_files;
    syscall_faults::Call trapped;
    void (*handler)(int);
  };
  using syscall_faults::Call;
  const Case cases[] = {
      {"killed while an unnamed file is flushed", false, Call::flush, end_at_once},
      {"a signal while an unnamed file is flushed", false, Call::flush, clean_up_and_end},
      {"a signal just before the rename, unnamed file", false, Call::rename, clean_up_and_end},
      {"a signal while a named file is flushed", true, Call::flush, clean_up_and_end},
      {"a signal just before the rename, named file", true, Call::rename, clean_up_and_end},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment);
    ScopedTempDir dir;
    write_file("SETS.CTL", "the old set");
    ChildEnd end = in_child([&] {
      struct sigaction action {};
      action.sa_handler = c.handler;
      ::sigaction(SIGSYS, &action, nullptr);
      if (c.refuse_unnamed_files && !syscall_faults::refuse_unnamed_files()) return 3;
      if (!syscall_faults::trap_calls({c.trapped})) return 3;
      dos::replace_file("SETS.CTL", std::string(100000, 'n'));
      return 4;  // the trap never sprang
    });
    ASSERT_EQ(end.status, 0);
    EXPECT_EQ(folder_entries(dir.path), std::vector<std::string>{"SETS.CTL"});
    EXPECT_EQ(read_file("SETS.CTL"), "the old set");
  }
}

// Where unnamed files cannot be made, the named one still becomes the file.
TEST(DosReplaceFile, ANamedTemporaryFileWhereUnnamedOnesAreRefused) {
  if (!syscall_faults::available()) GTEST_SKIP() << "no system call filter on this system";
  ScopedTempDir dir;
  write_file("SETS.CTL", "old");
  ::chmod("SETS.CTL", 0604);
  ChildEnd end = in_child([] {
    if (!syscall_faults::refuse_unnamed_files()) return 3;
    dos::replace_file("sets.ctl", "new");
    remove_temporary_file();  // nothing is in progress: nothing goes
    return 0;
  });
  ASSERT_EQ(end.status, 0);
  EXPECT_EQ(read_file("SETS.CTL"), "new");
  EXPECT_EQ(mode_of("SETS.CTL"), 0604u);
  EXPECT_EQ(folder_entries(dir.path), std::vector<std::string>{"SETS.CTL"});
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
  const Case cases[] = {
      {"missing file is created", std::nullopt, "new\r\n", "new\r\n"},
      {"missing file, nothing to add", std::nullopt, "", ""},
      {"no Ctrl-Z", "old\r\n", "new\r\n", "old\r\nnew\r\n"},
      {"Ctrl-Z at the end", "old\r\n" + z, "new\r\n", "old\r\nnew\r\n"},
      {"first of several", "old\r\n" + z + "junk" + z + z, "new\r\n", "old\r\nnew\r\n"},
      {"Ctrl-Z alone", z, "new\r\n", "new\r\n"},
      {"exactly 128 bytes back", z + std::string(127, 'k'), "N", "N"},
      // The last line kept gets its line end first: nothing is glued to it.
      {"129 bytes back stays", z + std::string(128, 'k'), "N", z + std::string(128, 'k') + "\r\nN"},
      {"earlier one stays, later one cuts", filler + z + filler + z + "t", "N",
       filler + z + filler + "\r\nN"},
      {"nothing to add leaves the Ctrl-Z", "old\r\n" + z, "", "old\r\n" + z},
      {"last line without CR LF", "old", "new\r\n", "old\r\nnew\r\n"},
      {"last line without CR LF before a Ctrl-Z", "old" + z + "junk", "new\r\n", "old\r\nnew\r\n"},
      {"last line ends in a lone CR", "old\r", "new\r\n", "old\r\nnew\r\n"},
      {"last line ends in LF", "old\n", "new\r\n", "old\nnew\r\n"},
      {"nothing to add ends no line", "old", "", "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    if (c.before) write_file("echoorig.ctl", *c.before);
    dos::append_file("ECHOORIG.CTL", c.added);
    EXPECT_EQ(read_file(c.before ? "echoorig.ctl" : "ECHOORIG.CTL"), c.after);
    EXPECT_EQ(folder_entries(dir.path).size(), 1u);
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
  const Case cases[] = {
      {"room for part of a line", old, old.size() + 30},
      {"no room at all", old, old.size()},
      {"over an end mark", old + z, old.size() + 30},
      {"over a padded end mark", old + std::string(40, '\x1a'), old.size() + 50},
      // The CR LF goes out in the one write and comes out with it.
      {"a last line without CR LF, room for its CR", "  1 old line", 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    write_file("echoorig.ctl", c.before);
    auto kind =
        failure_within(c.limit, [] { dos::append_file("echoorig.ctl", std::string(200, 'n')); });
    EXPECT_EQ(kind, FailureKind::write_error);
    EXPECT_EQ(read_file("echoorig.ctl"), c.before);
  }
}

TEST(DosAppendFile, KeepsTheMode) {
  ScopedTempDir dir;
  write_file("LOG", "a\r\n");
  ::chmod("LOG", 0640);
  dos::append_file("log", "b");
  EXPECT_EQ(read_file("LOG"), "a\r\nb");
  EXPECT_EQ(mode_of("LOG"), 0640u);
}

TEST(DosAppendFile, ProgramsAppendingAtOnceLoseNoLine) {
  ScopedTempDir dir;
  write_file("echoorig.ctl", "start\r\n\x1a");
  constexpr int writers = 6, rounds = 100;
  std::vector<pid_t> children;
  for (int w = 0; w < writers; ++w) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::string line = "writer " + std::to_string(w) + std::string(50, '.') + "\r\n";
      for (int r = 0; r < rounds; ++r) dos::append_file("echoorig.ctl", line + line);
      std::_Exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::string bytes = read_file("echoorig.ctl");
  ASSERT_TRUE(bytes.starts_with("start\r\n"));
  EXPECT_EQ(bytes.find('\x1a'), std::string::npos);
  std::size_t line_size = std::string("writer 0").size() + 50 + 2;
  EXPECT_EQ(bytes.size(), 7 + writers * rounds * 2 * line_size);
  // Each write's two lines stand together, never interleaved with another's.
  for (std::size_t at = 7; at + 2 * line_size <= bytes.size(); at += 2 * line_size) {
    EXPECT_EQ(bytes.substr(at, line_size), bytes.substr(at + line_size, line_size)) << at;
  }
}

// ---- Locks ---------------------------------------------------------------

// Another program's lock held past the bound: the append gives up with busy
// and the file stays as it was; once the lock is gone the append goes on.
TEST(DosAppendFile, GivesUpOnALockHeldTooLong) {
  ScopedTempDir dir;
  write_file("echoorig.ctl", "old\r\n");
  FileHandle holder(::open("echoorig.ctl", O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);  // another open file: another holder
  EXPECT_EQ(failure_kind([] { dos::append_file("echoorig.ctl", "new\r\n", 100); }),
            FailureKind::busy);
  EXPECT_EQ(read_file("echoorig.ctl"), "old\r\n");
  holder.reset();
  dos::append_file("echoorig.ctl", "new\r\n", 100);
  EXPECT_EQ(read_file("echoorig.ctl"), "old\r\nnew\r\n");
}

// A set with other hard links is written in place, so a reader of ours
// beside the writer could see half of it: the writer waits for the shared
// lock every reader holds, and the reader sees the old set whole.
TEST(DosReplaceFile, AFileWrittenInPlaceWaitsForItsReaders) {
  ScopedTempDir dir;
  const std::string old_set(100000, 'o'), new_set(150000, 'n');
  write_file("SET.CTL", old_set);
  ASSERT_EQ(::link("SET.CTL", "OTHER.CTL"), 0);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t reader = ::fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    dos::InputFile file("SET.CTL");
    ::close(ready[0]);
    ::close(ready[1]);  // the writer may start
    ::usleep(300000);   // a reader in the middle of its set
    std::string seen;
    for (std::string_view block; !(block = file.read_block()).empty();) seen += block;
    std::_Exit(seen == old_set ? 0 : 1);
  }
  ::close(ready[1]);
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 0);  // the reader holds its lock
  ::close(ready[0]);
  dos::replace_file("SET.CTL", new_set);
  int status = 0;
  ::waitpid(reader, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader saw the set change";
  EXPECT_EQ(read_file("OTHER.CTL"), new_set);
}

// ---- Every step short of the write -----------------------------------------

// check_replace and check_append throw what the write would throw, and
// change nothing: no file is made for a missing one, no temporary is left.
TEST(DosWriting, ChecksFailAsTheWriteWouldAndChangeNothing) {
  ScopedTempDir dir;
  EXPECT_EQ(failure_kind([] { dos::check_replace("NEW.CTL", "new"); }), std::nullopt);
  EXPECT_EQ(failure_kind([] { dos::check_append("NEW.CTL", "new"); }), std::nullopt);
  write_file("OLD.CTL", "old");
  EXPECT_EQ(failure_kind([] { dos::check_replace("old.ctl", "new"); }), std::nullopt);
  EXPECT_EQ(failure_kind([] { dos::check_append("old.ctl", "new"); }), std::nullopt);
  ::chmod("OLD.CTL", 0444);
  ::mkdir("FOLDER", 0755);
  ::mkfifo("PIPE", 0644);
  ASSERT_EQ(::symlink("NO/SUCH/FILE", "LINK"), 0);
  for (const char* name : {"OLD.CTL", "FOLDER", "PIPE", "LINK"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(failure_kind([&] { dos::check_replace(name, "new"); }), FailureKind::write_error);
    EXPECT_EQ(failure_kind([&] { dos::check_append(name, "new"); }), FailureKind::write_error);
    EXPECT_EQ(failure_kind([&] { dos::replace_file(name, "new"); }), FailureKind::write_error);
    EXPECT_EQ(failure_kind([&] { dos::append_file(name, "new"); }), FailureKind::write_error);
  }
  EXPECT_EQ(failure_kind([] { dos::check_replace("NODIR\\X.CTL", "new"); }),
            FailureKind::unusable_name);
  EXPECT_EQ(read_file("OLD.CTL"), "old");
  EXPECT_EQ(folder_entries(dir.path),
            (std::vector<std::string>{"FOLDER", "LINK", "OLD.CTL", "PIPE"}));
}

// ---- The dry run's measures: room, size limit, lock -------------------------

/// How an operation ended: its failure's kind and text, or nothing.
struct Outcome {
  std::optional<FailureKind> kind;
  std::string text;
  bool operator==(const Outcome&) const = default;
};
template <typename Operation>
Outcome outcome_of(Operation&& operation) {
  try {
    operation();
  } catch (const Failure& f) {
    return {f.kind, f.what()};
  }
  return {};
}
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << (o.kind ? o.text : std::string("no failure"));
}

enum class Mode { replace, append };

struct MeasureCase {
  const char* name;
  Mode mode;
  std::optional<std::string> before;  // echoorig.ctl before; nullopt: none
  std::size_t added;                  // the bytes written
  rlim_t limit;                       // the file size limit, RLIM_INFINITY: none
  bool fails;                         // with EFBIG
};

// The check meets the file size limit as the write does: the new file's
// size for a replace, for /A the cut file's end, the CR LF its last line
// lacks and the bytes added.  Same outcome, same text; the check changes
// nothing, the failed write nothing either.
TEST(DosWritingChecks, MeetTheFileSizeLimitAsTheWriteDoes) {
  const std::string old = "  1 old\r\n";  // 9 bytes
  const MeasureCase cases[] = {
      {"replace, a new file past the limit", Mode::replace, std::nullopt, 100, 99, true},
      {"replace, a new file up to the limit", Mode::replace, std::nullopt, 100, 100, false},
      {"replace, a smaller old file", Mode::replace, old, 100, 99, true},
      {"replace, a larger old file", Mode::replace, std::string(500, 'o'), 100, 100, false},
      {"append, up to the limit", Mode::append, old, 10, 19, false},
      {"append, past the limit", Mode::append, old, 10, 18, true},
      {"append, a new file past the limit", Mode::append, std::nullopt, 10, 9, true},
      {"append, the CR LF counts", Mode::append, std::string("  1 old"), 10, 18, true},
      {"append, with the CR LF, up to it", Mode::append, std::string("  1 old"), 10, 19, false},
      {"append, the cut Ctrl-Z padding is no more", Mode::append, old + std::string(40, '\x1a'), 10,
       19, false},
      {"append, an old file already past it", Mode::append, std::string(50, 'o') + "\r\n", 1, 30,
       true},
  };
  for (const MeasureCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    if (c.before) write_file("echoorig.ctl", *c.before);
    const std::string added(c.added, 'n');
    Outcome checked, wrote;
    {
      ScopedFileSizeLimit limit(c.limit);
      checked = outcome_of([&] {
        if (c.mode == Mode::replace) {
          dos::check_replace("ECHOORIG.CTL", added);
        } else {
          dos::check_append("ECHOORIG.CTL", added);
        }
      });
      EXPECT_EQ(folder_entries(dir.path).size(), c.before ? 1u : 0u);
      if (c.before) {
        EXPECT_EQ(read_file("echoorig.ctl"), *c.before);
      }
      wrote = outcome_of([&] {
        if (c.mode == Mode::replace) {
          dos::replace_file("ECHOORIG.CTL", added);
        } else {
          dos::append_file("ECHOORIG.CTL", added);
        }
      });
    }
    EXPECT_EQ(checked, wrote);
    EXPECT_EQ(checked.kind, c.fails ? std::optional(FailureKind::write_error) : std::nullopt);
    if (c.fails) {
      EXPECT_EQ(checked.text, "ECHOORIG.CTL: " + std::string(std::strerror(EFBIG)));
      if (c.before) {
        EXPECT_EQ(read_file("echoorig.ctl"), *c.before);
      }
    }
  }
}

// On a file system that is full, the check finds no room where the write
// finds none: a replace needs its whole new file beside the old one; an
// append only the blocks the file grows by, so one that fits in the last
// block the file holds still goes through.
TEST(DosWritingChecks, MeetAFullDiskAsTheWriteDoes) {
  ScopedTempDir dir;
  struct Case {
    const char* name;
    Mode mode;
    std::optional<std::string> before;
    std::size_t added;
    bool fails;
  };
  const Case cases[] = {
      {"replace, a new file", Mode::replace, std::nullopt, 100, true},
      {"replace beside the old file", Mode::replace, std::string(100, 'o'), 50, true},
      {"append, a new file", Mode::append, std::nullopt, 100, true},
      {"append into the last block held", Mode::append, std::string(100, 'o') + "\r\n", 100, false},
      {"append past the last block held", Mode::append, std::string(4000, 'o') + "\r\n", 200, true},
      {"append, nothing to add", Mode::append, std::string(4094, 'o') + "\r\n", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmallFileSystem disk(dir.path + "/disk");
    if (!disk.mounted) GTEST_SKIP() << "no file system of its own can be mounted here";
    const std::string name = "DISK\\ECHOORIG.CTL";
    if (c.before) write_file("disk/echoorig.ctl", *c.before);
    disk.fill();
    const std::string added(c.added, 'n');
    auto run = [&](bool check) {
      return outcome_of([&] {
        if (c.mode == Mode::replace) {
          check ? dos::check_replace(name, added) : dos::replace_file(name, added);
        } else if (check) {
          dos::check_append(name, added);
        } else {
          dos::append_file(name, added);
        }
      });
    };
    Outcome checked = run(true);
    EXPECT_EQ(folder_entries("disk").size(), c.before ? 2u : 1u);
    Outcome wrote = run(false);
    EXPECT_EQ(checked, wrote);
    EXPECT_EQ(checked.kind, c.fails ? std::optional(FailureKind::write_error) : std::nullopt);
    if (c.fails) {
      EXPECT_EQ(checked.text, "DISK\\ECHOORIG.CTL: " + std::string(std::strerror(ENOSPC)));
      if (c.before) {
        EXPECT_EQ(read_file("disk/echoorig.ctl"), *c.before);
      }
    }
  }
}

// A lock another program holds: the check tries it once and is busy at
// once where the write would wait (the append, and a replace in place of
// a file with other hard links); a replace by rename takes no lock.
TEST(DosWritingChecks, TryTheLockWithoutWaiting) {
  ScopedTempDir dir;
  write_file("echoorig.ctl", "  1 old\r\n");
  write_file("linked.ctl", "  1 old\r\n");
  ASSERT_EQ(::link("linked.ctl", "other.ctl"), 0);
  FileHandle holder(::open("echoorig.ctl", O_RDONLY | O_CLOEXEC));
  FileHandle linked_holder(::open("linked.ctl", O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);
  ASSERT_EQ(::flock(linked_holder.get(), LOCK_EX), 0);
  Outcome append = outcome_of([] { dos::check_append("echoorig.ctl", "new"); });
  EXPECT_EQ(append.kind, FailureKind::busy);
  EXPECT_EQ(append.text,
            "echoorig.ctl: another program holds its lock (a run waits 30 s for it, then gives "
            "up); try again later");
  EXPECT_EQ(outcome_of([] { dos::check_append("echoorig.ctl", ""); }).kind, FailureKind::busy);
  EXPECT_EQ(outcome_of([] { dos::check_replace("linked.ctl", "new"); }).kind, FailureKind::busy);
  EXPECT_EQ(outcome_of([] { dos::check_replace("echoorig.ctl", "new"); }).kind, std::nullopt);
  // The write itself, given a short wait, gives up alike.
  EXPECT_EQ(outcome_of([] { dos::append_file("echoorig.ctl", "new", 50); }).kind,
            FailureKind::busy);
  holder.reset();
  EXPECT_EQ(outcome_of([] { dos::check_append("echoorig.ctl", "new"); }).kind, std::nullopt);
  // The check let go of the lock it took.
  FileHandle again(::open("echoorig.ctl", O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(::flock(again.get(), LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(read_file("echoorig.ctl"), "  1 old\r\n");
  EXPECT_EQ(read_file("linked.ctl"), "  1 old\r\n");
}

// A reader told to try a writer's lock once (a dry run's sets) is busy at
// once under an exclusive lock, and reads beside another reader.
TEST(DosWritingChecks, AReaderTriesTheLockOnce) {
  ScopedTempDir dir;
  write_file("SET.CTL", "  0\r\n");
  FileHandle writer(::open("SET.CTL", O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(writer.get(), LOCK_EX), 0);
  const dos::Reading once{.named_by = {}, .most_bytes = 0, .lock_wait_ms = 0};
  Outcome locked = outcome_of([&] { dos::InputFile file("set.ctl", once); });
  EXPECT_EQ(locked.kind, FailureKind::busy);
  EXPECT_EQ(locked.text,
            "set.ctl: another program holds its lock (a run waits 30 s for it, then gives up); "
            "try again later");
  ASSERT_EQ(::flock(writer.get(), LOCK_SH), 0);
  EXPECT_EQ(outcome_of([&] { dos::InputFile file("set.ctl", once); }).kind, std::nullopt);
}

// What the append meets at the end of the file, told alike by the check and
// by the append: the line end it writes first, and a Ctrl-Z before the last
// 128 bytes that readers stop at, with the old bytes kept after it.
TEST(DosAppendFile, TellsTheShapeItMeets) {
  const std::string z = "\x1a";
  const std::string far(200, 'f');
  struct Case {
    const char* name;
    std::string before;
    std::string line_end;
    bool hidden;
    std::uint64_t at, after;
  };
  const Case cases[] = {
      {"plain lines", "old\r\n", "", false, 0, 0},
      {"no line end", "old", "\r\n", false, 0, 0},
      {"a lone CR", "old\r", "\n", false, 0, 0},
      {"Ctrl-Z in the last 128 bytes", far + "\r\n" + z + "x", "", false, 0, 0},
      {"Ctrl-Z further back", "old\r\n" + z + far + "\r\n", "", true, 5, 202},
      {"further back, and one that cuts", "o" + z + far + z + "cut", "\r\n", true, 1, 200},
      {"exactly 129 bytes back", z + std::string(128, 'k'), "\r\n", true, 0, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    write_file("echoorig.ctl", c.before);
    dos::AppendShape checked = dos::check_append("echoorig.ctl", "N\r\n");
    EXPECT_EQ(read_file("echoorig.ctl"), c.before);
    dos::AppendShape met = dos::append_file("echoorig.ctl", "N\r\n");
    for (const dos::AppendShape* shape : {&checked, &met}) {
      EXPECT_EQ(shape->line_end, c.line_end);
      EXPECT_EQ(shape->hidden_mark, c.hidden);
      EXPECT_EQ(shape->hidden_mark_at, c.at);
      EXPECT_EQ(shape->hidden_bytes, c.after);
    }
    // The file's other bytes stay as they were.
    const std::string kept = c.before.substr(0, static_cast<std::size_t>(met.mark.start));
    EXPECT_EQ(read_file("echoorig.ctl"), kept + c.line_end + "N\r\n");
  }
}

}  // namespace
