// Every option that a program's --help names is in its manual page, and the
// page names no option the program lacks.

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
  std::set<std::string> options;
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

INSTANTIATE_TEST_SUITE_P(
    Programs, OptionDocs,
    testing::Values(
        Program{"tolva", TOLVA_PROGRAM, {"--check", "--dry-run", "--help", "--seed", "--version"}},
        Program{"veltran", VELTRAN_PROGRAM, {"--export", "--help", "--import", "--version"}}),
    [](const testing::TestParamInfo<Program>& test) { return std::string(test.param.name); });

}  // namespace
