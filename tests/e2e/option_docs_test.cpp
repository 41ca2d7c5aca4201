// Every option that a program's --help names is in its manual page, and the
// page names no option the program lacks; and both programs hold to the same
// option rules.

#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <set>

#include "tests/e2e/pipe_run.h"
#include "tests/support/files/temp_folder.h"

namespace {

/// The long options (--name) a text names.
std::set<std::string> long_options(const std::string& text) {
  std::set<std::string> options;
  std::regex option(R"(--[a-z][a-z-]*[a-z])");
  for (std::sregex_iterator i(text.begin(), text.end(), option), end; i != end; ++i)
    options.insert(i->str());
  return options;
}

/// The page as a reader sees it, as far as options go: "\-" is "-".
std::string page_text(const std::string& name) {
  std::string page = read_file(std::string(KEST_BINARY_DIR) + "/man/" + name + ".1");
  return std::regex_replace(page, std::regex(R"(\\-)"), "-");
}

struct Program {
  const char* name;
  const char* path;
  const char* variable;  ///< the shell variable run_shell gives its path in
  std::set<std::string> options;
  const char* value_option;  ///< one that takes a value
  const char* value;         ///< a value it takes
  const char* needs;         ///< what it says when the value is missing
  int status_after_dashes;   ///< `PROG -- --help` in an empty folder: no help, a real run
  friend void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }
};

class OptionDocs : public testing::TestWithParam<Program> {};

TEST_P(OptionDocs, HelpAndManualPageNameTheSameOptions) {
  const Program p = GetParam();
  PipeRunResult help = run_piped(p.path, {"--help"}, "");
  ASSERT_EQ(help.exit_code, 0);
  EXPECT_EQ(long_options(help.out), p.options) << help.out;
  EXPECT_EQ(long_options(page_text(p.name)), p.options);
  // Each one works: an option the program does not know ends with 64.
  for (const std::string& option : p.options) {
    PipeRunResult r = run_piped(p.path, {option}, "");
    EXPECT_EQ(r.err.find("unknown option"), std::string::npos) << option << ": " << r.err;
  }
}

/// `text` with every "PROG" made the program's name.
std::string for_program(std::string text, const Program& p) {
  for (std::size_t at; (at = text.find("PROG")) != std::string::npos;) text.replace(at, 4, p.name);
  return text;
}

TEST_P(OptionDocs, BothProgramsHoldToTheSameOptionRules) {
  const Program p = GetParam();
  const std::string value_option = p.value_option;
  const std::string given = value_option + "=" + p.value;
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out_start;  ///< standard output starts so
    std::string err;        ///< standard error exactly, or its start when it ends in "..."
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: PROG", ""},
      {{"-h"}, 0, "Usage: PROG", ""},
      {{"/?"}, 0, "Usage: PROG", ""},
      {{"--version"}, 0, "PROG ", ""},
      {{"--version", "--help"}, 0, "Usage: PROG", ""},
      // An unknown option shows the whole usage; any other fault a pointer.
      {{"--frobnicate"}, 64, "", "PROG: unknown option --frobnicate\n\nUsage: PROG..."},
      {{"--help=yes"}, 64, "", "PROG: --help takes no value\nTry PROG --help.\n"},
      {{"-h=1"}, 64, "", "PROG: -h takes no value\nTry PROG --help.\n"},
      {{"--version="}, 64, "", "PROG: --version takes no value\nTry PROG --help.\n"},
      {{"--hel"}, 64, "", "PROG: unknown option --hel\n\nUsage: PROG..."},
      {{"--help", "--help"}, 64, "", "PROG: --help is given twice\nTry PROG --help.\n"},
      {{"-h", "--help"}, 64, "", "PROG: --help repeats -h\nTry PROG --help.\n"},
      {{"--version", "--version"}, 64, "", "PROG: --version is given twice\nTry PROG --help.\n"},
      {{value_option},
       64,
       "",
       "PROG: " + value_option + " needs " + p.needs + "\nTry PROG --help.\n"},
      {{given, given}, 64, "", "PROG: " + value_option + " is given twice\nTry PROG --help.\n"},
      {{given, value_option, p.value},
       64,
       "",
       "PROG: " + value_option + " is given twice\nTry PROG --help.\n"},
      // The first fault is the one told.
      {{"--help=1", "--frobnicate"}, 64, "", "PROG: --help takes no value\nTry PROG --help.\n"},
      {{"--frobnicate", "--help=1"}, 64, "", "PROG: unknown option --frobnicate\n\nUsage: PROG..."},
      // -- ends the options: what follows is no option.
      {{"--", "--help"}, p.status_after_dashes, "", "..."},
  };
  ScopedTempDir folder;
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    PipeRunResult r = run_piped(p.path, c.arguments, folder.path);
    EXPECT_EQ(r.exit_code, c.status) << r.err;
    EXPECT_TRUE(r.out.starts_with(for_program(c.out_start, p))) << r.out;
    if (c.out_start.empty()) {
      EXPECT_EQ(r.out.find("Usage:"), std::string::npos) << r.out;
    }
    std::string err = for_program(c.err, p);
    if (err.ends_with("...")) {
      EXPECT_TRUE(r.err.starts_with(err.substr(0, err.size() - 3))) << r.err;
    } else {
      EXPECT_EQ(r.err, err);
    }
  }
}

// --help and --version to an output that takes nothing (a full disk) say so
// and end with 74 rather than 0.
TEST_P(OptionDocs, InformationToAFullDiskIsAnOutputError) {
  const Program p = GetParam();
  ScopedTempDir folder;
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    PipeRunResult r =
        run_shell("\"$" + std::string(p.variable) + "\" " + option + " >/dev/full", folder.path);
    EXPECT_EQ(r.exit_code, 74);
    EXPECT_EQ(r.err, std::string(p.name) +
                         ": standard output could not be written: No space left on device\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, OptionDocs,
    testing::Values(Program{"tolva",
                            TOLVA_PROGRAM,
                            "TOLVA",
                            {"--also", "--aka", "--charset", "--check", "--dry-run", "--each",
                             "--eol", "--for", "--help", "--lines", "--output", "--quiet",
                             "--seed", "--synchronet", "--tags", "--template", "--verbose",
                             "--version"},
                            "--seed",
                            "7",
                            "a value",
                            66},  // the set "--help" is not there
                    Program{"veltran",
                            VELTRAN_PROGRAM,
                            "VELTRAN",
                            {"--allow-empty", "--export", "--help", "--import", "--no-mouse",
                             "--version"},
                            "--export",
                            "SETS.CTL",
                            "the name of a set",
                            69}),  // the screens, and no terminal
    [](const testing::TestParamInfo<Program>& test) { return std::string(test.param.name); });

}  // namespace
