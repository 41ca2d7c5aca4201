// The real veltran's --export and --import, without a terminal, as a sysop
// uses them from a shell: the round trip through a pipe, a set changed in
// its text and then opened in the editor, a set built from quotes, and a
// refusal that leaves the set whole.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/pipe_run.h"
#include "tests/support/files/temp_folder.h"

namespace {

/// Every byte a set can hold, 1 to 255 but LF, CR and Ctrl-Z, in lines of
/// 60.
std::vector<std::string> every_storable_byte() {
  std::string bytes;
  for (int b = 1; b < 256; ++b) {
    if (b != '\n' && b != '\r' && b != 0x1A) bytes += static_cast<char>(b);
  }
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < bytes.size(); i += 60) lines.push_back(bytes.substr(i, 60));
  return lines;
}

TEST(ExportImport, ThroughAPipeTheSetStaysByteForByte) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  const std::string set = set_file_bytes({{12, every_storable_byte()},
                                          {3, {"  (leading blanks)", ""}},
                                          {3, {"the same area again"}},
                                          {12, {"and area 12 once more"}}});
  write_file(bbs.path + "/X.SET", set);
  PipeRunResult r =
      run_shell("\"$VELTRAN\" --export x.set | \"$VELTRAN\" --import y.set", bbs.path);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(bbs.path + "/Y.SET"), set);

  // The text names the set and, from config.bbs, the areas.
  PipeRunResult text = run_piped(VELTRAN_PROGRAM, {"--export", "X.SET"}, bbs.path);
  EXPECT_EQ(text.exit_code, 0);
  EXPECT_TRUE(text.out.starts_with("# origin set X.SET\n# area 12: Pascal Coding\n12\t☺☻♥♦"))
      << text.out;
  EXPECT_NE(text.out.find("\n# area 3: Sysop Corner\n3\t  (leading blanks)\n3\t\n"
                          "# area 3: Sysop Corner\n3\n3\tthe same area again\n"),
            std::string::npos)
      << text.out;
}

// Export a set, edit the text as a sysop would (here with sed), import it,
// open it in the editor and see the change.
TEST(ExportImport, AnEditedTextOpensInTheEditor) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  write_file(bbs.path + "/SETS.CTL",
             set_file_bytes({{12, {"The Byte Barn - old line", "The Byte Barn - kept"}}}));
  PipeRunResult r = run_shell(
      "\"$VELTRAN\" --export SETS.CTL > sets.txt && "
      "sed -i 's/old line/new line, café ░/' sets.txt && "
      "printf '12\\tThe Byte Barn - added\\n' >> sets.txt && "
      "\"$VELTRAN\" --import SETS.CTL < sets.txt",
      bbs.path);
  ASSERT_EQ(r.exit_code, 0) << r.err;

  TerminalRun run(veltran_in(bbs.path));
  ASSERT_NO_FATAL_FAILURE(open_echo_menu(run, "E", "SETS.CTL"));
  expect_row(run, 1, " Total echos -  1 ");
  run.press("E");
  expect_row(run, 3, "(A) - Pascal Coding   ");
  run.press("A");
  ASSERT_TRUE(run.wait_for_text("(Q)uit back to last menu", 14));
  run.press("V");
  expect_row(run, 3, "(A) - The Byte Barn - new line, café ░");
  expect_row(run, 4, "(B) - The Byte Barn - kept");
  expect_row(run, 5, "(C) - The Byte Barn - added");
  ASSERT_NO_FATAL_FAILURE(back_to_echo_menu(run));
  ASSERT_NO_FATAL_FAILURE(leave_echo_menu(run, "D"));
}

// sed 's/^/12\t/' quotes.txt | veltran --import QUOTES.SET
TEST(ExportImport, ASetFromAFileOfQuotes) {
  ScopedTempDir bbs;
  write_file(bbs.path + "/quotes.txt",
             "A bug in the hand is better than one as yet undetected.\n"
             "\n"
             "Café ░ open all night\n");
  PipeRunResult r =
      run_shell("sed 's/^/12\\t/' quotes.txt | \"$VELTRAN\" --import QUOTES.SET", bbs.path);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(bbs.path + "/QUOTES.SET"),
            set_file_bytes({{12,
                             {"A bug in the hand is better than one as yet undetected.", "",
                              "Caf\x82 \xb0 open all night"}}}));
  // And tolva picks from it.
  ASSERT_EQ(run_piped(TOLVA_PROGRAM, {"--seed=1", "QUOTES.SET"}, bbs.path).exit_code, 0);
  EXPECT_EQ(read_file(bbs.path + "/echoorig.ctl").size(), 66u);
}

