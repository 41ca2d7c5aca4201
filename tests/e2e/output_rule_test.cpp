// One output rule for every mode of both programs: a standard output that
// takes nothing (/dev/full) ends the mode with 74 and a cause line, tolva's
// real run included, which still writes echoorig.ctl; and a failure line
// follows the screen's text rule, ASCII where the locale speaks no UTF-8.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/pipe_run.h"
#include "tests/support/files/temp_folder.h"

namespace {

const std::string set = set_file_bytes({{12, {"The Byte Barn"}}});

TEST(OutputRule, AStandardOutputThatTakesNothingEndsEveryModeWith74) {
  struct Case {
    const char* command;  ///< as a sysop types it, in a folder with SETS.CTL
    const char* program;
    bool writes_echoorig;  ///< the run's own file, written all the same
  };
  const Case cases[] = {
      {"\"$TOLVA\" SETS.CTL", "tolva", true},
      {"\"$TOLVA\" /A SETS.CTL", "tolva", true},
      {"\"$TOLVA\" --dry-run SETS.CTL", "tolva", false},
      {"\"$TOLVA\" --help", "tolva", false},
      {"\"$TOLVA\" --version", "tolva", false},
      {"\"$VELTRAN\" --export SETS.CTL", "veltran", false},
      {"\"$VELTRAN\" --help", "veltran", false},
      {"\"$VELTRAN\" --version", "veltran", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ScopedTempDir bbs;
    make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
    write_file(bbs.path + "/SETS.CTL", set);
    PipeRunResult r = run_shell(std::string(c.command) + " >/dev/full", bbs.path);
    EXPECT_EQ(r.exit_code, 74);
    // The cause is the write's own, however long before the end it failed.
    EXPECT_NE(r.err.find(std::string(c.program) +
                         ": standard output could not be written: No space left on device"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(file_exists(bbs.path + "/echoorig.ctl"), c.writes_echoorig);
    if (c.writes_echoorig) {
      EXPECT_NE(read_file(bbs.path + "/echoorig.ctl").find(" 12 The Byte Barn "),
                std::string::npos);
    }
  }
  // With nothing for standard output (--quiet), nothing fails.
  ScopedTempDir bbs;
  write_file(bbs.path + "/SETS.CTL", set);
  PipeRunResult quiet = run_shell("\"$TOLVA\" -q SETS.CTL >/dev/full", bbs.path);
  EXPECT_EQ(quiet.exit_code, 0) << quiet.err;
}

TEST(OutputRule, AFailureLineIsAsciiWhereTheLocaleSpeaksNoUtf8) {
  struct Case {
    const char* program;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {TOLVA_PROGRAM, {"-q", "CAF\xc3\xa9.CTL"}},
      {TOLVA_PROGRAM, {"--dry-run", "CAF\xc3\xa9.CTL"}},
      {VELTRAN_PROGRAM, {"--export", "CAF\xc3\xa9.CTL"}},
  };
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    PipeRunResult ascii = run_piped(c.program, c.arguments, bbs.path, "", {{"LC_ALL", "C"}});
    EXPECT_EQ(ascii.exit_code, 66);
    EXPECT_NE(ascii.err.find("CAFe.CTL"), std::string::npos) << ascii.err;
    EXPECT_TRUE(std::all_of(ascii.err.begin(), ascii.err.end(), [](char b) {
      return static_cast<unsigned char>(b) < 0x80;
    })) << ascii.err;
    PipeRunResult utf8 = run_piped(c.program, c.arguments, bbs.path, "", {{"LC_ALL", "C.UTF-8"}});
    EXPECT_NE(utf8.err.find("CAF\xc3\xa9.CTL"), std::string::npos) << utf8.err;
  }
}

}  // namespace
