// The real veltran's --export and --import, without a terminal, as a sysop
// uses them from a shell: the round trip through a pipe, a set changed in
// its text and then opened in the editor, a set built from quotes, and the
// refusals and failed reads that leave the set whole.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/pipe_run.h"
#include "tests/support/files/bbs_files.h"
#include "tests/support/files/temp_folder.h"

namespace {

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
  EXPECT_TRUE(text.out.starts_with("# origin set X.SET\n# area 12: Pascal Coding\n12\t␀☺☻♥♦"))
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

/// The folder's entries, to see that nothing was begun and left behind.
std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A standard input that cannot be read never saves an empty set over a full
// one: closed, a folder, or a read that fails after some text.
TEST(ExportImport, AnInputThatCannotBeReadLeavesTheSetWhole) {
  ScopedTempDir bbs;
  const std::string set = set_file_bytes({{12, {"keep me"}}});
  write_file(bbs.path + "/K.SET", set);
  struct Case {
    const char* shell;
    const char* err;
  };
  const Case cases[] = {
      {"\"$VELTRAN\" --import K.SET <&-", "veltran: standard input: Bad file descriptor\n"},
      {"\"$VELTRAN\" --import K.SET --allow-empty <&-",
       "veltran: standard input: Bad file descriptor\n"},
      {"\"$VELTRAN\" --import K.SET < /", "veltran: standard input: Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shell);
    PipeRunResult r = run_shell(c.shell, bbs.path);
    EXPECT_EQ(r.exit_code, 74);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(read_file(bbs.path + "/K.SET"), set);
  }

  // A socket whose other end went with bytes unread: the whole text comes,
  // then the read fails.
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ASSERT_EQ(::write(pair[0], "x", 1), 1);
  const std::string text = "12\tnew line\n";
  ASSERT_EQ(::write(pair[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(pair[1]);
  PipeRunResult r = run_shell("\"$VELTRAN\" --import K.SET <&" + std::to_string(pair[0]), bbs.path);
  ::close(pair[0]);
  EXPECT_EQ(r.exit_code, 74);
  EXPECT_EQ(r.err, "veltran: standard input: Connection reset by peer\n");
  EXPECT_EQ(read_file(bbs.path + "/K.SET"), set);
  EXPECT_EQ(entries(bbs.path), std::vector<std::string>{"K.SET"});
}

// set-as-text.md's example with a typo in the file name pipes in nothing: the
// set is kept.  --allow-empty empties it on purpose.
TEST(ExportImport, TextWithoutAnEchoIsRefusedUnlessAllowed) {
  ScopedTempDir bbs;
  const std::string set = set_file_bytes({{12, {"a quote"}}});
  write_file(bbs.path + "/QUOTES.SET", set);
  PipeRunResult r =
      run_shell("sed 's/^/12\\t/' missing.txt | \"$VELTRAN\" --import QUOTES.SET", bbs.path);
  EXPECT_EQ(r.exit_code, 65);
  EXPECT_NE(r.err.find("-:0: no echo in the text"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(bbs.path + "/QUOTES.SET"), set);

  r = run_piped(VELTRAN_PROGRAM, {"--import", "QUOTES.SET"}, bbs.path, "# only a comment\n");
  EXPECT_EQ(r.exit_code, 65);
  EXPECT_EQ(r.err, "-:0: no echo in the text (--allow-empty saves it as an empty set)\n");
  EXPECT_EQ(read_file(bbs.path + "/QUOTES.SET"), set);

  r = run_piped(VELTRAN_PROGRAM, {"--import", "QUOTES.SET", "--allow-empty"}, bbs.path, "");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(bbs.path + "/QUOTES.SET"), set_file_bytes({}));
  // And the empty set's round trip asks for it too.
  r = run_shell("\"$VELTRAN\" --export QUOTES.SET | \"$VELTRAN\" --import COPY.SET --allow-empty",
                bbs.path);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(bbs.path + "/COPY.SET"), set_file_bytes({}));

  r = run_piped(VELTRAN_PROGRAM, {"--export", "QUOTES.SET", "--allow-empty"}, bbs.path);
  EXPECT_EQ(r.exit_code, 64);
  EXPECT_TRUE(r.err.starts_with("veltran: --allow-empty goes with --import only\n")) << r.err;
}

// Input without end ends the import: /dev/zero, one line that never ends,
// endless comments.  (The runs have a generous guard, so that a hang fails
// the test instead of stopping the suite.)
TEST(ExportImport, EndlessInputIsRefused) {
  ScopedTempDir bbs;
  const std::string set = set_file_bytes({{12, {"keep me"}}});
  write_file(bbs.path + "/K.SET", set);
  struct Case {
    const char* shell;
    const char* err;
  };
  const Case cases[] = {
      {"timeout 60 \"$VELTRAN\" --import K.SET < /dev/zero",
       "-:1: the control character U+0000 inside the line\n"},
      {"(printf '12\\t'; yes x | tr -d '\\n') | timeout 60 \"$VELTRAN\" --import K.SET",
       "-:1: over 256 bytes, more than a line with an origin line of 60 characters holds\n"},
      {"yes '# a comment' | timeout 60 \"$VELTRAN\" --import K.SET",  // 12 bytes a line
       "-:87382: the text goes on past 1 MiB, more than any set's text\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shell);
    PipeRunResult r = run_shell(c.shell, bbs.path);
    EXPECT_EQ(r.exit_code, 65);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(read_file(bbs.path + "/K.SET"), set);
  }
  // A line too long is refused while its writer still holds the input
  // open: the import waits for no end of it.
  PipeRunResult r = run_shell(
      "mkfifo slow; (printf '12\\tfine\\n12\\t%0300d' 0; exec sleep 60) > slow 2>/dev/null &"
      " \"$VELTRAN\" --import K.SET < slow; status=$?; kill $! 2>/dev/null; rm slow; exit $status",
      bbs.path);
  EXPECT_EQ(r.exit_code, 65);
  EXPECT_EQ(r.err,
            "-:2: over 256 bytes, more than a line with an origin line of 60 characters holds\n");
  EXPECT_EQ(read_file(bbs.path + "/K.SET"), set);
  EXPECT_EQ(entries(bbs.path), std::vector<std::string>{"K.SET"});
}

// Every bad line is told, in input order, each as the sysop typed it.
TEST(ExportImport, EveryBadLineIsToldAsTyped) {
  ScopedTempDir bbs;
  const std::string set = set_file_bytes({{12, {"keep me"}}});
  write_file(bbs.path + "/K.SET", set);
  const std::string text =
      "12\tfine\n"
      "é\tan accent for a number\n"
      "12\ta TAB\tinside\n"
      "12\ta lone CR\rinside\n"
      "12\tfine\n"
      "   \n"  // a line of blanks and
      "\t\n"   // a line of a lone TAB are both empty lines
      "12\t" +
      std::string(61, 'x') + "\n" + std::string(45, 'n') +
      "\tx\n"
      "12\tthe end → here\n";
  PipeRunResult r = run_piped(VELTRAN_PROGRAM, {"--import", "K.SET"}, bbs.path, text);
  EXPECT_EQ(r.exit_code, 65);
  EXPECT_EQ(
      r.err,
      "-:2: \"é\" is not an area number\n"
      "-:3: a TAB inside the origin line\n"
      "-:4: a CR inside the line\n"
      "-:8: 61 characters, more than the 60 an origin line holds\n"
      "-:9: \"" +
          std::string(40, 'n') +
          "\"... is not an area number\n"
          "-:10: \"→\" (U+2192) would be stored as Ctrl-Z, which an origin set cannot hold\n");
  EXPECT_EQ(read_file(bbs.path + "/K.SET"), set);

  std::string many;
  for (int i = 1; i <= 30; ++i) many += "12 no tab\n";
  r = run_piped(VELTRAN_PROGRAM, {"--import", "K.SET"}, bbs.path, many);
  EXPECT_EQ(r.exit_code, 65);
  EXPECT_TRUE(r.err.starts_with("-:1: no TAB directly after the area number 12\n-:2: ")) << r.err;
  EXPECT_TRUE(r.err.ends_with("-:20: no TAB directly after the area number 12\n-: and 10 more\n"))
      << r.err;

  // Blank and TAB-only lines taken, around good lines.
  r = run_piped(VELTRAN_PROGRAM, {"--import", "K.SET"}, bbs.path, "12\ta\n \n\t\n  \t\r\n12\tb\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(bbs.path + "/K.SET"), set_file_bytes({{12, {"a", "b"}}}));
}

// A folder, a pipe or a device as the set is an unusable name to both
// commands, as to tolva and the editor: 64, and the import reads nothing.
TEST(ExportImport, AFolderPipeOrDeviceAsTheSetIs64) {
  ScopedTempDir bbs;
  std::filesystem::create_directory(bbs.path + "/FOLDER");
  PipeRunResult made = run_shell("mkfifo PIPE && ln -s /dev/null DEVICE", bbs.path);
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::vector<std::string> before = entries(bbs.path);
  for (const char* name : {"FOLDER", "PIPE", "DEVICE", "/dev/null"}) {
    SCOPED_TRACE(name);
    PipeRunResult r = run_piped(VELTRAN_PROGRAM, {"--import", name}, bbs.path, "1\tx\n");
    EXPECT_EQ(r.exit_code, 64);
    EXPECT_TRUE(r.err.starts_with("veltran: ")) << r.err;
    // Nothing read: the same with an input that would never end.
    r = run_shell(std::string("timeout 60 \"$VELTRAN\" --import ") + name + " < /dev/zero",
                  bbs.path);
    EXPECT_EQ(r.exit_code, 64);
    r = run_piped(VELTRAN_PROGRAM, {"--export", name}, bbs.path);
    EXPECT_EQ(r.exit_code, 64);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(entries(bbs.path), before);
  EXPECT_TRUE(std::filesystem::is_empty(bbs.path + "/FOLDER"));
}

/// True when `text` holds a control character other than LF (C0, DEL, or a
/// C1 control) or bytes that are no UTF-8, any of which a terminal may take
/// for the start of an escape sequence.
bool holds_raw_control(std::string_view text) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
      if ((lead < 0x20 && lead != '\n') || lead == 0x7F) return true;
      ++i;
      continue;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || i + length > text.size()) return true;
    for (std::size_t k = 1; k < length; ++k)
      if ((byte(i + k) & 0xC0) != 0x80) return true;
    if (lead == 0xC2 && byte(i + 1) < 0xA0) return true;  // U+0080-U+009F
    i += length;
  }
  return false;
}

// A name with control characters reaches standard error only as glyphs:
// no C0 or C1 control (U+009B is CSI) nor a byte that is no UTF-8.
TEST(ExportImport, NamesShowOnlyAsGlyphs) {
  ScopedTempDir bbs;
  const std::vector<std::vector<std::string>> runs = {
      {"--import", "\u009B2J\u009D.SET"},
      {"--export", "\u009B2J\u009D.SET"},
      {"--export", "\x1b[2J.SET"},
      {"--export",
       "\x9b"
       "2J.SET"},
      {"--import", "A.SET", "\u009B2J"},
      {"--import", "NO\\\x1b[2J\\A.SET"},
  };
  for (const std::vector<std::string>& arguments : runs) {
    SCOPED_TRACE(arguments[1]);
    PipeRunResult r = run_piped(VELTRAN_PROGRAM, arguments, bbs.path, "1\tx\n");
    EXPECT_NE(r.exit_code, 0);
    EXPECT_TRUE(r.err.starts_with("veltran: ")) << r.err;
    EXPECT_FALSE(holds_raw_control(r.err)) << r.err;
  }
  PipeRunResult r = run_piped(VELTRAN_PROGRAM, {"--import", "\u009B2J.SET"}, bbs.path);
  EXPECT_EQ(r.err, "veltran: \"¢2J.SET\" holds a character the PC's character set lacks\n");
}

}  // namespace
