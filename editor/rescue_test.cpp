#include "editor/rescue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/temporary_files.h"
#include "platform/process/file_handle.h"
#include "tests/support/files/file_size_limit.h"
#include "tests/support/files/scoped_variable.h"
#include "tests/support/files/small_file_system.h"
#include "tests/support/files/temp_folder.h"

namespace {

const std::string set_bytes = "  1\r\n 12\r\n  1\r\nThe Byte Barn\r\n";

/// A folder of the test as the home and the temporary folder, so that no
/// test writes into the real ones.
struct RescueFolders {
  ScopedTempDir dir;
  std::string here = dir.path + "/here", home = dir.path + "/home", temporary = dir.path + "/tmp";
  ScopedVariable home_variable{"HOME", home};
  ScopedVariable temporary_variable{"TMPDIR", temporary};
  RescueFolders() {
    for (const std::string& f : {here, home, temporary}) ::mkdir(f.c_str(), 0755);
    EXPECT_EQ(::chdir(here.c_str()), 0);
  }
  /// Makes the current folder one that takes no file: it is removed while
  /// the program stands in it, which stops root as well.
  void lose_current_folder() {
    std::string gone = here + "/gone";
    ::mkdir(gone.c_str(), 0755);
    EXPECT_EQ(::chdir(gone.c_str()), 0);
    EXPECT_EQ(::rmdir(gone.c_str()), 0);
  }
};

std::string failure_text(std::string_view dos_name, std::string_view bytes) {
  try {
    std::string path = keep_rescue_copy(dos_name, bytes);
    ADD_FAILURE() << "kept as " << path;
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind, FailureKind::write_error);
    return f.what();
  }
  return "";
}

TEST(RescueFileName, IsTheLastPartOfTheNameInUtf8) {
  struct Case {
    const char* dos_name;
    const char* name;
  };
  for (const Case& c :
       {Case{"SETS.CTL", "SETS.CTL.rescue"}, Case{"C:\\QBBS\\SETS.CTL", "SETS.CTL.rescue"},
        Case{"qbbs/sub\\ONE", "ONE.rescue"}, Case{"C:SET", "SET.rescue"},
        Case{"CAF\x82.CTL", "CAF\xc3\xa9.CTL.rescue"},  // CP437 82h is é
        Case{"\xb0\x7f", "\xe2\x96\x91\xe2\x8c\x82.rescue"}, Case{"C:\\", "SET.rescue"},
        Case{"A*B?\x01", "A_B_\xe2\x98\xba.rescue"},  // no wildcard, no raw control byte
        Case{"..", "SET.rescue"}, Case{"", "SET.rescue"}}) {
    EXPECT_EQ(rescue_file_name(c.dos_name), c.name) << c.dos_name;
  }
}

