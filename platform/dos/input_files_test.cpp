#include "platform/dos/input_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/file_writing.h"
#include "platform/dos/host_file.h"
#include "platform/dos/name_lookup.h"
#include "tests/support/files/child_process.h"
#include "tests/support/files/file_size_limit.h"
#include "tests/support/files/scoped_variable.h"
#include "tests/support/files/temp_folder.h"

namespace {

std::string read_all(std::string_view dos_name) {
  dos::InputFile in(dos_name);
  std::string bytes;
  for (std::string_view block = in.read_block(); !block.empty(); block = in.read_block()) {
    bytes += block;
  }
  return bytes;
}

// ---- Reading ---------------------------------------------------------------

TEST(DosInputFile, ReadsEveryByteAcrossBuffers) {
  ScopedTempDir dir;
  std::string bytes;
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

// A set, KEST.CTL or config.bbs that is a pipe would hold the open for
// ever, /dev/zero would never end: anything but a regular file is refused at
// once as an unusable name, with what it is.  The child's alarm only stops
// a hang from stalling the run; the refusal comes without any wait.
TEST(DosReading, OnlyRegularFilesAreRead) {
  ScopedTempDir dir;
  ASSERT_EQ(::mkfifo("PIPE.CTL", 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", "ZERO.CTL"), 0);
  ::mkdir("SUB", 0755);
  struct Case {
    const char* name;
    const char* cause;
  };
  const Case cases[] = {
      {"pipe.ctl", "pipe.ctl: not a regular file but a pipe"},
      {"zero.ctl", "zero.ctl: not a regular file but a device"},
      {"\\dev\\zero", "\\dev\\zero: not a regular file but a device"},
      {"/dev/null", "/dev/null: not a regular file but a device"},
      {"sub", "sub: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool byte_access : {false, true}) {
      ChildEnd end = in_child([&] {
        ::alarm(60);
        try {
          if (byte_access) {
            dos::ByteFile f(c.name);
          } else {
            dos::InputFile f(c.name);
          }
        } catch (const Failure& f) {
          return f.kind == FailureKind::unusable_name && std::string(f.what()) == c.cause ? 0 : 1;
        }
        return 2;
      });
      EXPECT_EQ(end.status, 0) << (byte_access ? "byte access" : "reading");
    }
  }
  EXPECT_EQ(folder_entries(dir.path), (std::vector<std::string>{"PIPE.CTL", "SUB", "ZERO.CTL"}));
}

// The names that lead to one file, as the settings file must be known by
// every name that reaches it.
// ---- Byte access -----------------------------------------------------------

TEST(DosByteFile, ReadsAnExistingReadOnlyFile) {
  ScopedTempDir dir;
  write_file("CONFIG.BBS", "0123456789");
  ::chmod("CONFIG.BBS", 0444);
  dos::ByteFile file("config.bbs");
  EXPECT_EQ(file.size(), 10u);
  char buffer[8] = {};
  EXPECT_EQ(file.read_at(2, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "2345");
  EXPECT_EQ(file.read_at(7, buffer, 8), 3u);  // short read at the end
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(file.read_at(50, buffer, 8), 0u);
  EXPECT_EQ(mode_of("CONFIG.BBS"), 0444u);
}

TEST(DosByteFile, CreatesAMissingFileEmpty) {
  ScopedTempDir dir;
  {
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

// A link that leads nowhere is a missing file, but one that is never made:
// no link can have a file created for it, in a folder of anyone's.
TEST(DosByteFile, ADanglingLinkReadsAsEmptyAndMakesNoFile) {
  ScopedTempDir dir;
  ::mkdir("ELSEWHERE", 0755);
  ASSERT_EQ(::symlink("ELSEWHERE/config.bbs", "config.bbs"), 0);
  {
    dos::ByteFile file("CONFIG.BBS");
    EXPECT_EQ(file.size(), 0u);
    char c;
    EXPECT_EQ(file.read_at(0, &c, 1), 0u);
  }
  EXPECT_EQ(folder_entries("ELSEWHERE"), std::vector<std::string>{});
  write_file("ELSEWHERE/config.bbs", "0123");
  dos::ByteFile file("CONFIG.BBS");  // the link followed once its file is there
  EXPECT_EQ(file.size(), 4u);
}

// A set being read holds a shared lock, which a writer in place waits for.
TEST(DosInputFile, HoldsASharedLockWhileOpen) {
  ScopedTempDir dir;
  write_file("SET.CTL", "set");
  FileHandle other(::open("SET.CTL", O_RDONLY | O_CLOEXEC));
  {
    dos::InputFile file("set.ctl");
    EXPECT_NE(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(::flock(other.get(), LOCK_SH | LOCK_NB), 0);  // readers share it
    ::flock(other.get(), LOCK_UN);
  }
  EXPECT_EQ(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
}

}  // namespace
