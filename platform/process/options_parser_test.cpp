#include "platform/process/options_parser.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

enum Id { help, version, flag, named, count };

std::string refuse_count(std::string_view value) {
  return value == "1" || value == "2" ? "" : "--count takes 1 or 2";
}

constexpr OptionEntry entries[] = {
    {"--help", help},
    {"-h", help},
    {"/?", help, {}, true},
    {"--version", version},
    {"--flag", flag},
    {"--name", named, "a name"},
    {"--count", count, "a count", false, refuse_count},
};

constexpr OptionConflict conflicts[] = {{flag, count, "--flag and --count do not go together"}};

/// What a parse gave, as one line a table can hold: "id=value" per option,
/// "[argument]" per argument, then "!error" (with "?" for an unknown option).
std::string parse(std::vector<const char*> arguments, bool first_argument_ends) {
  arguments.insert(arguments.begin(), "prog");
  ParsedArguments p = parse_options(static_cast<int>(arguments.size()), arguments.data(),
                                    {entries, first_argument_ends, conflicts});
  std::string shown;
  for (const TakenOption& o : p.options)
    shown += std::to_string(o.id) + "=" + std::string(o.value) + " ";
  for (std::string_view a : p.arguments) shown += "[" + std::string(a) + "]";
  if (!p.error.empty()) shown += (p.unknown_option ? "?" : "!") + p.error;
  return shown;
}

struct Case {
  std::vector<const char*> argv;  // without the program name
  std::string options_anywhere;   // options may follow arguments
  std::string first_ends;         // the first argument ends the options
};

// help = 0, version = 1, flag = 2, named = 3, count = 4.
const Case cases[] = {
    {{}, "", ""},
    {{"--flag"}, "2= ", "2= "},
    {{"--name=x"}, "3=x ", "3=x "},
    {{"--name", "x"}, "3=x ", "3=x "},
    {{"--name="}, "3= ", "3= "},           // an empty value is a value
    {{"--name", "--"}, "3=-- ", "3=-- "},  // the next argument as it stands
    {{"--name=a=b"}, "3=a=b ", "3=a=b "},  // the first "=" parts name and value
    {{"--name"}, "3= !--name needs a name", "3= !--name needs a name"},
    {{"--flag=1"}, "!--flag takes no value", "!--flag takes no value"},
    {{"--help="}, "!--help takes no value", "!--help takes no value"},
    {{"-h=1"}, "!-h takes no value", "!-h takes no value"},
    // Known names only, matched whole.
    {{"--fla"}, "?unknown option --fla", "?unknown option --fla"},
    {{"--flags"}, "?unknown option --flags", "?unknown option --flags"},
    {{"-hh"}, "?unknown option -hh", "?unknown option -hh"},
    {{"-"}, "?unknown option -", "?unknown option -"},
    {{"--=x"}, "?unknown option --=x", "?unknown option --=x"},
    {{"--x\x1b[2J"}, "?unknown option --x←[2J", "?unknown option --x←[2J"},
    // Each option once, in either spelling.
    {{"--flag", "--flag"}, "2= !--flag is given twice", "2= !--flag is given twice"},
    {{"--name=a", "--name", "b"}, "3=a !--name is given twice", "3=a !--name is given twice"},
    {{"-h", "--help"}, "0= !--help repeats -h", "0= !--help repeats -h"},
    {{"--version", "--version"}, "1= !--version is given twice", "1= !--version is given twice"},
    {{"--help", "--version"}, "0= 1= ", "0= 1= "},
    // A value the table refuses, and options that do not go together, are
    // faults in their place among the others.
    {{"--count=2"}, "4=2 ", "4=2 "},
    {{"--count", "3"}, "4=3 !--count takes 1 or 2", "4=3 !--count takes 1 or 2"},
    {{"--count"}, "4= !--count needs a count", "4= !--count needs a count"},
    {{"--count=3", "--x"}, "4=3 !--count takes 1 or 2", "4=3 !--count takes 1 or 2"},
    {{"--x", "--count=3"}, "4=3 ?unknown option --x", "4=3 ?unknown option --x"},
    {{"--flag", "--count=1"},
     "2= 4=1 !--flag and --count do not go together",
     "2= 4=1 !--flag and --count do not go together"},
    {{"--count=1", "--flag"},
     "4=1 2= !--flag and --count do not go together",
     "4=1 2= !--flag and --count do not go together"},
    {{"--count=1", "--count=1"}, "4=1 !--count is given twice", "4=1 !--count is given twice"},
    // The first fault is the one told; the parse goes on.
    {{"--x", "--flag=1"}, "?unknown option --x", "?unknown option --x"},
    {{"--flag=1", "--x"}, "!--flag takes no value", "!--flag takes no value"},
    {{"--x", "--flag"}, "2= ?unknown option --x", "2= ?unknown option --x"},
    // -- ends the options; an argument ends them where the rules say so.
    {{"--", "--flag"}, "[--flag]", "[--flag]"},
    {{"--flag", "--", "-x", "--"}, "2= [-x][--]", "2= [-x][--]"},
    {{"A", "--flag"}, "2= [A]", "[A][--flag]"},
    {{"/A", "--name", "x", "B"}, "3=x [/A][B]", "[/A][--name][x][B]"},
    {{"A", "--", "--flag"}, "[A][--flag]", "[A][--][--flag]"},
    {{"A", "--x"}, "[A]?unknown option --x", "[A][--x]"},
    // /? only as the one argument.
    {{"/?"}, "0= ", "0= "},
    {{"/?", "x"}, "[/?][x]", "[/?][x]"},
    {{"--flag", "/?"}, "2= [/?]", "2= [/?]"},
    {{"--/?"}, "?unknown option --/?", "?unknown option --/?"},
};

