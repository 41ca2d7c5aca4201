// The real tolva writing a template (--template, --output) on a bad day: a
// file size limit, a full standard output, a read-only output, links the
// BBS user planted toward root's files, a template that is no file or far
// too big.  Each time the status tells the failure and every file the user
// had is as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "shared/origin_set.h"
#include "tests/faults/fault_support.h"
#include "tests/support/files/temp_folder.h"
#include "tests/support/files/unnamed_user.h"

namespace {

using faults::RunOptions;
using faults::RunResult;

const std::string old_output = "Group OLD\n  Origin \"as it was\"\nEndGroup\n";
const std::string golded_template =
    "; made by tolva\n{each}\nGroup {area}\n  Origin {origin|quoted}\nEndGroup\n{end}\n";

struct TemplateFaults : ::testing::Test {
  ScopedTempDir dir;
  void SetUp() override {
    write_file("SET.CTL", origin_set_bytes(faults::make_set(3, 4, "new")));
    write_file("golded.tpl", golded_template);
  }
};

// A file size limit (as a full disk) and a read-only output: 73, the old
// output whole, no temporary file left, in the real run and the dry run.
TEST_F(TemplateFaults, AnOutputThatCannotBeWrittenIsLeftWhole) {
  struct Case {
    const char* name;
    long long file_size_limit;
    bool read_only;
    std::vector<std::string> args;
  };
  const std::vector<std::string> run = {"-q", "--template=golded.tpl", "--output=origins.cfg",
                                        "SET.CTL"};
  std::vector<std::string> dry = run;
  dry.insert(dry.begin(), "--dry-run");
  const Case cases[] = {
      {"file size limit", 60, false, run},
      {"file size limit, dry run", 60, false, dry},
      {"read-only", -1, true, run},
      {"read-only, dry run", -1, true, dry},
  };
  const bool unprivileged = faults::can_run_unprivileged();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.read_only && !unprivileged) continue;
    unlink("origins.cfg");
    write_file("origins.cfg", old_output);
    RunOptions options;
    options.file_size_limit = c.file_size_limit;
    if (c.read_only) {
      chmod("origins.cfg", 0444);
      chmod(".", 0777);
      options.unprivileged = true;
    }
    RunResult r = faults::run_tolva(c.args, options);
    EXPECT_EQ(r.exit_status, 73) << r.output;
    EXPECT_NE(r.output.find("tolva: origins.cfg: "), std::string::npos) << r.output;
    EXPECT_EQ(read_file("origins.cfg"), old_output);
    EXPECT_EQ(faults::folder_entries("."),
              (std::vector<std::string>{"SET.CTL", "golded.tpl", "origins.cfg"}));
  }
  if (!unprivileged) GTEST_SKIP() << "cannot drop root here: the read-only cases were left out";
}

