// Malformed origin set files through the real tolva and the editor's whole
// run: truncated sets, counts beyond the limits, numbers that are no numbers,
// binary garbage, NULs and Ctrl-Z in odd places, CR-only and LF-only files.
// Each either fails with its message and status, leaving echoorig.ctl as it
// was and using nothing of a partly loaded table, or loads as the reading
// rules say: the picker's output and the editor's save of what it loaded
// show exactly what was loaded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process/exit_status.h"
#include "platform/process/failure.h"
#include "tests/faults/fault_support.h"
#include "tests/support/files/bbs_files.h"
#include "tests/support/files/temp_folder.h"

namespace {

using namespace std::string_literals;  // "..."s keeps the NULs in a literal
using faults::RunResult;
using faults::screen_row;

/// An origin line as the editor saves it: 60 characters and CR LF.
std::string saved_line(const std::string& text) { return fixed_text(text, 60) + "\r\n"; }
/// A line of echoorig.ctl for area `area` (already right-justified).
std::string output(const std::string& area, const std::string& text) {
  return area + " " + fixed_text(text, 60) + "\r\n";
}

constexpr char converted[] = "KEST.CTL has not been converted yet!";
constexpr char illegal[] = "That is not a legal file name!";
constexpr int data_status = 65;  // EX_DATAERR, for a short file too

/// What one program makes of a file: a failure (status and, for the editor,
/// the message) or a load (the picker's echoorig.ctl, the editor's save).
struct Outcome {
  int status;        // 0: loads
  std::string text;  // failure: the editor's message; load: the file written
};

struct BadInput {
  const char* name;
  std::string bytes;
  Outcome picker;
  Outcome editor;
};

std::string high_bytes() {
  std::string s;
  for (int b = 0x80; b <= 0xFF; ++b) s += static_cast<char>(b);
  return s;
}

std::string garbage() {
  std::string s = "\x89PNG\r\n\x1a\n";
  unsigned x = 12345;
  for (int i = 0; i < 300; ++i) {
    x = x * 1103515245u + 12345u;
    s += static_cast<char>(x >> 16);
  }
  return s;
}

const std::vector<BadInput>& bad_inputs() {
  static const std::vector<BadInput> cases = {
      // Truncated sets and misplaced ends of data.
      {"empty file", "", {data_status, ""}, {data_status, converted}},
      {"Ctrl-Z first",
       "\x1a  1\r\n  7\r\n  1\r\nline\r\n",
       {data_status, ""},
       {data_status, converted}},
      {"origin line missing",
       "  1\r\n 12\r\n  2\r\nline one\r\n",
       {data_status, ""},
       {data_status, converted}},
      {"cut between entries",
       "  2\r\n 12\r\n  1\r\nx\r\n 13\r\n",
       {data_status, ""},
       {data_status, converted}},
      {"Ctrl-Z before an announced line",
       "  1\r\n 12\r\n  2\r\nline one\r\n\x1aline two\r\n",
       {data_status, ""},
       {data_status, converted}},
      {"Ctrl-Z between the numbers",
       "  1\r\n 12\x1a\r\n  1\r\nline\r\n",
       {data_status, ""},
       {data_status, converted}},
      // Counts beyond the table's limits.
      {"echo count 26", " 26\r\n", {data_status, ""}, {data_status, illegal}},
      {"origin count 36",
       "  1\r\n  5\r\n 36\r\n" + std::string(36 * 6, 'x'),
       {data_status, ""},
       {data_status, illegal}},
      {"negative echo count", " -1\r\n", {data_status, ""}, {data_status, illegal}},
      {"negative origin count", "  1\r\n  5\r\n -1\r\n", {data_status, ""}, {data_status, illegal}},
      {"echo count of twenty digits",
       "99999999999999999999\r\n",
       {data_status, ""},
       {data_status, illegal}},
      // Numbers that are no numbers.
      {"letters for the echo count", "abc\r\n", {data_status, ""}, {data_status, illegal}},
      {"letters after the digits",
       "  1\r\n12A\r\n  1\r\nline\r\n",
       {data_status, ""},
       {data_status, illegal}},
      {"hexadecimal", "0x1\r\n", {data_status, ""}, {data_status, illegal}},
      {"a blank number line",
       "  1\r\n   \r\n  1\r\nline\r\n",
       {data_status, ""},
       {data_status, illegal}},
      {"NUL inside a number",
       "  1\r\n 1\0002\r\n  1\r\nline\r\n"s,
       {data_status, ""},
       {data_status, illegal}},
      {"area number too big for any number",
       "  1\r\n1E400\r\n  1\r\nline\r\n",
       {data_status, ""},
       {data_status, illegal}},
      {"area number beyond 16 bits",
       "  1\r\n40000\r\n  1\r\nline\r\n",
       {0, output("40000", "line")},
       {data_status, illegal}},
      {"echo count with a fraction",
       "1.5\r\n  7\r\n  1\r\nline\r\n",
       {data_status, ""},
       // The editor rounds 1.5 to 2 and then misses the second entry.
       {data_status, converted}},
      {"binary garbage", garbage(), {data_status, ""}, {data_status, illegal}},
      // Files that load, byte by byte as the rules say.
      {"NULs in an origin line",
       "  1\r\n  4\r\n  1\r\n\0a\0b\0\r\n"s,
       {0, output("  4", "ab")},
       {0, "  1\r\n  4\r\n  1\r\n" + saved_line("ab")}},
      {"Ctrl-Z inside the last origin line",
       "  1\r\n  4\r\n  1\r\nab\x1a"
       "cd\r\n",
       {0, output("  4", "ab")},
       {0, "  1\r\n  4\r\n  1\r\n" + saved_line("ab")}},
      {"CR-only line ends",
       "  1\r  7\r  2\rcr one\rcr two\r",
       {0, ""},
       {0, "  1\r\n  7\r\n  2\r\n" + saved_line("cr one") + saved_line("cr two")}},
      {"LF-only line ends",
       "  1\n  7\n  1\nlf line\n",
       {0, output("  7", "lf line")},
       {0, "  1\r\n  7\r\n  1\r\n" + saved_line("lf line")}},
      {"bytes 80h to FFh in an origin line",
       "  1\r\n  3\r\n  1\r\n" + high_bytes() + "\r\n",
       {0, output("  3", high_bytes())},
       {0, "  1\r\n  3\r\n  1\r\n" + saved_line(high_bytes())}},
      {"ESC and C1 bytes in an origin line",
       "  1\r\n  9\r\n  1\r\n\x1b[2J\x9b"
       "31m\a\r\n",
       {0, output("  9",
                  "\x1b[2J\x9b"
                  "31m\a")},
       {0, "  1\r\n  9\r\n  1\r\n" + saved_line("\x1b[2J\x9b"
                                                "31m\a")}},
      {"garbage after the last announced line",
       "  1\r\n  9\r\n  1\r\nline\r\n" + garbage(),
       {0, output("  9", "line")},
       {0, "  1\r\n  9\r\n  1\r\n" + saved_line("line")}},
      {"numbers sharing a line",
       "1,9 , 1\r\nline\r\n",
       {0, output("  9", "line")},
       {0, "  1\r\n  9\r\n  1\r\n" + saved_line("line")}},
      {"last line without a line end",
       "  1\r\n  9\r\n  1\r\nlast",
       {0, output("  9", "last")},
       {0, "  1\r\n  9\r\n  1\r\n" + saved_line("last")}},
      {"a line of 70 characters",
       "  1\r\n  9\r\n  1\r\n" + std::string(60, 'a') + "0123456789",
       {0, output("  9", std::string(60, 'a'))},
       {0, "  1\r\n  9\r\n  1\r\n" + saved_line(std::string(60, 'a'))}},
      {"an entry without lines", "  1\r\n  9\r\n  0\r\n", {0, ""}, {0, "  1\r\n  9\r\n  0\r\n"}},
      {"an empty set and garbage", "  0\r\n" + garbage(), {0, ""}, {0, "  0\r\n"}},
      {"300 leading zeros",
       "  1\r\n" + std::string(300, '0') + "7\r\n  1\r\nline\r\n",
       {0, output("  7", "line")},
       {0, "  1\r\n  7\r\n  1\r\n" + saved_line("line")}},
      {"sign and exponent",
       "+1\r\n1E2\r\n  1\r\nline\r\n",
       {0, output("100", "line")},
       {0, "  1\r\n100\r\n  1\r\n" + saved_line("line")}},
  };
  return cases;
}

const std::string old_echoorig = "  1 the echoorig.ctl of an earlier run\r\n";

TEST(BadInput, TolvaFailsOrLoadsAsTheRulesSay) {
  for (const BadInput& c : bad_inputs()) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    write_file("IN.CTL", c.bytes);
    write_file("echoorig.ctl", old_echoorig);
    RunResult r = faults::run_tolva({"IN.CTL"});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, c.picker.status) << r.output;
    std::string echoorig = read_file("echoorig.ctl");
    if (c.picker.status != 0) {
      EXPECT_EQ(echoorig, old_echoorig);
    } else if (std::string(c.name) == "CR-only line ends") {
      // Two lines to choose from: either, whole.
      EXPECT_TRUE(echoorig == output("  7", "cr one") || echoorig == output("  7", "cr two"))
          << echoorig;
    } else {
      EXPECT_EQ(echoorig, c.picker.text);
    }
    EXPECT_EQ(read_file("IN.CTL"), c.bytes);
  }
}