TEST(RescueCopy, IsKeptInTheCurrentFolderForItsOwnerAlone) {
  RescueFolders f;
  EXPECT_EQ(keep_rescue_copy("C:\\QBBS\\SETS.CTL", set_bytes), f.here + "/SETS.CTL.rescue");
  EXPECT_EQ(read_file(f.here + "/SETS.CTL.rescue"), set_bytes);
  struct stat st {};
  ASSERT_EQ(::stat((f.here + "/SETS.CTL.rescue").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(folder_entries(f.home), std::vector<std::string>{});
  EXPECT_EQ(folder_entries(f.temporary), std::vector<std::string>{});
}

TEST(RescueCopy, NeverReplacesAFileNorFollowsALink) {
  RescueFolders f;
  write_file("SETS.CTL.rescue", "an older copy");
  // A link that leads nowhere yet: creating through it would make the file
  // it names.
  ASSERT_EQ(::symlink((f.home + "/planted").c_str(), "SETS.CTL.rescue-2"), 0);
  EXPECT_EQ(keep_rescue_copy("SETS.CTL", set_bytes), f.here + "/SETS.CTL.rescue-3");
  EXPECT_EQ(read_file("SETS.CTL.rescue"), "an older copy");
  EXPECT_EQ(read_file("SETS.CTL.rescue-3"), set_bytes);
  EXPECT_FALSE(file_exists(f.home + "/planted"));
  EXPECT_EQ(keep_rescue_copy("SETS.CTL", "a second one"), f.here + "/SETS.CTL.rescue-4");
  EXPECT_EQ(read_file("SETS.CTL.rescue-3"), set_bytes);
}

TEST(RescueCopy, FallsBackToTheHomeThenTheTemporaryFolder) {
  RescueFolders f;
  f.lose_current_folder();
  EXPECT_EQ(keep_rescue_copy("SETS.CTL", set_bytes), f.home + "/SETS.CTL.rescue");
  EXPECT_EQ(read_file(f.home + "/SETS.CTL.rescue"), set_bytes);

  {
    ScopedVariable no_home("HOME", f.dir.path + "/no such home");
    EXPECT_EQ(keep_rescue_copy("SETS.CTL", set_bytes), f.temporary + "/SETS.CTL.rescue");
    ScopedVariable empty_home("HOME", "");
    EXPECT_EQ(keep_rescue_copy("SETS.CTL", set_bytes), f.temporary + "/SETS.CTL.rescue-2");
  }
  EXPECT_EQ(read_file(f.temporary + "/SETS.CTL.rescue"), set_bytes);

  // Without TMPDIR the temporary folder is /tmp.
  ScopedVariable no_home("HOME", std::nullopt);
  ScopedVariable no_temporary("TMPDIR", std::nullopt);
  const std::string dos_name = "KEST-RESCUE-TEST-" + std::to_string(::getpid());
  const std::string path = keep_rescue_copy(dos_name, set_bytes);
  EXPECT_EQ(path, "/tmp/" + dos_name + ".rescue");
  EXPECT_EQ(read_file(path), set_bytes);
  ::unlink(path.c_str());
}

/// A set name whose rescue name no folder takes: longer than a file name
/// may be.
const std::string overlong(300, 'L');
const std::string overlong_copy = overlong + ".rescue: File name too long";

TEST(RescueCopy, WhenNoFolderTakesItEachPathIsNamedWithItsCause) {
  RescueFolders f;
  ScopedVariable no_temporary("TMPDIR", f.dir.path + "/no such tmp");
  EXPECT_EQ(failure_text(overlong, set_bytes),
            f.here + "/" + overlong_copy + "; " + f.home + "/" + overlong_copy + "; " + f.dir.path +
                "/no such tmp/" + overlong + ".rescue: No such file or directory; " + "/tmp/" +
                overlong_copy);
}

// A $TMPDIR that is not there leaves /tmp.
TEST(RescueCopy, AMissingTemporaryFolderFallsBackToTmp) {
  RescueFolders f;
  f.lose_current_folder();
  ScopedVariable no_home("HOME", f.dir.path + "/no such home");
  ScopedVariable no_temporary("TMPDIR", f.dir.path + "/no such tmp");
  const std::string dos_name = "KEST-RESCUE-TMP-" + std::to_string(::getpid());
  const std::string path = keep_rescue_copy(dos_name, set_bytes);
  EXPECT_EQ(path, "/tmp/" + dos_name + ".rescue");
  EXPECT_EQ(read_file(path), set_bytes);
  ::unlink(path.c_str());
}

// A soft file size limit (`ulimit -S -f`) is lifted to the hard one: the
// copy is kept whole, where the limit would have cut it.
TEST(RescueCopy, ASoftFileSizeLimitDoesNotStopIt) {
  RescueFolders f;
  const std::string big(100000, 'x');
  std::string kept;
  {
    ScopedFileSizeLimit small(4096);
    kept = keep_rescue_copy("SETS.CTL", big);
  }
  EXPECT_EQ(kept, f.here + "/SETS.CTL.rescue");
  EXPECT_EQ(read_file(kept), big);
}

// A folder where the write fails (a full disk) keeps no part of it, the
// temporary file neither, and the next folder takes the copy.
TEST(RescueCopy, AFullFolderKeepsNoPartOfItAndTheNextTakesIt) {
  RescueFolders f;
  SmallFileSystem full(f.here + "/full");
  if (!full.mounted) GTEST_SKIP() << "no small file system to fill (needs root)";
  ASSERT_EQ(::chdir(full.path.c_str()), 0);
  const std::string big(200000, 'x');
  EXPECT_EQ(keep_rescue_copy("SETS.CTL", big), f.home + "/SETS.CTL.rescue");
  EXPECT_EQ(read_file(f.home + "/SETS.CTL.rescue"), big);
  EXPECT_EQ(folder_entries(full.path), std::vector<std::string>{});
  EXPECT_EQ(::chdir(f.here.c_str()), 0);
}

// A copy that follows: one name for its life, replaced whole each time, and
// never over a file that came under its name from elsewhere.
TEST(RescueCopy, FollowsUnderOneNameAndRemovesOnlyItself) {
  RescueFolders f;
  RescueCopy copy;
  ASSERT_TRUE(keep_rescue_current(copy, "SETS.CTL", "one"));
  EXPECT_EQ(copy.shown, f.here + "/SETS.CTL.rescue");
  ASSERT_TRUE(keep_rescue_current(copy, "OTHER.CTL", "two"));  // the name stays
  EXPECT_EQ(copy.shown, f.here + "/SETS.CTL.rescue");
  EXPECT_EQ(read_file("SETS.CTL.rescue"), "two");
  struct stat st {};
  ASSERT_EQ(::stat("SETS.CTL.rescue", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // The version before is the spare, under a temporary name, for the next
  // version to be written into (where the file system swaps names).
  std::vector<std::string> entries = folder_entries(f.here);
  ASSERT_FALSE(copy.spare.empty());
  EXPECT_EQ(entries, (std::vector<std::string>{copy.spare, "SETS.CTL.rescue"}));
  EXPECT_EQ(read_file(copy.spare), "one");
  const std::string spare = copy.spare;
  ASSERT_TRUE(keep_rescue_current(copy, "SETS.CTL", "a longer third version"));
  EXPECT_EQ(read_file("SETS.CTL.rescue"), "a longer third version");
  EXPECT_EQ(copy.spare, spare);
  EXPECT_EQ(read_file(spare), "two");
  ASSERT_TRUE(keep_rescue_current(copy, "SETS.CTL", "two"));  // shorter: cut to size
  EXPECT_EQ(read_file("SETS.CTL.rescue"), "two");
  ASSERT_EQ(::stat("SETS.CTL.rescue", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // A file put under the spare's name is not written into.
  write_file("other", "not the spare");
  ASSERT_EQ(::rename("other", copy.spare.c_str()), 0);
  const std::string planted = copy.spare;
  ASSERT_TRUE(keep_rescue_current(copy, "SETS.CTL", "four"));
  EXPECT_EQ(read_file("SETS.CTL.rescue"), "four");
  EXPECT_EQ(read_file(planted), "not the spare");
  ASSERT_EQ(::unlink(planted.c_str()), 0);
  settle_rescue_copy(copy);
  EXPECT_EQ(folder_entries(f.here), std::vector<std::string>{"SETS.CTL.rescue"});

  // The user took it back, and another file came under its name.
  ASSERT_EQ(::rename("SETS.CTL.rescue", "SETS.CTL"), 0);
  write_file("SETS.CTL.rescue", "someone else's");
  ASSERT_TRUE(keep_rescue_current(copy, "SETS.CTL", "five"));
  EXPECT_EQ(copy.shown, f.here + "/SETS.CTL.rescue-2");
  EXPECT_EQ(read_file("SETS.CTL.rescue"), "someone else's");
  EXPECT_EQ(read_file("SETS.CTL.rescue-2"), "five");

  remove_rescue_copy(copy);
  EXPECT_FALSE(copy.made());
  EXPECT_EQ(folder_entries(f.here), (std::vector<std::string>{"SETS.CTL", "SETS.CTL.rescue"}));
}

// Where the copy's folder takes no new version, the version goes to the
// next folder that takes it, and the copy it leaves goes once the new one
// is on disk: one copy, the one told.
TEST(RescueCopy, WhenItsFolderTakesNoMoreTheNextVersionGoesToTheNext) {
  RescueFolders f;
  SmallFileSystem small(f.here + "/small");
  struct Case {
    const char* name;
    bool full_disk;  ///< else the folder is removed
  };
  for (const Case& c : {Case{"removed", false}, Case{"full", true}}) {
    SCOPED_TRACE(c.name);
    if (c.full_disk && !small.mounted) GTEST_SKIP() << "no small file system to fill (needs root)";
    const std::string folder = c.full_disk ? small.path : f.here + "/gone";
    ::mkdir(folder.c_str(), 0755);
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    RescueCopy copy;
    ASSERT_TRUE(keep_rescue_current(copy, "SETS.CTL", "one"));
    ASSERT_TRUE(keep_rescue_current(copy, "SETS.CTL", "two"));  // a spare beside it now
    EXPECT_EQ(copy.shown, folder + "/SETS.CTL.rescue");
    EXPECT_TRUE(rescue_copy_on_disk(copy));
    if (c.full_disk) {
      small.fill();
    } else {
      ASSERT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
      EXPECT_FALSE(rescue_copy_on_disk(copy));
    }
    const std::string big(100000, 'x');  // no spare's blocks hold it
    ASSERT_TRUE(keep_rescue_current(copy, "SETS.CTL", big)) << copy.failure;
    EXPECT_EQ(copy.shown, f.home + "/SETS.CTL.rescue");
    EXPECT_TRUE(rescue_copy_on_disk(copy));
    EXPECT_EQ(read_file(copy.shown), big);
    EXPECT_FALSE(copy.moved_from.empty());
    EXPECT_EQ(copy.moved_from.rfind(folder, 0), 0u) << copy.moved_from;
    if (c.full_disk) {
      EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"filler"});
    }
    // It follows on from there, and the next keeping says nothing of a move.
    ASSERT_TRUE(keep_rescue_current(copy, "SETS.CTL", "three"));
    EXPECT_EQ(read_file(copy.shown), "three");
    EXPECT_EQ(copy.moved_from, "");
    remove_rescue_copy(copy);
    EXPECT_EQ(folder_entries(f.home), std::vector<std::string>{});
    ASSERT_EQ(::chdir(f.here.c_str()), 0);
  }
}

// The spare is held with a shared lock for as long as the copy follows, so
// that a clean-up that takes only what it can lock alone leaves it.
TEST(RescueCopy, TheSpareIsHeldWithASharedLock) {
  RescueFolders f;
  RescueCopy copy;
  ASSERT_TRUE(keep_rescue_current(copy, "SETS.CTL", "one"));
  ASSERT_TRUE(keep_rescue_current(copy, "SETS.CTL", "two"));
  ASSERT_FALSE(copy.spare.empty());
  FileHandle spare(::open(copy.spare.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(spare);
  EXPECT_NE(::flock(spare.get(), LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
  EXPECT_EQ(::flock(spare.get(), LOCK_SH | LOCK_NB), 0);  // a reader may look
  settle_rescue_copy(copy);
  EXPECT_FALSE(file_exists(copy.spare));
}

// A folder the copy goes to is cleared of the temporary files a killed run
// left there, as the current folder is at the start.
TEST(RescueCopy, AFolderItGoesToIsClearedOfStaleTemporaryFiles) {
  RescueFolders f;
  const std::string stale = f.home + "/" + temporary_file_name("", "SETS.CTL.rescue");
  write_file(stale, "left by a kill");
  const timespec long_ago[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, stale.c_str(), long_ago, 0), 0);
  f.lose_current_folder();
  EXPECT_EQ(keep_rescue_copy("SETS.CTL", set_bytes), f.home + "/SETS.CTL.rescue");
  EXPECT_EQ(folder_entries(f.home), std::vector<std::string>{"SETS.CTL.rescue"});
}

TEST(RescueFileName, KnowsACopysName) {
  for (const char* name : {"SETS.CTL.rescue", "SET.rescue-2", "A.rescue-999"})
    EXPECT_TRUE(is_rescue_file_name(name)) << name;
  for (const char* name : {"SETS.CTL", ".rescue", "SET.rescue-", "SET.rescue-0", "SET.rescue-2x",
                           "SET.rescued", "SET.rescue.ABCDEFGH"})
    EXPECT_FALSE(is_rescue_file_name(name)) << name;
}

TEST(RescueCopy, TheHomeFolderIsNotTriedTwice) {
  RescueFolders f;
  ScopedVariable home_here("HOME", ".");  // the current folder again
  ScopedVariable temporary_tmp("TMPDIR", "/tmp");
  EXPECT_EQ(failure_text(overlong, set_bytes),
            f.here + "/" + overlong_copy + "; /tmp/" + overlong_copy);
}

}  // namespace
