/*
 * Runs the rescue copy against real folders: how its name is formed, which folder takes it, and
 * what is left behind on failure. Each RescueCopy test builds a RescueFolders, which points HOME
 * and TMPDIR into a scratch folder and moves the process into "here", so relative names in the
 * tests mean files there. The tests then narrow the choice by losing the current folder or by
 * overriding a variable for a scope.
 */
#include "platform/files/rescue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/files/file_size_limit.h"
#include "tests/support/files/scoped_variable.h"
#include "tests/support/files/temp_folder.h"

namespace {

const std::string set_bytes = "  1\r\n 12\r\n  1\r\nThe Byte Barn\r\n";

/// A folder of the test as the home and the temporary folder, so that no
/// test writes into the real ones.
struct RescueFolders {
  // Declared first: the three paths are built from it, and the two variables from those paths, so
  // the member order matters.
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
    // After this getcwd fails, so the shown folder falls back to ".", and creating a file in it
    // gives ENOENT.
    EXPECT_EQ(::rmdir(gone.c_str()), 0);
  }
};

// Returns the text of the expected Failure. If a copy is kept after all, the test is marked failed
// and the empty string makes the caller's comparison fail too.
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
  // The name is cut after the last backslash, slash or colon, whichever comes latest:
  // "qbbs/sub\ONE" leaves "ONE", while "C:\" leaves nothing and so becomes "SET".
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
  // The plain name is held by the file and "-2" by the link. O_EXCL counts even a dangling link as
  // taken, so the first free number is 3.
  EXPECT_EQ(keep_rescue_copy("SETS.CTL", set_bytes), f.here + "/SETS.CTL.rescue-3");
  EXPECT_EQ(read_file("SETS.CTL.rescue"), "an older copy");
  EXPECT_EQ(read_file("SETS.CTL.rescue-3"), set_bytes);
  EXPECT_FALSE(file_exists(f.home + "/planted"));
  // The numbering starts over on each call and now finds "-3" taken as well.
  EXPECT_EQ(keep_rescue_copy("SETS.CTL", "a second one"), f.here + "/SETS.CTL.rescue-4");
  EXPECT_EQ(read_file("SETS.CTL.rescue-3"), set_bytes);
}

TEST(RescueCopy, FallsBackToTheHomeThenTheTemporaryFolder) {
  RescueFolders f;
  f.lose_current_folder();
  EXPECT_EQ(keep_rescue_copy("SETS.CTL", set_bytes), f.home + "/SETS.CTL.rescue");
  EXPECT_EQ(read_file(f.home + "/SETS.CTL.rescue"), set_bytes);

  {
    // A home folder that does not exist fails with ENOENT, and the search moves on to the
    // temporary folder.
    ScopedVariable no_home("HOME", f.dir.path + "/no such home");
    EXPECT_EQ(keep_rescue_copy("SETS.CTL", set_bytes), f.temporary + "/SETS.CTL.rescue");
    // An empty HOME is left out of the list altogether. The plain name in the temporary folder is
    // taken by the copy just made, hence "-2".
    ScopedVariable empty_home("HOME", "");
    EXPECT_EQ(keep_rescue_copy("SETS.CTL", set_bytes), f.temporary + "/SETS.CTL.rescue-2");
  }
  EXPECT_EQ(read_file(f.temporary + "/SETS.CTL.rescue"), set_bytes);

  // Without TMPDIR the temporary folder is /tmp.
  ScopedVariable no_home("HOME", std::nullopt);
  ScopedVariable no_temporary("TMPDIR", std::nullopt);
  // /tmp is shared with other processes, so the process number keeps this name apart from that of
  // a test running at the same time.
  const std::string dos_name = "KEST-RESCUE-TEST-" + std::to_string(::getpid());
  const std::string path = keep_rescue_copy(dos_name, set_bytes);
  EXPECT_EQ(path, "/tmp/" + dos_name + ".rescue");
  EXPECT_EQ(read_file(path), set_bytes);
  ::unlink(path.c_str());
}

TEST(RescueCopy, WhenNoFolderTakesItEachPathIsNamedWithItsCause) {
  RescueFolders f;
  f.lose_current_folder();
  ScopedVariable no_home("HOME", f.dir.path + "/no such home");
  ScopedVariable no_temporary("TMPDIR", f.dir.path + "/no such tmp");
  EXPECT_EQ(failure_text("SETS.CTL", set_bytes),
            "./SETS.CTL.rescue: No such file or directory; " + f.dir.path +
                "/no such home/SETS.CTL.rescue: No such file or directory; " + f.dir.path +
                "/no such tmp/SETS.CTL.rescue: No such file or directory");
}

TEST(RescueCopy, AFolderWhereTheWriteFailsKeepsNoPartOfIt) {
  RescueFolders f;
  // A file size limit stops every write part way, for root too.
  const std::string big(100000, 'x');
  std::string failure, kept;
  {
    ScopedFileSizeLimit small(4096);
    failure = failure_text("SETS.CTL", big);
    // Under the same limit a copy of a few dozen bytes fits, so it was the size of the first one
    // that failed, not the folder.
    kept = keep_rescue_copy("SMALL.CTL", set_bytes);
  }

  EXPECT_EQ(failure, f.here + "/SETS.CTL.rescue: File too large; " + f.home +
                         "/SETS.CTL.rescue: File too large; " + f.temporary +
                         "/SETS.CTL.rescue: File too large");
  EXPECT_EQ(kept, f.here + "/SMALL.CTL.rescue");
  // The 100000 bytes got at most 4096 into each file before the error; the unlink after it is why
  // no SETS.CTL.rescue remains.
  EXPECT_EQ(folder_entries(f.here), std::vector<std::string>{"SMALL.CTL.rescue"});
  EXPECT_EQ(folder_entries(f.home), std::vector<std::string>{});
  EXPECT_EQ(folder_entries(f.temporary), std::vector<std::string>{});
}

// stat still answers for the removed folder the process stands in, so "." as HOME matches its
// device and inode and is dropped. The message therefore names two paths, not three.
TEST(RescueCopy, TheHomeFolderIsNotTriedTwice) {
  RescueFolders f;
  f.lose_current_folder();
  ScopedVariable home_here("HOME", ".");  // the lost current folder again
  ScopedVariable no_temporary("TMPDIR", f.dir.path + "/no such tmp");
  EXPECT_EQ(failure_text("SETS.CTL", set_bytes),
            "./SETS.CTL.rescue: No such file or directory; " + f.dir.path +
                "/no such tmp/SETS.CTL.rescue: No such file or directory");
}

}  // namespace