TEST(ExportImport, ARefusalNamesItsLineAndLeavesTheSetWhole) {
  ScopedTempDir bbs;
  const std::string set = set_file_bytes({{12, {"old"}}});
  write_file(bbs.path + "/SETS.CTL", set);
  PipeRunResult r = run_piped(VELTRAN_PROGRAM, {"--import", "SETS.CTL"}, bbs.path,
                              "# fine\n12\tfine\n12\t" + std::string(61, 'x') + "\n");
  EXPECT_EQ(r.exit_code, 65);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "-:3: 61 characters, more than the 60 an origin line holds\n");
  EXPECT_EQ(read_file(bbs.path + "/SETS.CTL"), set);
  // Only the set's file is there: nothing was begun and left behind.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(bbs.path)) {
    EXPECT_EQ(entry.path().filename(), "SETS.CTL");
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST(ExportImport, NeedsNoTerminalNorKestCtl) {
  ScopedTempDir bbs;
  write_file(bbs.path + "/SETS.CTL", set_file_bytes({{1, {"one"}}}));
  PipeRunResult r = run_piped(VELTRAN_PROGRAM, {"--export=sets.ctl"}, bbs.path);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "# origin set SETS.CTL\n1\tone\n");
  // The editor itself still wants a terminal.
  EXPECT_EQ(run_piped(VELTRAN_PROGRAM, {}, bbs.path).exit_code, 69);
}

// The batch commands stand apart from the screens: no terminal type, known
// or not, changes what they do, and the area names come from a config.bbs
// that is there without one being made where it is not.
TEST(ExportImport, NoTerminalTypeMattersAndConfigBbsIsOnlyRead) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  write_file(bbs.path + "/SETS.CTL", set_file_bytes({{12, {"twelve"}}, {3, {"three"}}}));
  const std::string config = read_file(bbs.path + "/config.bbs");
  const std::string named =
      "# origin set SETS.CTL\n# area 12: Pascal Coding\n12\ttwelve\n"
      "# area 3: Sysop Corner\n3\tthree\n";
  for (const char* term : {"env -u TERM", "TERM=no-such-terminal", "TERM=dumb"}) {
    SCOPED_TRACE(term);
    PipeRunResult r = run_shell(std::string(term) + " \"$VELTRAN\" --export sets.ctl", bbs.path);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, named);
    EXPECT_EQ(r.err, "");
    r = run_shell(std::string(term) + " \"$VELTRAN\" --import COPY.SET", bbs.path, r.out);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(bbs.path + "/COPY.SET"), read_file(bbs.path + "/SETS.CTL"));
  }
  EXPECT_EQ(read_file(bbs.path + "/config.bbs"), config);

  std::filesystem::remove(bbs.path + "/config.bbs");
  PipeRunResult r = run_piped(VELTRAN_PROGRAM, {"--export", "SETS.CTL"}, bbs.path);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "# origin set SETS.CTL\n12\ttwelve\n3\tthree\n");
  EXPECT_FALSE(std::filesystem::exists(bbs.path + "/config.bbs"));
}

TEST(ExportImport, UsageAndNames) {
  ScopedTempDir bbs;
  write_file(bbs.path + "/KEST.CTL", "New\r\nNew\r\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err_start;
  };
  const Case cases[] = {
      {{"--frobnicate"}, 64, "veltran: unknown option --frobnicate\n\nUsage: veltran"},
      {{"--export"}, 64, "veltran: --export needs the name of a set\nTry veltran --help.\n"},
      {{"--import", "kest.ctl"}, 64, "veltran: KEST.CTL is the settings file, not an origin set\n"},
      {{"--export", "KEST.CTL"}, 64, "veltran: KEST.CTL is the settings file, not an origin set\n"},
      {{"--export", "NONE.SET"}, 66, "veltran: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    PipeRunResult r = run_piped(VELTRAN_PROGRAM, c.arguments, bbs.path, "1\tx\n");
    EXPECT_EQ(r.exit_code, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with(c.err_start)) << r.err;
    EXPECT_EQ(read_file(bbs.path + "/KEST.CTL"), "New\r\nNew\r\n");
  }
}

}  // namespace