TEST(BadInput, EditorFailsOrLoadsAsTheRulesSay) {
  for (const BadInput& c : bad_inputs()) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    write_file("KEST.CTL", settings("Sky BBS", "config.bbs"));
    write_file("IN.CTL", c.bytes);
    // Open the set, quit the echo menu and save it under its own name.
    RunResult r = faults::run_editor_keys("EIN.CTL{Enter}QYQ");
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, c.editor.status) << r.output;
    if (c.editor.status != 0) {
      EXPECT_EQ(screen_row(r, 1), c.editor.text) << r.output;
      EXPECT_EQ(screen_row(r, 3), "Aborting program!");
      EXPECT_EQ(read_file("IN.CTL"), c.bytes);  // nothing was saved
    } else {
      EXPECT_EQ(screen_row(r, 1), "Thank you for using KEST");
      EXPECT_EQ(read_file("IN.CTL"), c.editor.text);
    }
  }
}

// KEST.CTL as other programs or a damaged disk may leave it: read by the
// line rule, two lines or a failure, and never written back by reading.
TEST(BadInput, SettingsFileFailsOrLoadsAsTheRulesSay) {
  const std::string full_menu = "(C)hange BBS name", first_run_menu = "(E)nter BBS name";
  struct Case {
    const char* name;
    std::string bytes;
    std::string outcome;  // the failure message, or the menu line on row 9
  };
  const std::vector<Case> cases = {
      {"empty", "", converted},
      {"one line", "Sky BBS\r\n", converted},
      {"Ctrl-Z first", "\x1aSky BBS\r\nconfig.bbs\r\n", converted},
      {"Ctrl-Z after line 1",
       "Sky BBS\r\n\x1a"
       "config.bbs\r\n",
       converted},
      {"binary garbage without a line end", "\x89PNG\x1b[2J\x9b\xff\x01", converted},
      {"CR-only line ends", "Sky BBS\rconfig.bbs\r", full_menu},
      {"LF-only line ends", "Sky BBS\nconfig.bbs\n", full_menu},
      {"second line without a line end", "New\r\nNew", first_run_menu},
      {"NULs left out of New", "N\0e\0w\r\nNew\r\n"s, first_run_menu},
      {"empty lines", "\r\n\r\n", full_menu},
      {"a line of 10000 characters", std::string(10000, 'x') + "\r\nconfig.bbs\r\n", full_menu},
      {"garbage after two lines", "New\r\nNew\r\n" + garbage(), first_run_menu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    write_file("KEST.CTL", c.bytes);
    RunResult r = faults::run_editor_keys("Q");
    EXPECT_EQ(r.signal, 0);
    if (c.outcome == converted) {
      EXPECT_EQ(r.exit_status, 65);
      EXPECT_EQ(screen_row(r, 1), c.outcome) << r.output;
      EXPECT_EQ(screen_row(r, 3), "Aborting program!");
    } else {
      EXPECT_EQ(r.exit_status, 0);
      EXPECT_EQ(screen_row(r, 1), "Thank you for using KEST");
      RunResult menu = faults::run_editor_keys("");  // still in the main menu
      EXPECT_NE(screen_row(menu, 9).find(c.outcome), std::string::npos) << menu.output;
    }
    EXPECT_EQ(read_file("KEST.CTL"), c.bytes);
  }
}

}  // namespace