// A template or an output that another program keeps locked (an output
// with other hard links is written in place, under its lock): the dry run
// tries each lock once and ends with 75 at once, where the run waits.
TEST_F(TemplateFaults, TheDryRunTriesTheLocksOnce) {
  write_file("origins.cfg", old_output);
  ASSERT_EQ(link("origins.cfg", "linked.cfg"), 0);
  const std::vector<std::string> dry = {"--dry-run", "--template=golded.tpl",
                                        "--output=origins.cfg", "SET.CTL"};
  RunOptions no_wait;
  no_wait.hang_limit_seconds = 20;  // a wait of 30 s fails here
  for (const char* locked : {"golded.tpl", "origins.cfg"}) {
    SCOPED_TRACE(locked);
    int holder = open(locked, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    RunResult r = faults::run_tolva(dry, no_wait);
    close(holder);
    EXPECT_EQ(r.exit_status, 75) << r.output;
    EXPECT_NE(r.output.find(std::string("tolva: ") + locked +
                            ": another program holds its lock (a run waits 30 s for it, then "
                            "gives up); try again later\n"),
              std::string::npos)
        << r.output;
  }
  EXPECT_EQ(read_file("origins.cfg"), old_output);
  EXPECT_EQ(faults::run_tolva(dry).exit_status, 0);
}

// Standard output that takes nothing (a full disk) ends with 74 and says
// so, for the template's text as for every text of tolva's.
TEST_F(TemplateFaults, AFullStandardOutputIsAnOutputError) {
  for (const char* dry : {"", "--dry-run "}) {
    SCOPED_TRACE(dry);
    const std::string command = std::string("'") + TOLVA_PATH + "' " + dry +
                                "--template=golded.tpl SET.CTL >/dev/full 2>err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 74);
    EXPECT_EQ(read_file("err.txt"),
              "tolva: standard output could not be written: No space left on device\n");
  }
}

// A template that is a folder, a pipe or far too big is refused at once,
// never waited on nor read whole.
TEST_F(TemplateFaults, ATemplateThatIsNoTextIsRefusedAtOnce) {
  ASSERT_EQ(mkdir("FOLDER.TPL", 0755), 0);
  ASSERT_EQ(mkfifo("PIPE.TPL", 0644), 0);
  write_file("BIG.TPL", "{each}\n{end}\n" + std::string(1024 * 1024, '#'));
  struct Case {
    const char* name;
    int status;
    std::string cause;
  };
  const Case cases[] = {
      {"FOLDER.TPL", 64, "tolva: FOLDER.TPL: "},
      {"PIPE.TPL", 64, "tolva: PIPE.TPL: "},
      {"BIG.TPL", 65, "tolva: BIG.TPL: more than 1 MiB, more than any such file holds\n"},
      {"MISSING.TPL", 66, "tolva: MISSING.TPL: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.hang_limit_seconds = 20;
    RunResult r = faults::run_tolva(
        {"-q", std::string("--template=") + c.name, "--output=out.txt", "SET.CTL"}, options);
    EXPECT_EQ(r.exit_status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.cause), std::string::npos) << r.output;
    EXPECT_FALSE(file_exists("out.txt"));
  }
}

// ---- Links planted by the BBS user ------------------------------------------

/// The BBS user: a uid with no passwd entry, so that it is "user N" here.
const uid_t bbs_user = unnamed_user();
const std::string secret_text = "root:only root may read or write this\n";

// Root's cron job writing a template's output in a board that belongs to
// the BBS user: a link the BBS user planted toward root's files is not
// followed, as the output or as the template, and nothing of root's is
// read out, made or changed.
TEST_F(TemplateFaults, RootIsNotLedByTheBbsUsersLinks) {
  if (geteuid() != 0) GTEST_SKIP() << "the rule is root's: the tests must run as root";
  ScopedTempDir secret;  // root's, 0700; the current folder from here on
  write_file(secret.path + "/shadow", secret_text);
  ASSERT_EQ(chmod(secret.path.c_str(), 0700), 0);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  ASSERT_EQ(chown(dir.path.c_str(), bbs_user, bbs_user), 0);
  auto plant = [&](const std::string& target, const std::string& name) {
    ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
    ASSERT_EQ(lchown(name.c_str(), bbs_user, bbs_user), 0);
  };
  plant(secret.path + "/shadow", "origins.cfg");
  plant(secret.path + "/new-file", "new.cfg");
  plant(secret.path + "/shadow", "link.tpl");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string cause;
  };
  const std::string to_root =
      ": a link owned by " + unnamed_user_text() + " to a file owned by root (0): not followed";
  const Case cases[] = {
      {{"-q", "--template=golded.tpl", "--output=origins.cfg", "SET.CTL"},
       73,
       "tolva: origins.cfg" + to_root},
      {{"--dry-run", "--template=golded.tpl", "--output=origins.cfg", "SET.CTL"},
       73,
       "tolva: origins.cfg" + to_root},
      {{"-q", "--template=golded.tpl", "--output=new.cfg", "SET.CTL"},
       73,
       "tolva: new.cfg: a link owned by " + unnamed_user_text() +
           " to a file not there yet in a folder owned by "
           "root (0): not followed"},
      {{"-q", "--template=link.tpl", "SET.CTL"}, 74, "tolva: link.tpl" + to_root},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunResult r = faults::run_tolva(c.args);
    EXPECT_EQ(r.exit_status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.cause), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("root:only"), std::string::npos) << r.output;
    EXPECT_EQ(read_file(secret.path + "/shadow"), secret_text);
    EXPECT_EQ(faults::folder_entries(secret.path), std::vector<std::string>{"shadow"});
  }
}

// The BBS user's own link to the BBS user's own file is written through, and
// stays a link; the file keeps its owner.
TEST_F(TemplateFaults, TheBbsUsersOwnLinkIsStillWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "the rule is root's: the tests must run as root";
  ASSERT_EQ(mkdir("golded", 0755), 0);
  write_file("golded/origins.cfg", old_output);
  for (const char* path : {".", "golded", "golded/origins.cfg"})
    ASSERT_EQ(chown(path, bbs_user, bbs_user), 0);
  ASSERT_EQ(symlink("golded/origins.cfg", "origins.cfg"), 0);
  ASSERT_EQ(lchown("origins.cfg", bbs_user, bbs_user), 0);
  RunResult r = faults::run_tolva(
      {"-q", "-v", "--seed=5", "--template=golded.tpl", "--output=origins.cfg", "SET.CTL"});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_NE(r.output.find("tolva: wrote origins.cfg\n"), std::string::npos) << r.output;
  const std::string text = read_file("golded/origins.cfg");
  EXPECT_TRUE(text.starts_with("; made by tolva\nGroup 7\n  Origin \"")) << text;
  struct stat st {};
  ASSERT_EQ(lstat("origins.cfg", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat("golded/origins.cfg", &st), 0);
  EXPECT_EQ(st.st_uid, bbs_user);
}

}  // namespace
