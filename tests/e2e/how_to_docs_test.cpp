// The README and the how-tos of docs/ stay tied to the programs and their
// manual pages: every option they give tolva or veltran is one its --help
// names, every exit status they list is one tolva ends with, every link
// leads to a file, and every how-to is found from the README and from a
// manual page.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "tests/e2e/pipe_run.h"
#include "tests/support/files/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string source_dir = KEST_SOURCE_DIR;

/// README.md and every page of docs/, as paths relative to the source.
std::vector<std::string> doc_files() {
  std::vector<std::string> files = {"README.md"};
  for (const fs::directory_entry& e : fs::directory_iterator(source_dir + "/docs"))
    if (e.path().extension() == ".md") files.push_back("docs/" + e.path().filename().string());
  std::sort(files.begin() + 1, files.end());
  return files;
}

/// The long options (--name) of a text.
std::set<std::string> long_options(const std::string& text) {
  std::set<std::string> options;
  std::regex option(R"(--[a-z][a-z-]*[a-z])");
  for (std::sregex_iterator i(text.begin(), text.end(), option), end; i != end; ++i)
    options.insert(i->str());
  return options;
}

std::set<std::string> help_options(const char* program) {
  PipeRunResult help = run_piped(program, {"--help"}, "");
  EXPECT_EQ(help.exit_code, 0) << program;
  return long_options(help.out);
}

/// A file's lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
    lines.push_back(text.substr(from, at - from));
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

TEST(HowToDocs, OptionsGivenToTheProgramsAreTheirs) {
  const std::map<std::string, std::set<std::string>> known = {
      {"tolva", help_options(TOLVA_PROGRAM)}, {"veltran", help_options(VELTRAN_PROGRAM)}};
  // A program's name as a command word, then its arguments up to the end
  // of the command: a pipe, a list operator, a closing quote or bracket.
  std::regex command(R"((^|[\s`'"(/])(tolva|veltran)((\s+[^\s|&;`)\]#]+)*))");
  std::size_t commands = 0;
  for (const std::string& file : doc_files()) {
    const std::vector<std::string> lines = lines_of(read_file(source_dir + "/" + file));
    for (std::size_t n = 0; n < lines.size(); ++n) {
      const std::string& line = lines[n];
      for (std::sregex_iterator i(line.begin(), line.end(), command), end; i != end; ++i) {
        const std::string program = (*i)[2];
        for (const std::string& option : long_options((*i)[3])) {
          ++commands;
          EXPECT_TRUE(known.at(program).count(option))
              << file << ":" << n + 1 << ": " << program << " has no option " << option << ": "
              << line;
        }
      }
    }
  }
  // The pages do give the programs options (the pattern finds them).
  EXPECT_GT(commands, 0u);
}

TEST(HowToDocs, StatusTablesListStatusesTolvaEndsWith) {
  PipeRunResult help = run_piped(TOLVA_PROGRAM, {"--help"}, "");
  std::set<int> in_help;
  std::regex status_line(R"(\n *([0-9]+)  )");
  for (std::sregex_iterator i(help.out.begin(), help.out.end(), status_line), end; i != end; ++i)
    in_help.insert(std::stoi((*i)[1]));
  ASSERT_FALSE(in_help.empty()) << help.out;
  // systemd's names for tolva's statuses, as scheduling.md shows them.
  const std::string page = read_file(source_dir + "/docs/scheduling.md");
  std::regex row(R"(\n\| ([0-9]+) \| `([0-9]+)/[A-Z]+` \|)");
  std::set<int> listed;
  for (std::sregex_iterator i(page.begin(), page.end(), row), end; i != end; ++i) {
    EXPECT_EQ((*i)[1], (*i)[2]);
    listed.insert(std::stoi((*i)[1]));
  }
  std::set<int> failures(in_help.upper_bound(1), in_help.end());
  EXPECT_EQ(listed, failures) << "the failure statuses of tolva --help, each with systemd's name";
}

TEST(HowToDocs, LinksLeadToFiles) {
  std::regex link(R"(\]\(([^)#:]+)(#[^)]*)?\))");
  for (const std::string& file : doc_files()) {
    const std::string text = read_file(source_dir + "/" + file);
    const fs::path folder = fs::path(source_dir + "/" + file).parent_path();
    for (std::sregex_iterator i(text.begin(), text.end(), link), end; i != end; ++i)
      EXPECT_TRUE(fs::exists(folder / (*i)[1].str())) << file << " links to " << (*i)[1];
  }
}

TEST(HowToDocs, EveryHowToIsFoundFromTheReadmeAndAManualPage) {
  const std::string readme = read_file(source_dir + "/README.md");
  const std::string pages = read_file(std::string(KEST_BINARY_DIR) + "/man/tolva.1") +
                            read_file(std::string(KEST_BINARY_DIR) + "/man/veltran.1");
  for (const std::string& file : doc_files()) {
    if (file == "README.md") continue;
    EXPECT_NE(readme.find("](" + file + ")"), std::string::npos) << "the README links no " << file;
    const std::string name = file.substr(5);
    EXPECT_NE(pages.find("\n.I " + name + "\n"), std::string::npos)
        << "no manual page's SEE ALSO names " << name;
  }
  // And each how-to a page names is there.
  std::regex named(R"(\n\.I ([a-z-]+\.md)\n)");
  for (std::sregex_iterator i(pages.begin(), pages.end(), named), end; i != end; ++i)
    EXPECT_TRUE(fs::exists(source_dir + "/docs/" + (*i)[1].str())) << (*i)[1];
}

}  // namespace
