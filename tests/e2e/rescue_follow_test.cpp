// The rescue copy follows the open set: a session built step by step is
// ended at every step, by SIGKILL (no handler sees it), by a signal that
// asks it to end, by Ctrl-C and by other ending signals, and each time the
// newest copy is byte for byte the set as it stood after its last confirmed
// change, a whole set that loads.  So too where the current folder takes no
// file (the copy goes home) and on a full disk (the session goes on, the
// earlier copy stays whole); a save over another writer's version keeps
// that version; and the trace of the system calls shows the copy and its
// folder flushed before the next key is read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "shared/origin_set.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/pipe_run.h"
#include "tests/support/files/small_file_system.h"
#include "tests/support/files/temp_folder.h"

namespace {

const std::string bbs_name = "The Byte Barn";

/// The editor in a BBS folder whose settings are made, its home and
/// temporary folders beside it, so that nothing reaches the real ones.
struct Board {
  ScopedTempDir dir;
  std::string bbs = dir.path + "/bbs";
  std::string home = dir.path + "/home";
  std::string temporary = dir.path + "/tmp";
  Board() {
    for (const std::string& f : {bbs, home, temporary}) ::mkdir(f.c_str(), 0755);
    make_bbs(bbs, bbs_name, ".\\config.bbs");
  }
  TerminalRunOptions options() const {
    TerminalRunOptions o = veltran_in(bbs);
    o.environment = {{"HOME", home}, {"TMPDIR", temporary}};
    return o;
  }
};

// ---------------------------------------------------------------------------
// The scripted session: each step ends at a key wait after its last key,
// with the set as `model` holds it then.

struct Step {
  const char* name;
  std::function<void(TerminalRun&)> drive;  ///< from where the step before ended
  std::vector<EchoLines> model;             ///< the set after the step
};

void wait(TerminalRun& run, const std::string& text, int row = 0) {
  ASSERT_TRUE(run.wait_for_text(text, row)) << "waiting for " << text << "\n" << run.screen_text();
}

/// Types an origin line from the BBS name question on and confirms it with
/// Y; `with_name` takes the BBS name in front of `text`.
void confirm_line(TerminalRun& run, bool with_name, const std::string& text) {
  wait(run, "Is it ok to use the BBS name on this? Press (Y)es or (N)o.", 8);
  run.press(with_name ? "Y" : "N");
  run.type(text);
  run.press("Enter");
  wait(run, "Is this ok? Press (Y)es or (N)o or (A)bort.", 8);
  run.press("Y");
}

const std::string line_one = bbs_name + " - one", line_two = "two",
                  line_seven = bbs_name + " - seven", line_edited = "edited at last";

const std::vector<Step>& session() {
  static const std::vector<Step> steps = {
      {"Opened", [](TerminalRun& run) { open_echo_menu(run, "N", "kill"); }, {}},
      {"FirstLineConfirmedWhileAddingAnEcho",
       [](TerminalRun& run) {
         run.press("A");
         wait(run, "Echo Area Number : ", 3);
         run.type("12");
         run.press("Enter");
         confirm_line(run, true, " - one");
         wait(run, "Any more to add to this echo? Press (Y) or (N)o.", 8);
       },
       {{12, {line_one}}}},
      {"SecondLineConfirmed",
       [](TerminalRun& run) {
         run.press("Y");
         wait(run, "Now creating origin line #  2.", 3);
         confirm_line(run, false, line_two);
         wait(run, "Any more to add to this echo? Press (Y) or (N)o.", 8);
       },
       {{12, {line_one, line_two}}}},
      {"EchoAdded",
       [](TerminalRun& run) {
         run.press("N");
         wait(run, " Total echos -  1 ", 1);
       },
       {{12, {line_one, line_two}}}},
      // The echo is in the table already, with no line: no save keeps it.
      {"EchoBegunWithoutALine",
       [](TerminalRun& run) {
         run.press("A");
         wait(run, "Echo Area Number : ", 3);
         run.type("7");
         run.press("Enter");
         wait(run, "Is it ok to use the BBS name on this? Press (Y)es or (N)o.", 8);
       },
       {{12, {line_one, line_two}}}},
      {"SecondEchoAdded",
       [](TerminalRun& run) {
         confirm_line(run, true, " - seven");
         wait(run, "Any more to add to this echo? Press (Y) or (N)o.", 8);
         run.press("N");
         wait(run, " Total echos -  2 ", 1);
       },
       {{12, {line_one, line_two}}, {7, {line_seven}}}},
      {"EchoRenumbered",
       [](TerminalRun& run) {
         run.press("E");
         wait(run, "(B) - Amiga Echo");
         run.press("B");
         wait(run, "(R)enumber an echo board");
         run.press("R");
         wait(run, "Echo Area Number :");
         run.type("9");
         run.press("Enter");
         wait(run, "Is this ok? Press (Y)es, (N)o or (A)bort");
         run.press("Y");
         wait(run, "Name of Area is DOS Utilities", 1);
       },
       {{12, {line_one, line_two}}, {9, {line_seven}}}},
      {"EchoZapped",
       [](TerminalRun& run) {
         run.press("Z");
         wait(run, "Do you really wish to delete this echo (Y/N)?");
         run.press("Y");
         wait(run, "Edit an existing Echo", 1);
       },
       {{12, {line_one, line_two}}}},
      {"LineDeleted",
       [](TerminalRun& run) {
         run.press("A");
         wait(run, "(D)elete an origin line");
         run.press("D");
         wait(run, "(B) - two");
         run.press("A");
         wait(run, "Do you really want to delete this origin line (Y/N)?");
         run.press("Y");
         ASSERT_TRUE(run.wait_until([&] {
           std::string screen = run.screen_text();
           return screen.find("(A) - two") != std::string::npos &&
                  screen.find("(B) - ") == std::string::npos;
         })) << run.screen_text();
       },
       {{12, {line_two}}}},
      {"LineEdited",
       [](TerminalRun& run) {
         run.press("Q");
         wait(run, "(E)dit an origin line");
         run.press("E");
         wait(run, "to edit or (Pg Up)");
         run.press("A");
         confirm_line(run, false, line_edited);
         wait(run, "(E)dit an origin line");
       },
       {{12, {line_edited}}}},
  };
  return steps;
}

/// Drives the session from the start through step `last`.
void drive_through(TerminalRun& run, std::size_t last) {
  for (std::size_t i = 0; i <= last; ++i) {
    ASSERT_NO_FATAL_FAILURE(session()[i].drive(run)) << "at step " << session()[i].name;
  }
}

/// The screen's rows one after another with nothing between them, so that
/// a line of standard error longer than a row reads whole.
std::string flat_screen(const TerminalRun& run) {
  std::string all;
  for (int row = 1; row <= run.rows(); ++row) all += run.row_text(row);
  return all;
}

/// A folder's entries but the copy's spare (the version before, kept under
/// a temporary name to be written into next), which only SIGKILL leaves.
std::vector<std::string> without_spare(std::vector<std::string> entries) {
  const std::regex spare(R"(\.KILL\.rescue\.~kest~[A-Za-z0-9]{10})");
  std::erase_if(entries, [&](const std::string& f) { return std::regex_match(f, spare); });
  return entries;
}

/// The copy holds `expected` and is a whole set that loads as the editor
/// loads one, and saves to the same bytes.
void expect_whole_set(const std::string& path, const std::string& expected) {
  ASSERT_TRUE(file_exists(path)) << path;
  const std::string bytes = read_file(path);
  EXPECT_EQ(bytes, expected) << path;
  EchoTable table = blank_table();
  EXPECT_NO_THROW(load_origin_set_bytes(bytes, NumberMode::editor, table)) << path;
  EXPECT_EQ(origin_set_bytes(table), bytes);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// ---------------------------------------------------------------------------
// Ended at every step

struct Ending {
  const char* name;
  int signal;  ///< sent to the program; SIGINT is typed as Ctrl-C
  /// The ending writes the copy even for an unchanged set (a request to end
  /// runs the editor's own ending); the others find it as it stands.
  bool keeps_unchanged;
  /// Standard error names the copy below the last screen (not after SIGKILL).
  bool names_it;
};

const Ending endings[] = {
    {"Sigkill", SIGKILL, false, false},
    {"Sigterm", SIGTERM, true, true},
    {"Sighup", SIGHUP, true, true},
    {"CtrlC", SIGINT, false, true},
};

/// The steps each ending is tried at: every one for SIGKILL, which nothing
/// but the copy survives, a spread for the others.
std::vector<std::size_t> steps_for(const Ending& ending) {
  std::vector<std::size_t> all;
  for (std::size_t i = 0; i < session().size(); ++i)
    if (ending.signal == SIGKILL || i % 2 == 0 || i == session().size() - 1) all.push_back(i);
  return all;
}

struct KillCase {
  Ending ending;
  std::size_t step;
  friend void PrintTo(const KillCase& c, std::ostream* os) {
    *os << c.ending.name << " after " << session()[c.step].name;
  }
};

std::vector<KillCase> kill_cases() {
  std::vector<KillCase> all;
  for (const Ending& ending : endings)
    for (std::size_t step : steps_for(ending)) all.push_back({ending, step});
  // Every other signal that ends the editor leaves the copy as it stands.
  for (const Ending& other :
       {Ending{"Sigquit", SIGQUIT, false, true}, Ending{"Sigusr1", SIGUSR1, false, true},
        Ending{"Sigalrm", SIGALRM, false, true}, Ending{"Sigxcpu", SIGXCPU, false, true},
        Ending{"Sigrtmin", SIGRTMIN + 1, false, true}})
    all.push_back({other, 5});
  return all;
}

class EndedAtAStep : public testing::TestWithParam<KillCase> {};

TEST_P(EndedAtAStep, TheCopyIsTheSetAfterItsLastConfirmedChange) {
  const KillCase& c = GetParam();
  Board b;
  TerminalRun run(b.options());
  ASSERT_NO_FATAL_FAILURE(drive_through(run, c.step));
  if (c.ending.signal == SIGINT) {
    run.press("Ctrl+C");
  } else {
    run.signal(c.ending.signal);
  }
  run.wait_for_exit();  // false for SIGKILL, which the harness takes for a hang
  ASSERT_TRUE(run.ended());
  EXPECT_EQ(run.killed_by(), c.ending.signal) << run.wait_status();

  const std::vector<EchoLines>& model = session()[c.step].model;
  const bool unchanged = model.empty();  // the new set as it was opened
  const std::string copy = b.bbs + "/KILL.rescue";
  std::vector<std::string> expected_files = {"KEST.CTL", "config.bbs"};
  if (!unchanged || c.ending.keeps_unchanged) {
    ASSERT_NO_FATAL_FAILURE(expect_whole_set(copy, set_file_bytes(model)));
    expected_files.push_back("KILL.rescue");
    if (c.ending.names_it) {
      EXPECT_NE(flat_screen(run).find("veltran: the open set was kept as " + copy),
                std::string::npos)
          << run.screen_text();
    }
  }
  // No temporary file is left beside it, nor any copy elsewhere; but for
  // SIGKILL, which no handler sees: the version before, swapped out to be
  // written into next, which the next run clears once it is a minute old.
  std::vector<std::string> found = folder_entries(b.bbs);
  if (c.ending.signal == SIGKILL) found = without_spare(found);
  std::sort(expected_files.begin(), expected_files.end());
  EXPECT_EQ(found, expected_files);
  EXPECT_EQ(folder_entries(b.home), std::vector<std::string>{});
  EXPECT_EQ(folder_entries(b.temporary), std::vector<std::string>{});
  if (c.ending.signal != SIGKILL) {
    EXPECT_TRUE(same_modes(run.modes(), run.initial_modes())) << describe_modes(run.modes());
  }
}

INSTANTIATE_TEST_SUITE_P(Session, EndedAtAStep, testing::ValuesIn(kill_cases()),
                         [](const testing::TestParamInfo<KillCase>& test) {
                           return std::string(test.param.ending.name) + "After" +
                                  session()[test.param.step].name;
                         });

// Killed at any moment of a session typed ahead in one go: the copy is
// always one of the sets the session passed through, whole, never a set
// half written.
std::string session_keys() {
  return std::string("N") + "kill\r" +                      // opened
         "A" + "12\r" + "Y" + " - one\r" + "Y" +            // first line confirmed
         "Y" + "N" + "two\r" + "Y" +                        // second line
         "N" +                                              // echo added
         "A" + "7\r" +                                      // begun, no line
         "Y" + " - seven\r" + "Y" + "N" +                   // second echo added
         "E" + "B" + "R" + "9\r" + "Y" +                    // renumbered
         "Z" + "Y" +                                        // zapped
         "A" + "D" + "A" + "Y" +                            // line deleted
         "Q" + "E" + "A" + "N" + line_edited + "\r" + "Y";  // line edited
}

class KilledWhileKeysArrive : public testing::TestWithParam<int> {};

TEST_P(KilledWhileKeysArrive, TheCopyIsAlwaysOneWholeSetOfTheSession) {
  const int delay_ms = GetParam();
  Board b;
  TerminalRun run(b.options());
  wait(run, "(Q)uit VELTRAN", 17);
  run.type(session_keys());
  if (delay_ms >= 0) {
    ::usleep(static_cast<useconds_t>(delay_ms) * 1000);
  } else {  // to the end of the script: the last step's screen
    wait(run, "(E)dit an origin line");
  }
  run.signal(SIGKILL);
  run.wait_for_exit();
  const std::string copy = b.bbs + "/KILL.rescue";
  if (!file_exists(copy)) {
    EXPECT_GE(delay_ms, 0) << "the session ran to its end without a copy";
    return;
  }
  const std::string bytes = read_file(copy);
  const Step* found = nullptr;
  for (const Step& step : session()) {
    if (!found && bytes == set_file_bytes(step.model)) found = &step;
  }
  ASSERT_NE(found, nullptr) << "a copy no step of the session had:\n" << bytes;
  RecordProperty("copy_after", found->name);  // where the kill came, for the record
  if (delay_ms < 0) {
    EXPECT_EQ(bytes, set_file_bytes(session().back().model));
  }
  EchoTable table = blank_table();
  EXPECT_NO_THROW(load_origin_set_bytes(bytes, NumberMode::editor, table));
}

// -1: killed only once every key has been acted on.
INSTANTIATE_TEST_SUITE_P(Session, KilledWhileKeysArrive,
                         testing::Values(-1, 0, 1, 2, 3, 4, 5, 6, 8, 10, 12, 14, 17, 20, 25, 30),
                         [](const testing::TestParamInfo<int>& test) {
                           return test.param < 0 ? std::string("AtTheEnd")
                                                 : "After" + std::to_string(test.param) + "ms";
                         });

// A save removes the copy once the set is on disk, a drop too; the last
// words name no copy.
TEST(FollowedCopy, ASaveOrADropRemovesIt) {
  for (const char* answer : {"Y", "D"}) {
    Board b;
    TerminalRun run(b.options());
    ASSERT_NO_FATAL_FAILURE(drive_through(run, 3));
    ASSERT_TRUE(file_exists(b.bbs + "/KILL.rescue"));
    ASSERT_NO_FATAL_FAILURE(leave_echo_menu(run, answer));
    EXPECT_FALSE(file_exists(b.bbs + "/KILL.rescue")) << answer;
    EXPECT_EQ(file_exists(b.bbs + "/KILL"), std::string(answer) == "Y");
    EXPECT_EQ(flat_screen(run).find("veltran:"), std::string::npos) << run.screen_text();
  }
}

// A copy a crash left is told at the next start, at its end.
TEST(FollowedCopy, ACopyLeftBehindIsToldAtTheNextStart) {
  Board b;
  {
    TerminalRun run(b.options());
    ASSERT_NO_FATAL_FAILURE(drive_through(run, 1));
    run.signal(SIGKILL);
    run.wait_for_exit();
  }
  struct stat st {};
  ASSERT_EQ(::stat((b.bbs + "/KILL.rescue").c_str(), &st), 0);
  char when[32];
  struct tm local {};
  localtime_r(&st.st_mtime, &local);
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
  TerminalRun run(b.options());
  ASSERT_NO_FATAL_FAILURE(quit_from_main_menu(run));
  EXPECT_NE(
      flat_screen(run).find(std::string("veltran: rescue copies here: KILL.rescue (") + when + ")"),
      std::string::npos)
      << run.screen_text();
}

// ---------------------------------------------------------------------------
// Where the current folder takes no file, and on a full disk

/// A folder made read-only for the test's life: a read-only bind mount for
/// root (whom no permission stops), else its write bits taken away.
struct ReadOnlyFolder {
  std::string path;
  bool mounted = false, done = false;
  explicit ReadOnlyFolder(std::string at) : path(std::move(at)) {
    if (::geteuid() == 0) {
      mounted = ::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0;
      done = mounted && ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                                nullptr) == 0;
    } else {
      done = ::chmod(path.c_str(), 0555) == 0;
    }
  }
  ~ReadOnlyFolder() {
    if (mounted) ::umount2(path.c_str(), MNT_DETACH);
    if (::geteuid() != 0) ::chmod(path.c_str(), 0755);
  }
};

TEST(FollowedCopy, AReadOnlyFolderSendsItHome) {
  Board b;
  ReadOnlyFolder read_only(b.bbs);
  if (!read_only.done) GTEST_SKIP() << "cannot make the folder read-only";
  TerminalRun run(b.options());
  ASSERT_NO_FATAL_FAILURE(drive_through(run, 2));
  ASSERT_NO_FATAL_FAILURE(
      expect_whole_set(b.home + "/KILL.rescue", set_file_bytes(session()[2].model)));
  run.signal(SIGKILL);
  run.wait_for_exit();
  EXPECT_EQ(without_spare(folder_entries(b.home)), std::vector<std::string>{"KILL.rescue"});
  EXPECT_EQ(folder_entries(b.bbs), (std::vector<std::string>{"KEST.CTL", "config.bbs"}));
}

// ---------------------------------------------------------------------------
// The copy's folder takes no more: the next version goes to the next place

/// How the copy's folder came to take no more file.
enum class Loss { full_disk, removed_folder };

struct LossCase {
  const char* name;
  Loss loss;
  Ending ending;
  friend void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }
};

