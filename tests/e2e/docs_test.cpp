// The manual pages and the programs' own --help and --version tell the same
// story: the options the pages name work, the version is the same, and the
// picker's exit statuses are the ones the page lists.

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <regex>
#include <set>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/pipe_run.h"
#include "tests/support/files/temp_folder.h"

namespace {

std::string man_page(const std::string& name) {
  return read_file(std::string(KEST_BINARY_DIR) + "/man/" + name + ".1");
}

/// The output and exit status of a program run with `arguments`.
std::pair<std::string, int> run_with(const std::string& program,
                                     std::vector<std::string> arguments) {
  TerminalRunOptions o;
  o.program = program;
  o.arguments = std::move(arguments);
  TerminalRun run(o);
  run.wait_for_exit();
  return {run.output(), run.exit_code()};
}

/// The numbers given as ".B n" in the page's EXIT STATUS section.
std::set<int> documented_statuses(const std::string& page) {
  std::size_t from = page.find(".SH EXIT STATUS");
  std::size_t to = page.find(".SH", from + 1);
  std::string section = page.substr(from, to - from);
  std::set<int> statuses;
  std::regex bold_number(R"(\n\.B ([0-9]+)\n)");
  for (std::sregex_iterator i(section.begin(), section.end(), bold_number), end; i != end; ++i)
    statuses.insert(std::stoi((*i)[1]));
  return statuses;
}

struct Program {
  const char* name;
  const char* path;
  friend void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }
};

class ManPage : public testing::TestWithParam<Program> {};

TEST_P(ManPage, OptionsItNamesWorkAndTheVersionAgrees) {
  const Program p = GetParam();
  const std::string page = man_page(p.name);
  std::string title = p.name;
  for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_NE(page.find(".TH " + title + " 1 "), std::string::npos);
  EXPECT_NE(page.find("\"KEST " KEST_VERSION "\""), std::string::npos);
  for (const char* section : {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH OPTIONS",
                              ".SH FILES", ".SH ENVIRONMENT", ".SH EXIT STATUS", ".SH EXAMPLES"})
    EXPECT_NE(page.find(section), std::string::npos) << section;

  for (const char* help : {"--help", "-h", "/?"}) {
    auto [out, status] = run_with(p.path, {help});
    EXPECT_EQ(status, 0) << help;
    EXPECT_NE(out.find("Usage: " + std::string(p.name)), std::string::npos) << help << ": " << out;
  }
  auto [version, status] = run_with(p.path, {"--version"});
  EXPECT_EQ(status, 0);
  EXPECT_NE(version.find(KEST_VERSION), std::string::npos) << version;
}

INSTANTIATE_TEST_SUITE_P(Programs, ManPage,
                         testing::Values(Program{"tolva", TOLVA_PROGRAM},
                                         Program{"veltran", VELTRAN_PROGRAM}),
                         [](const testing::TestParamInfo<Program>& test) {
                           return std::string(test.param.name);
                         });

TEST(ManPages, PickerStatusesAreThoseOfItsHelp) {
  auto [help, status] = run_with(TOLVA_PROGRAM, {"--help"});
  ASSERT_EQ(status, 0);
  std::set<int> in_help;
  std::regex status_line(R"(\n *([0-9]+)  )");
  for (std::sregex_iterator i(help.begin(), help.end(), status_line), end; i != end; ++i)
    in_help.insert(std::stoi((*i)[1]));
  EXPECT_FALSE(in_help.empty()) << help;
  EXPECT_EQ(documented_statuses(man_page("tolva")), in_help);
}

TEST(ManPages, EditorStatusesIncludeEveryErrorExitSeen) {
  // The statuses the error exits end with (see endings_test.cpp) and the
  // one for a missing terminal.
  std::set<int> page = documented_statuses(man_page("veltran"));
  for (int s : {0, 64, 65, 66, 69, 73, 74}) EXPECT_TRUE(page.count(s)) << s;
}

// The batch modes take one set name: another argument is refused, as the
// page says, and nothing is read or written.
TEST(ManPages, ExtraArgumentsOfTheBatchModesAreRefusedAsThePageSays) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  const std::string set = set_file_bytes({{12, {"kept"}}});
  write_file(bbs.path + "/SETS.CTL", set);
  for (const char* mode : {"--export", "--import"}) {
    SCOPED_TRACE(mode);
    PipeRunResult r =
        run_piped(VELTRAN_PROGRAM, {mode, "SETS.CTL", "extra"}, bbs.path, "12\tnew\n");
    EXPECT_EQ(r.exit_code, 64);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("veltran: one set name, not also extra"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(bbs.path + "/SETS.CTL"), set);
  }
  const std::string page = man_page("veltran");
  EXPECT_EQ(page.find("Any other argument of the editor is ignored"), std::string::npos);
  EXPECT_NE(page.find("another argument (as in\n.BR \"veltran \\-\\-export SETS.CTL extra\" )\n"
                      "ends with status 64"),
            std::string::npos);
}

}  // namespace