TEST(OptionsParser, SharedRulesInBothModes) {
  for (const Case& c : cases) {
    std::string shown;
    for (const char* a : c.argv) shown += std::string("[") + a + "]";
    SCOPED_TRACE(shown);
    EXPECT_EQ(parse(c.argv, false), c.options_anywhere);
    EXPECT_EQ(parse(c.argv, true), c.first_ends);
  }
}

TEST(OptionsParser, FirstArgumentTellsWhereTheCommandTailBegins) {
  struct Where {
    std::vector<const char*> argv;
    int first;
  };
  const Where wheres[] = {
      {{"prog"}, 1},
      {{"prog", "--flag"}, 2},
      {{"prog", "--flag", "A", "B"}, 2},
      {{"prog", "--name", "x", "/A"}, 3},
      {{"prog", "--", "--flag"}, 2},
      {{"prog", "--flag", "--"}, 3},
  };
  for (const Where& w : wheres) {
    SCOPED_TRACE(w.argv.back());
    ParsedArguments p =
        parse_options(static_cast<int>(w.argv.size()), w.argv.data(), {entries, true});
    EXPECT_EQ(p.first_argument, w.first);
  }
}

TEST(OptionsParser, RefusalGivesTheUsageOnlyForAnUnknownOption) {
  std::ostringstream unknown, bad_value;
  EXPECT_EQ(refuse_options("prog", "unknown option --x", true, "Usage: prog\n", unknown), 64);
  EXPECT_EQ(unknown.str(), "prog: unknown option --x\n\nUsage: prog\n");
  EXPECT_EQ(refuse_options("prog", "--name needs a name", false, "Usage: prog\n", bad_value), 64);
  EXPECT_EQ(bad_value.str(), "prog: --name needs a name\nTry prog --help.\n");
}

TEST(OptionsParser, InformationThatCannotBeWrittenIsAnOutputError) {
  std::ostringstream out, err;
  EXPECT_EQ(show_information("prog", "prog 1.0\n", out, err), 0);
  EXPECT_EQ(out.str(), "prog 1.0\n");
  EXPECT_EQ(err.str(), "");
  std::ostringstream closed;
  closed.setstate(std::ios::badbit);
  EXPECT_EQ(show_information("prog", "prog 1.0\n", closed, err), 74);
  EXPECT_EQ(err.str(), "prog: standard output could not be written\n");
}

}  // namespace
