/*
 * Checks how command lines become EditorOptions, without starting the editor. One table runs
 * through the accepted and refused forms and compares the error text, the mode and the set name.
 * The flags that the table has no column for, such as help and allow_empty, are checked on their
 * own.
 */
#include "editor/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Puts the program name in front, since options are taken from argv[1] on. No null pointer follows
// the last argument, so the count alone marks the end.
EditorOptions options_of(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "veltran");
  return take_editor_options(static_cast<int>(arguments.size()), arguments.data());
}

TEST(EditorOptions, EveryForm) {
  using enum EditorMode;
  // The mode and name are given for refused lines as well, which fixes what is left in them beside
  // an error: "--export A --export B" keeps A, the first value.
  struct Case {
    std::vector<const char*> argv;  // without the program name
    EditorMode mode;
    std::string set_name;
    std::string error;  // empty: usable
  };
  const Case cases[] = {
      // veltran alone, and with words it ignores as the DOS program did.
      {{}, screens, "", ""},
      {{"SETS.CTL"}, screens, "", ""},
      {{"--", "-x"}, screens, "", ""},
      {{"--export", "SETS.CTL"}, export_set, "SETS.CTL", ""},
      {{"--export=sets.ctl"}, export_set, "sets.ctl", ""},
      {{"--import", "QUOTES.SET"}, import_set, "QUOTES.SET", ""},
      {{"--import=Q.SET"}, import_set, "Q.SET", ""},
      {{"--import", "--"}, import_set, "--", ""},  // the value is taken as it stands
      {{"--export="}, export_set, "", ""},         // the export refuses the empty name
      {{"--export"}, export_set, "", "--export needs the name of a set"},
      {{"--import"}, import_set, "", "--import needs the name of a set"},
      {{"--export", "A", "B"}, export_set, "A", "one set name, not also B"},
      {{"A", "--export", "B"}, export_set, "B", "one set name, not also A"},
      {{"--export", "A", "--import", "B"},
       import_set,
       "B",
       "--export and --import take one set, once"},
      {{"--export", "A", "--", "B"}, export_set, "A", "one set name, not also B"},
      {{"-x"}, screens, "", "unknown option -x"},
      {{"--export-all"}, screens, "", "unknown option --export-all"},
      {{"--version=2"}, screens, "", "--version takes no value"},
      {{"--help=yes"}, screens, "", "--help takes no value"},
      // Each option once.
      {{"--export", "A", "--export", "B"}, export_set, "A", "--export is given twice"},
      {{"--import=A", "--import=A"}, import_set, "A", "--import is given twice"},
      {{"--help", "--help"}, screens, "", "--help is given twice"},
      {{"-h", "--help"}, screens, "", "--help repeats -h"},
      {{"--version", "--version"}, screens, "", "--version is given twice"},
      {{"--\x1b[2J"}, screens, "", "unknown option --←[2J"},
      {{"--import", "Q.SET", "--allow-empty"}, import_set, "Q.SET", ""},
      {{"--allow-empty", "--import=Q.SET"}, import_set, "Q.SET", ""},
      {{"--allow-empty"}, screens, "", "--allow-empty goes with --import only"},
      {{"--export", "A", "--allow-empty"},
       export_set,
       "A",
       "--allow-empty goes with --import only"},
      {{"--import", "A", "--allow-empty=yes"}, import_set, "A", "--allow-empty takes no value"},
      {{"--import", "A", "--allow-empty", "--allow-empty"},
       import_set,
       "A",
       "--allow-empty is given twice"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Brackets show where each argument starts and ends, so "[--export] [A]" and "[--export=A]"
    // cannot be confused in a failure message.
    for (const char* a : c.argv) shown += std::string("[") + a + "]";
    SCOPED_TRACE(shown);
    EditorOptions o = options_of(c.argv);
    EXPECT_EQ(o.error, c.error);
    EXPECT_EQ(o.mode, c.mode);
    EXPECT_EQ(o.set_name, c.set_name);
  }
  // The table would not notice a lost flag, since it compares only the error, mode and name.
  EXPECT_TRUE(options_of({"--import", "Q.SET", "--allow-empty"}).allow_empty);
  EXPECT_FALSE(options_of({"--import", "Q.SET"}).allow_empty);
}

TEST(EditorOptions, HelpVersionAndUnknownOptions) {
  // The first element spells out its type because the loop cannot deduce one from bare braces. The
  // last line shows that --help is still noted after an export has been chosen.
  for (std::vector<const char*> help :
       {std::vector<const char*>{"--help"}, {"-h"}, {"/?"}, {"--export", "X", "--help"}})
    EXPECT_TRUE(options_of(help).help);
  // Beside another word "/?" is an ordinary argument, which the screens ignore.
  EXPECT_FALSE(options_of({"/?", "x"}).help);  // /? only alone
  EXPECT_TRUE(options_of({"--version"}).version);
  EXPECT_TRUE(options_of({"--frobnicate"}).unknown_option);
  // A missing value is an error too, but of an option the editor knows, so the flag stays false.
  EXPECT_FALSE(options_of({"--export"}).unknown_option);
}

}  // namespace