class FolderLost : public testing::TestWithParam<LossCase> {};

// Every confirmed line is on disk in the copy the user is told of: the
// screen's last line names the new place when the copy moves there, every
// ending that speaks names it, and no copy that is not there is named.
TEST_P(FolderLost, TheNextVersionGoesHomeAndEveryEndingNamesIt) {
  const LossCase& c = GetParam();
  Board b;
  SmallFileSystem board(b.dir.path + "/board");
  std::string folder = b.bbs;
  if (c.loss == Loss::full_disk) {
    if (!board.mounted) GTEST_SKIP() << "no small file system to fill (needs root)";
    folder = board.path;
    make_bbs(folder, bbs_name, ".\\config.bbs");
  }
  TerminalRunOptions o = b.options();
  o.directory = folder;
  TerminalRun run(o);
  ASSERT_NO_FATAL_FAILURE(drive_through(run, 1));
  ASSERT_NO_FATAL_FAILURE(
      expect_whole_set(folder + "/KILL.rescue", set_file_bytes(session()[1].model)));
  if (c.loss == Loss::full_disk) {
    board.fill();
  } else {
    ASSERT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
  }
  ASSERT_NO_FATAL_FAILURE(session()[2].drive(run));
  ASSERT_NO_FATAL_FAILURE(session()[3].drive(run));
  const std::string copy = b.home + "/KILL.rescue";
  ASSERT_NO_FATAL_FAILURE(expect_whole_set(copy, set_file_bytes(session()[3].model)));
  EXPECT_TRUE(run.wait_for_text("Rescue copy now " + copy + " (", 24)) << run.screen_text();

  if (c.ending.signal == SIGINT) {
    run.press("Ctrl+C");
  } else {
    run.signal(c.ending.signal);
  }
  run.wait_for_exit();
  ASSERT_TRUE(run.ended());
  EXPECT_EQ(run.killed_by(), c.ending.signal) << run.wait_status();
  ASSERT_NO_FATAL_FAILURE(expect_whole_set(copy, set_file_bytes(session()[3].model)));
  std::vector<std::string> home = folder_entries(b.home);
  if (c.ending.signal == SIGKILL) home = without_spare(home);
  EXPECT_EQ(home, std::vector<std::string>{"KILL.rescue"});
  // The copy it left is gone, its spare too: one copy, the one named.
  if (c.loss == Loss::full_disk) {
    EXPECT_EQ(folder_entries(folder),
              (std::vector<std::string>{"KEST.CTL", "config.bbs", "filler"}));
  }
  const std::string screen = flat_screen(run);
  if (c.ending.names_it) {
    EXPECT_NE(screen.find("veltran: the open set was kept as " + copy), std::string::npos)
        << screen;
    EXPECT_EQ(screen.find(folder + "/KILL.rescue"), std::string::npos) << screen;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, FolderLost,
    testing::Values(LossCase{"FullDiskThenSigkill", Loss::full_disk, endings[0]},
                    LossCase{"FullDiskThenSigterm", Loss::full_disk, endings[1]},
                    LossCase{"FullDiskThenCtrlC", Loss::full_disk, endings[3]},
                    LossCase{"RemovedFolderThenSigkill", Loss::removed_folder, endings[0]},
                    LossCase{"RemovedFolderThenSighup", Loss::removed_folder, endings[2]},
                    LossCase{"RemovedFolderThenCtrlC", Loss::removed_folder, endings[3]}),
    [](const testing::TestParamInfo<LossCase>& test) { return std::string(test.param.name); });

// A removed folder with no change after it: the copy is written again
// elsewhere before the next key is read, so Ctrl-C names a copy on disk.
TEST(FollowedCopy, ARemovedCopyIsWrittenAgainBeforeTheNextKey) {
  Board b;
  TerminalRun run(b.options());
  ASSERT_NO_FATAL_FAILURE(drive_through(run, 2));
  ASSERT_EQ(std::system(("rm -rf '" + b.bbs + "'").c_str()), 0);
  run.press("X");  // a key the question ignores
  const std::string copy = b.home + "/KILL.rescue";
  ASSERT_TRUE(run.wait_until([&] { return file_exists(copy); })) << run.screen_text();
  ASSERT_NO_FATAL_FAILURE(expect_whole_set(copy, set_file_bytes(session()[2].model)));
  run.press("Ctrl+C");
  run.wait_for_exit();
  EXPECT_EQ(run.killed_by(), SIGINT);
  const std::string screen = flat_screen(run);
  EXPECT_NE(screen.find("veltran: the open set was kept as " + copy), std::string::npos) << screen;
}

// No place takes the new version (the current folder and, in a mount
// namespace of the editor's own, /tmp and with it $HOME and $TMPDIR on one
// full file system, which stands outside /tmp so that the board is still
// found at its path): the session goes on, the earlier copy stays whole,
// the screen's last line says so, and Ctrl-C, which no rescue step runs
// for, says the last changes could not be kept, as SIGTERM does.
TEST(FollowedCopy, WhenNoPlaceTakesItEveryEndingSaysTheLastChangesWereNotKept) {
  if (::access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "unshare is not installed";
  for (const Ending& ending : {endings[3], endings[1]}) {
    SCOPED_TRACE(ending.name);
    Board b;
    SmallFileSystem board("/var/tmp/kest-no-place-" + std::to_string(::getpid()));
    if (!board.mounted) GTEST_SKIP() << "no small file system to fill (needs root)";
    const std::string folder = board.path + "/bbs", tmp = board.path + "/tmp";
    for (const std::string& f : {folder, tmp}) ::mkdir(f.c_str(), 0755);
    make_bbs(folder, bbs_name, ".\\config.bbs");
    TerminalRunOptions o = b.options();
    o.directory = folder;
    o.program = "/usr/bin/unshare";
    o.arguments = {"-m",      "--propagation",
                   "private", "sh",
                   "-c",      "mount --bind '" + tmp + "' /tmp && exec '" + VELTRAN_PROGRAM + "'"};
    o.environment = {{"HOME", "/tmp"}, {"TMPDIR", "/tmp"}};
    TerminalRun run(o);
    ASSERT_NO_FATAL_FAILURE(drive_through(run, 1));
    const std::string copy = folder + "/KILL.rescue";
    ASSERT_NO_FATAL_FAILURE(expect_whole_set(copy, set_file_bytes(session()[1].model)));
    board.fill();
    ASSERT_NO_FATAL_FAILURE(session()[2].drive(run));
    ASSERT_NO_FATAL_FAILURE(session()[3].drive(run));
    // The row holds as much of it as 80 columns take.
    const std::string told =
        ("Rescue copy not kept: " + copy + ": No space left on device; /tmp/").substr(0, 80);
    EXPECT_TRUE(run.wait_until([&] { return run.row_text(24).rfind(told, 0) == 0; }))
        << run.screen_text();
    if (ending.signal == SIGINT) {
      run.press("Ctrl+C");
    } else {
      run.signal(ending.signal);
    }
    ASSERT_TRUE(run.wait_for_exit());
    EXPECT_EQ(run.killed_by(), ending.signal);
    ASSERT_NO_FATAL_FAILURE(expect_whole_set(copy, set_file_bytes(session()[1].model)));
    const std::string screen = flat_screen(run);
    EXPECT_NE(screen.find("veltran: the open set's last changes could not be kept (" + copy +
                          ": No space left on device; /tmp/KILL.rescue: "),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("the set before them was kept as " + copy), std::string::npos) << screen;
    EXPECT_EQ(screen.find("veltran: the open set was kept as"), std::string::npos) << screen;
    EXPECT_EQ(folder_entries(folder),
              (std::vector<std::string>{"KEST.CTL", "KILL.rescue", "config.bbs"}));
    EXPECT_EQ(folder_entries(tmp), std::vector<std::string>{});
  }
}

// ---------------------------------------------------------------------------
// A second writer between a session's load and its save

const std::string on_disk = set_file_bytes({{3, {"as it was loaded"}}});

/// At the echo menu of SETS.CTL: adds area 12 with one line, confirmed.
void add_echo_12(TerminalRun& run) {
  run.press("A");
  wait(run, "Echo Area Number : ", 3);
  run.type("12");
  run.press("Enter");
  confirm_line(run, false, "from the session");
  wait(run, "Any more to add to this echo? Press (Y) or (N)o.", 8);
  run.press("N");
  wait(run, " Total echos -  2 ", 1);
}

const std::string session_saves =
    set_file_bytes({{3, {"as it was loaded"}}, {12, {"from the session"}}});

TEST(SecondWriter, AnImportBetweenLoadAndSaveIsKept) {
  Board b;
  write_file(b.bbs + "/SETS.CTL", on_disk);
  TerminalRun run(b.options());
  ASSERT_NO_FATAL_FAILURE(open_echo_menu(run, "E", "sets.ctl"));
  ASSERT_NO_FATAL_FAILURE(add_echo_12(run));
  PipeRunResult imported =
      run_piped(VELTRAN_PROGRAM, {"--import", "SETS.CTL"}, b.bbs, "5\tfrom the import\n");
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  const std::string import_wrote = read_file(b.bbs + "/SETS.CTL");
  ASSERT_EQ(import_wrote, set_file_bytes({{5, {"from the import"}}}));
  ASSERT_NO_FATAL_FAILURE(leave_echo_menu(run, "Y"));
  EXPECT_EQ(read_file(b.bbs + "/SETS.CTL"), session_saves);
  // The session's own copy had the plain name; the import's version the next.
  EXPECT_EQ(read_file(b.bbs + "/SETS.CTL.rescue-2"), import_wrote);
  EXPECT_FALSE(file_exists(b.bbs + "/SETS.CTL.rescue"));
  EXPECT_NE(flat_screen(run).find("veltran: SETS.CTL had been changed on disk by another "
                                  "writer; that version was kept as " +
                                  b.bbs + "/SETS.CTL.rescue-2"),
            std::string::npos)
      << run.screen_text();
}

TEST(SecondWriter, ASecondSessionSavingFirstIsKept) {
  Board b;
  write_file(b.bbs + "/SETS.CTL", on_disk);
  TerminalRun first(b.options());
  ASSERT_NO_FATAL_FAILURE(open_echo_menu(first, "E", "sets.ctl"));
  {
    TerminalRun second(b.options());
    ASSERT_NO_FATAL_FAILURE(open_echo_menu(second, "E", "sets.ctl"));
    second.press("A");
    wait(second, "Echo Area Number : ", 3);
    second.type("5");
    second.press("Enter");
    confirm_line(second, false, "from the second session");
    wait(second, "Any more to add to this echo? Press (Y) or (N)o.", 8);
    second.press("N");
    wait(second, " Total echos -  2 ", 1);
    ASSERT_NO_FATAL_FAILURE(leave_echo_menu(second, "Y"));
  }
  const std::string second_saved =
      set_file_bytes({{3, {"as it was loaded"}}, {5, {"from the second session"}}});
  ASSERT_EQ(read_file(b.bbs + "/SETS.CTL"), second_saved);
  ASSERT_NO_FATAL_FAILURE(add_echo_12(first));
  ASSERT_NO_FATAL_FAILURE(leave_echo_menu(first, "Y"));
  EXPECT_EQ(read_file(b.bbs + "/SETS.CTL"), session_saves);
  EXPECT_EQ(read_file(b.bbs + "/SETS.CTL.rescue-2"), second_saved);
  EXPECT_EQ(folder_entries(b.bbs),
            (std::vector<std::string>{"KEST.CTL", "SETS.CTL", "SETS.CTL.rescue-2", "config.bbs"}));
}

// A writer that keeps the size and the modification time (in place, then
// touch -r, as a restore from a backup does) is seen all the same: by the
// change time, which no program can set back.
TEST(SecondWriter, OneThatKeepsSizeAndMtimeIsKept) {
  Board b;
  write_file(b.bbs + "/SETS.CTL", on_disk);
  TerminalRun run(b.options());
  ASSERT_NO_FATAL_FAILURE(open_echo_menu(run, "E", "sets.ctl"));
  ASSERT_NO_FATAL_FAILURE(add_echo_12(run));
  const std::string path = b.bbs + "/SETS.CTL";
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  const std::string restored = set_file_bytes({{3, {"restored from a backup"}}});
  ASSERT_EQ(restored.size(), on_disk.size());
  write_file(path, restored);  // in place: the same inode
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  ASSERT_EQ(after.st_ino, before.st_ino);
  ASSERT_EQ(after.st_size, before.st_size);
  ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  ASSERT_NO_FATAL_FAILURE(leave_echo_menu(run, "Y"));
  EXPECT_EQ(read_file(path), session_saves);
  EXPECT_EQ(read_file(b.bbs + "/SETS.CTL.rescue-2"), restored);
  EXPECT_NE(flat_screen(run).find("veltran: SETS.CTL had been changed on disk by another "
                                  "writer; that version was kept as " +
                                  b.bbs + "/SETS.CTL.rescue-2"),
            std::string::npos)
      << run.screen_text();
}

// A save with no other writer keeps nothing more.
TEST(SecondWriter, NoneMeansNoExtraCopy) {
  Board b;
  write_file(b.bbs + "/SETS.CTL", on_disk);
  TerminalRun run(b.options());
  ASSERT_NO_FATAL_FAILURE(open_echo_menu(run, "E", "sets.ctl"));
  ASSERT_NO_FATAL_FAILURE(add_echo_12(run));
  ASSERT_NO_FATAL_FAILURE(leave_echo_menu(run, "Y"));
  EXPECT_EQ(read_file(b.bbs + "/SETS.CTL"), session_saves);
  EXPECT_EQ(folder_entries(b.bbs),
            (std::vector<std::string>{"KEST.CTL", "SETS.CTL", "config.bbs"}));
}

// ---------------------------------------------------------------------------
// The trace: the copy and its folder flushed before the next key is read

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// The index of the first line from `from` on that matches `pattern`, or
/// the number of lines; `match` gets its groups.
std::size_t find_line(const std::vector<std::string>& lines, std::size_t from,
                      const std::regex& pattern, std::smatch* match = nullptr) {
  std::smatch m;
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (std::regex_search(lines[i], m, pattern)) {
      if (match) *match = m;
      return i;
    }
  }
  return lines.size();
}

/// Where one writing of the copy was found in the trace.
struct Writing {
  std::size_t end;   ///< the line after the folder's flush
  std::string file;  ///< the descriptor the version was written through
};

/// In `lines` from `from` on: the next writing of the copy (a temporary
/// file made in the copy's folder, or the spare held open as `spare` when
/// not empty, written and flushed, then given the copy's name as `naming`
/// matches, then the folder flushed, every step on the folder's handle)
/// came after the key `confirming` was read and before the next key,
/// `next`, was.
Writing expect_copy_flushed_between_keys(const std::vector<std::string>& lines, std::size_t from,
                                         const std::string& naming, const std::string& confirming,
                                         const std::string& next, const std::string& spare = "") {
  std::smatch m;
  std::size_t start = 0;
  std::string file_fd;
  if (spare.empty()) {
    start = find_line(
        lines, from,
        std::regex(R"(^openat\((\d+), "\.KILL\.rescue\.~kest~[A-Za-z0-9]{10}".*= (\d+))"), &m);
    EXPECT_LT(start, lines.size()) << "no temporary file of the copy";
    if (start == lines.size()) return {start, ""};
    file_fd = m[2];
  } else {
    start = find_line(lines, from, std::regex("^pwrite64\\(" + spare + ","));
    EXPECT_LT(start, lines.size()) << "the spare was not written into";
    if (start == lines.size()) return {start, ""};
    file_fd = spare;
  }
  std::size_t flush_file =
      find_line(lines, start, std::regex("^f(data)?sync\\(" + file_fd + "\\)\\s+= 0"));
  std::size_t named = find_line(lines, start, std::regex(naming), &m);
  EXPECT_LT(named, lines.size()) << "the version was not given the copy's name";
  if (named == lines.size()) return {named, ""};
  // The folder's descriptor: the first group of `naming` that matched.
  std::string folder_fd;
  for (std::size_t g = 1; g < m.size() && folder_fd.empty(); ++g) folder_fd = m[g];
  std::size_t flush_folder =
      find_line(lines, named, std::regex("^fsync\\(" + folder_fd + "\\)\\s+= 0"));
  EXPECT_LT(flush_file, named);
  EXPECT_LT(flush_folder, lines.size());

  const std::regex key_read(R"(^read\(0, ")");
  std::size_t last_key = lines.size();
  for (std::size_t i = from; i < start; ++i)
    if (std::regex_search(lines[i], key_read)) last_key = i;
  EXPECT_LT(last_key, lines.size());
  if (last_key < lines.size()) {
    EXPECT_EQ(lines[last_key].rfind("read(0, \"" + confirming + "\"", 0), 0u) << lines[last_key];
  }
  std::size_t next_key = find_line(lines, start, key_read);
  EXPECT_LT(next_key, lines.size());
  EXPECT_GT(next_key, flush_folder);
  if (next_key < lines.size()) {
    EXPECT_EQ(lines[next_key].rfind("read(0, \"" + next + "\"", 0), 0u) << lines[next_key];
  }
  return {flush_folder + 1, file_fd};
}

TEST(FollowedCopy, TheTraceShowsFileAndFolderFlushedBeforeTheNextKey) {
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  Board b;
  const std::string log = b.dir.path + "/trace";
  TerminalRunOptions o = b.options();
  o.program = "/usr/bin/strace";
  const std::string calls = "trace=read,openat,pwrite64,fsync,fdatasync,linkat,renameat,renameat2";
  o.arguments = {"-qq", "-o", log, "-e", calls, VELTRAN_PROGRAM};
  // A sanitizer build's leak check cannot run under a tracer; the rest can.
  const char* asan = std::getenv("ASAN_OPTIONS");
  o.environment.push_back({"ASAN_OPTIONS", std::string(asan != nullptr && *asan ? asan : "") +
                                               (asan != nullptr && *asan ? ":" : "") +
                                               "detect_leaks=0"});
  TerminalRun run(o);
  ASSERT_NO_FATAL_FAILURE(drive_through(run, 5));
  ASSERT_NO_FATAL_FAILURE(leave_echo_menu(run, "D"));
  const std::vector<std::string> lines = lines_of(log);
  if (lines.size() < 10) GTEST_SKIP() << "strace could not trace here";
  // The first line's copy is a new file, linked under the name no file had;
  // the second's takes its place, swapped with it; the third is written
  // into the old version so swapped out, which the editor held open (a
  // plain rename and a new file where the file system cannot swap).  Every
  // name is looked up in the folder opened at the first, never by a path.
  const std::string temporary = R"("\.KILL\.rescue\.~kest~[A-Za-z0-9]{10}")";
  const std::string replaced = "^(?:renameat2\\((\\d+), " + temporary +
                               R"(, \d+, "KILL\.rescue", RENAME_EXCHANGE\)|renameat\((\d+), )" +
                               temporary + R"(, \d+, "KILL\.rescue"\))\s+= 0)";
  Writing first = expect_copy_flushed_between_keys(
      lines, 0, "^linkat\\((\\d+), " + temporary + R"(, \d+, "KILL\.rescue", 0\)\s+= 0)", "Y", "Y");
  Writing second = expect_copy_flushed_between_keys(lines, first.end, replaced, "Y", "N");
  const bool swapped = find_line(lines, first.end, std::regex("^renameat2\\(.*= 0")) < lines.size();
  expect_copy_flushed_between_keys(lines, second.end, replaced, "Y", "N",
                                   swapped ? first.file : "");
}

}  // namespace
