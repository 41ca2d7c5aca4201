#include "platform/dos/name_lookup.h"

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
#include "platform/dos/input_files.h"
#include "tests/support/files/child_process.h"
#include "tests/support/files/file_size_limit.h"
#include "tests/support/files/scoped_variable.h"
#include "tests/support/files/temp_folder.h"

namespace {

// ---- Names -----------------------------------------------------------------

/// Where a DOS name leads, as an absolute host path: the folder handle the
/// lookup opened, as /proc shows it, and the last part in it.
std::string host_path(std::string_view dos_name, bool must_exist) {
  dos::ResolvedName r = dos::resolve_name(dos_name, must_exist);
  char buffer[4096];
  std::string folder;
  if (r.folder_handle) {
    std::string proc = "/proc/self/fd/" + std::to_string(r.folder());
    ssize_t n = ::readlink(proc.c_str(), buffer, sizeof buffer);
    folder.assign(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
  } else if (::getcwd(buffer, sizeof buffer)) {
    folder = buffer;
  }
  if (r.last == ".") return folder;
  return folder == "/" ? "/" + r.last : folder + "/" + r.last;
}

/// `path` made absolute from the current folder, for comparing with host_path.
std::string absolute(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  char buffer[4096];
  std::string cwd = ::getcwd(buffer, sizeof buffer) ? buffer : "";
  return path.empty() ? cwd : cwd + "/" + path;
}

TEST(DosNames, HostPathForEveryForm) {
  ScopedTempDir dir;
  ::mkdir("Bbs", 0755);
  ::mkdir("Bbs/Sets", 0755);
  write_file("Bbs/Sets/Echo.Ctl", "x");
  write_file("SETS.CTL", "x");
  ScopedVariable c("DOS_DRIVE_C", dir.path + "/Bbs");
  ::unsetenv("DOS_DRIVE_Q");

  struct Case {
    std::string name;
    bool must_exist;
    std::string path;  // expected host path, relative to the folder or absolute
  };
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
      {".\\sets.ctl", true, "SETS.CTL"},
      {"bbs\\..\\sets.ctl", true, "SETS.CTL"},
      {dir.path + "/bbs/sets/echo.ctl", true, dir.path + "/Bbs/Sets/Echo.Ctl"},
      // A run of separators reads as one, wherever it stands.
      {"bbs\\\\sets//echo.ctl", true, "Bbs/Sets/Echo.Ctl"},
      {"bbs/\\/sets\\echo.ctl", true, "Bbs/Sets/Echo.Ctl"},
      {".\\\\sets.ctl", true, "SETS.CTL"},
      {"c:\\\\sets//new.ctl", false, dir.path + "/Bbs/Sets/new.ctl"},
      {"C:/", true, dir.path + "/Bbs"},
      {dir.path + "//bbs//sets//echo.ctl", true, dir.path + "/Bbs/Sets/Echo.Ctl"},
      {"\\\\", true, "/"},
      // A name that ends in a separator names the folder itself.
      {"bbs\\", true, "Bbs"},
      {"bbs\\sets//", false, "Bbs/Sets"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(host_path(t.name, t.must_exist), absolute(t.path));
  }
}

TEST(DosNames, ExactMatchWins) {
  ScopedTempDir dir;
  write_file("Sets.ctl", "mixed");
  write_file("sets.ctl", "lower");
  EXPECT_EQ(host_path("sets.ctl", true), absolute("sets.ctl"));
  EXPECT_EQ(host_path("Sets.ctl", true), absolute("Sets.ctl"));
  // No exact match: the first in byte order, every time.
  EXPECT_EQ(host_path("SETS.CTL", true), absolute("Sets.ctl"));
  // The upper-case form, where there is one, is that first one.
  write_file("SETS.CTL", "upper");
  write_file("SETs.ctl", "mixed");
  EXPECT_EQ(host_path("sets.CTL", true), absolute("SETS.CTL"));
  EXPECT_EQ(host_path("Sets.Ctl", true), absolute("SETS.CTL"));
}

// A DOS name's bytes are the PC's: the host file system holds their UTF-8
// form, which every Linux tool can show and type.
TEST(DosNames, PcBytesBecomeUtf8OnTheHost) {
  ScopedTempDir dir;
  ::mkdir("Caf\xC3\xA9", 0755);                          // Café
  write_file("Caf\xC3\xA9/\xC3\xA9T\xC3\xA9.CTL", "x");  // éTé.CTL
  struct Case {
    std::string name;
    bool must_exist;
    std::string path;
  };
  const Case cases[] = {
      {"CAF\x82.CTL", false, "CAF\xC3\xA9.CTL"},
      {"caf\x82\\\x82t\x82.ctl", true, "Caf\xC3\xA9/\xC3\xA9T\xC3\xA9.CTL"},
      {"CAF\x82\\\xB0\xFF", false, "Caf\xC3\xA9/\xE2\x96\x91\xC2\xA0"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.path);
    EXPECT_EQ(host_path(t.name, t.must_exist), absolute(t.path));
  }
  // Accented letters keep their case, as DOS kept it: only a-z match A-Z.
  EXPECT_EQ(failure_kind([] { host_path("CAF\x90", true); }), FailureKind::not_found);  // É
}

// Files an older version made under the raw PC bytes are still found, since
// such a host name is no UTF-8 and so can be no other DOS name's form.  A
// host name that is UTF-8 is only ever the form of the name it shows.
TEST(DosNames, RawPcBytesOfAnOlderVersionAreStillFound) {
  ScopedTempDir dir;
  write_file("OLD\x82.CTL", "old");   // as an older version wrote CAFé
  write_file("\xC3\xA9", "e acute");  // é, the form of the DOS name "\x82"
  EXPECT_EQ(host_path("old\x82.ctl", true), absolute("OLD\x82.CTL"));
  EXPECT_EQ(host_path("OLD\x82.CTL", false), absolute("OLD\x82.CTL"));  // replaced where it is
  EXPECT_EQ(host_path("\x82", true), absolute("\xC3\xA9"));
  // The DOS name of the bytes C3 A9 is two PC characters: not the file "é".
  EXPECT_EQ(failure_kind([] { host_path("\xC3\xA9", true); }), FailureKind::not_found);
  // The UTF-8 form wins where both exist.
  write_file("OLD\xC3\xA9.CTL", "new");
  EXPECT_EQ(host_path("OLD\x82.CTL", true), absolute("OLD\xC3\xA9.CTL"));
}

TEST(DosNames, FailuresAreToldApart) {
  ScopedTempDir dir;
  ::mkdir("SUB", 0755);
  write_file("FILE.CTL", "x");
  ::unsetenv("DOS_DRIVE_Q");
  ScopedVariable gone("DOS_DRIVE_G", dir.path + "/NOWHERE");
  constexpr auto unusable = FailureKind::unusable_name;
  struct Case {
    const char* name;
    bool must_exist;
    FailureKind kind;
  };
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
      {"SUB\\\\FILE.CTL", true, FailureKind::not_found},  // SUB\FILE.CTL, which is not there
      {"NODIR\\", false, unusable},
      {"FILE.CTL\\", true, unusable},  // a file is no folder
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(std::string(t.name) + (t.must_exist ? " (must exist)" : ""));
    EXPECT_EQ(failure_kind([&] { host_path(t.name, t.must_exist); }), t.kind);
  }
}

// What a failure says is the line a sysop reads after an error exit: the DOS
// name as typed, shown by its glyphs, and the real cause.
TEST(DosNames, FailureTextsNameTheFileAndTheCause) {
  ScopedTempDir dir;
  ::mkdir("SUB", 0755);
  write_file("SETS.CTL", "x");
  ::unsetenv("DOS_DRIVE_C");
  ScopedVariable gone("DOS_DRIVE_G", dir.path + "/NOWHERE");
  auto what = [](auto&& operation) -> std::string {
    try {
      operation();
    } catch (const Failure& f) {
      return f.what();
    }
    return "(no failure)";
  };
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {what([] { host_path("C:\\QBBS\\config.bbs", false); }),
       "C:\\QBBS\\config.bbs: drive C: is not mapped (set DOS_DRIVE_C to the folder that stands "
       "for C:)"},
      {what([] { host_path("G:SETS.CTL", true); }),
       "G:SETS.CTL: drive G: stands for a folder that does not exist (see DOS_DRIVE_G)"},
      {what([] { host_path("1:X", true); }), "1:X: 1: is not a drive letter"},
      {what([] { host_path("SETS?.CTL", true); }), "SETS?.CTL: a DOS name cannot hold * or ?"},
      {what([] { host_path("\x1b[2J\2331m", true); }),  // \233 is 0x9B
       "\xE2\x86\x90[2J\302\2421m: a DOS name cannot hold a control character"},
      {what([] { host_path("NODIR\\X.CTL", false); }),
       "NODIR\\X.CTL: the folder NODIR does not exist"},
      {what([] { host_path("", false); }), "no file name given"},
      {what([] { dos::InputFile f("MISSING.CTL"); }), "MISSING.CTL: No such file or directory"},
      {what([] { dos::InputFile f("sub"); }), "sub: Is a directory"},
      {what([] { dos::replace_file("SUB", "x"); }), "SUB: Is a directory"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);

  ::chmod("SETS.CTL", 0444);
  EXPECT_EQ(what([] { dos::replace_file("sets.ctl", "new"); }), "sets.ctl: the file is read-only");
  EXPECT_EQ(what([] { dos::append_file("SETS.CTL", "new"); }), "SETS.CTL: the file is read-only");

  // The system's own words for a failed write, after the name alone.
  ::chmod("SETS.CTL", 0644);
  {
    ScopedFileSizeLimit small(10);
    EXPECT_EQ(what([] { dos::replace_file("SETS.CTL", std::string(100, 'n')); }),
              "SETS.CTL: File too large");
  }
}

// ---- Safe by handle ----------------------------------------------------------

/// The bytes of the file `r` names, opened through its folder handle.
std::string read_through(const dos::ResolvedName& r) {
  int fd = ::openat(r.folder(), r.last.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return "(not opened)";
  char buffer[256];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  return n < 0 ? "(not read)" : std::string(buffer, static_cast<std::size_t>(n));
}

// What a name resolved to stays what it is, whatever its folders' names
// mean afterwards: a folder on the way swapped for another, or for a link,
// leads the later steps nowhere new.
TEST(DosResolvedName, LaterStepsStayInTheFolderFound) {
  ScopedTempDir dir;
  ::mkdir("BBS", 0755);
  ::mkdir("BBS/SETS", 0755);
  ::mkdir("OTHER", 0755);
  write_file("BBS/SETS/X.CTL", "found");
  write_file("OTHER/X.CTL", "other");
  dos::ResolvedName r = dos::resolve_name("bbs\\sets\\x.ctl", true);
  EXPECT_TRUE(r.exists);
  EXPECT_EQ(r.last, "X.CTL");
  ASSERT_EQ(::rename("BBS", "GONE"), 0);
  ASSERT_EQ(::symlink("OTHER", "BBS"), 0);
  ASSERT_EQ(::mkdir("OTHER/SETS", 0755), 0);
  write_file("OTHER/SETS/X.CTL", "planted");
  EXPECT_EQ(read_through(r), "found");
}

// Each link is read from the folder it stands in; a chain of as many links
// as the kernel follows is followed, one more is refused as a loop.
TEST(DosResolvedName, LinksAreFollowedFromTheirOwnFolder) {
  ScopedTempDir dir;
  ::mkdir("SUB", 0755);
  write_file("X.CTL", "up here");
  ASSERT_EQ(::symlink("../X.CTL", "SUB/UP.CTL"), 0);
  EXPECT_EQ(read_through(dos::resolve_name("sub\\up.ctl", true)), "up here");
  ASSERT_EQ(::symlink("X.CTL", "L0"), 0);
  for (int i = 1; i <= 40; ++i) {
    ASSERT_EQ(::symlink(("L" + std::to_string(i - 1)).c_str(), ("L" + std::to_string(i)).c_str()),
              0);
  }
  EXPECT_EQ(read_through(dos::resolve_name("L39", true)), "up here");  // 40 links
  EXPECT_EQ(failure_kind([] { dos::resolve_name("L40", true); }), FailureKind::read_error);
  ASSERT_EQ(::symlink("LOOP2", "LOOP1"), 0);
  ASSERT_EQ(::symlink("LOOP1", "LOOP2"), 0);
  EXPECT_EQ(failure_kind([] { dos::InputFile f("LOOP1"); }), FailureKind::read_error);
  EXPECT_EQ(failure_kind([] { dos::replace_file("LOOP1", "x"); }), FailureKind::write_error);
}

TEST(DosNames, SameFileByEveryNameThatLeadsToIt) {
  ScopedTempDir dir;
  write_file("KEST.CTL", "New\r\nNew\r\n");
  write_file("SETS.CTL", "x");
  ::mkdir("SUB", 0755);
  ASSERT_EQ(::symlink("KEST.CTL", "LINK.CTL"), 0);
  ASSERT_EQ(::symlink("../KEST.CTL", "SUB/UP.CTL"), 0);
  ASSERT_EQ(::link("KEST.CTL", "HARD.CTL"), 0);
  ScopedVariable c("DOS_DRIVE_C", dir.path);
  struct Case {
    std::string name;
    bool same;
  };
  const Case cases[] = {
      {"kest.ctl", true},
      {"KEST.CTL", true},
      {".\\kest.ctl", true},
      {"./KEST.CTL", true},
      {".\\\\\\kest.ctl", true},
      {"sub\\..\\kest.ctl", true},
      {dir.path + "/kest.ctl", true},
      {"C:\\KEST.CTL", true},
      {"link.ctl", true},
      {"sub\\up.ctl", true},
      {"hard.ctl", true},
      {"SETS.CTL", false},
      {"NEW.CTL", false},
      {" KEST.CTL", false},
      {"SUB", false},
      {"A*", false},
      {"NODIR\\KEST.CTL", false},
  };
  for (const Case& t : cases) {
    EXPECT_EQ(dos::same_file(t.name, "kest.ctl"), t.same) << t.name;
  }
  // A file that is not there yet: the same name in the same folder, any case.
  ::unlink("KEST.CTL");
  ::unlink("HARD.CTL");
  EXPECT_TRUE(dos::same_file("./Kest.Ctl", "kest.ctl"));
  EXPECT_TRUE(dos::same_file("link.ctl", "kest.ctl"));  // the link's file is not there either
  EXPECT_FALSE(dos::same_file("SUB\\KEST.CTL", "kest.ctl"));
  EXPECT_FALSE(dos::same_file("KEST.CT", "kest.ctl"));
}

}  // namespace
