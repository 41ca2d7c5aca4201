/*
 * Pins the origin set format from both sides: hand-written bytes go through the loader into an
 * EchoTable whose fields are checked, and tables built by hand go through origin_set_bytes and are
 * compared with literal bytes. The early groups work in memory, many of them running table-driven
 * cases, some in both number modes because picker and editor differ in what they accept. The file
 * tests then go through DOS names in a ScopedTempDir, which has to be declared first because the
 * files are named without a path. Expected lines are built with line60, so nearly every line check
 * also rests on fixed_text.
 */
#include "shared/origin_set.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <string>

#include "tests/support/files/temp_folder.h"

namespace {

using namespace std::string_literals;

// Gives a line as the table stores it, cut or filled to 60 characters. The FixedText test at the
// end checks fixed_text against plain literals, so a mistake there does not hide behind this
// helper.
std::string line60(std::string_view text) { return fixed_text(text, 60); }

// Turns the outcome of a load into a value: the kind of the Failure, or nullopt when the bytes
// loaded. The table is thrown away, so a case that expects nullopt says nothing about what was
// read. An exception of another type is not caught here and fails the test.
std::optional<FailureKind> failure_of(std::string_view bytes, NumberMode mode) {
  EchoTable table = picker_initial_table();
  try {
    load_origin_set_bytes(bytes, mode, table);
  } catch (const Failure& f) {
    return f.kind;
  }
  return std::nullopt;
}

// ---- Numbers ---------------------------------------------------------------

struct NumberCase {
  const char* name;
  std::string bytes;                  // an echo count line, then one entry with one line
  double area;                        // the picker's area number
  std::optional<double> area_editor;  // the editor's; nullopt: refused as bad_data
};

/// The number as the C++ library's from_chars reads it (which takes no plus
/// sign); nullopt when it is out of range.
std::optional<double> from_chars_value(std::string text) {
  // Takes off one plus sign only, so a text such as "++1" still starts with a plus and comes out
  // as nullopt.
  if (!text.empty() && text[0] == '+') text.erase(0, 1);
  double v = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be used up, since from_chars stops quietly at the first character it
  // cannot take: "1x" would otherwise give 1.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Adding 0.0 turns minus zero into plus zero and leaves other values as they are. The caller
  // compares bits, and the loader is expected to give plus zero for "-0".
  return v + 0.0;
}

// The picker keeps an area number as read, correctly rounded: the same
// double, bit for bit, as from_chars gives, and out of range exactly where
// from_chars finds it so (too large, or below the smallest subnormal).
TEST(OriginSetNumbers, ReadBitForBitAsFromChars) {
  // Many of these sit on an edge of double. 1.7976931348623157e308 is the largest finite value,
  // and the same text ending in 159 rounds past it. 2.4703282292062328e-324 lies just above half
  // the smallest subnormal and rounds up to it, while the one ending in 327 lies just below and
  // would round to zero, so it counts as out of range. 9007199254740993 is 2^53 + 1, halfway
  // between two doubles, and goes to the even one.
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "+0.000",
                                    "1",
                                    "+42",
                                    "-5",
                                    "0.1",
                                    "2.5",
                                    "1e300",
                                    "1e308",
                                    "1.7976931348623157e308",
                                    "1.7976931348623159e308",
                                    "1e309",
                                    "-1e309",
                                    "2.2250738585072014e-308",
                                    "4.9e-324",
                                    "2.4703282292062328e-324",
                                    "2.4703282292062327e-324",
                                    "1e-400",
                                    "123456789012345678901234567890",
                                    "9007199254740993",
                                    "0.30000000000000004441",
                                    "1" + std::string(308, '0'),
                                    "1" + std::string(309, '0'),
                                    "0." + std::string(320, '0') + "1",
                                    "0." + std::string(330, '0') + "1",
                                    "32767.5",
                                    "-32768.5",
                                    "1E5",
                                    "7.",
                                    ".5"};
  // A fixed seed makes the same texts on each run, so a failing one can be repeated. The standard
  // fixes this generator's output, and taking remainders instead of using a distribution keeps the
  // texts the same across libraries.
  std::mt19937_64 random(2024);
  for (int i = 0; i < 3000; ++i) {
    // Random digits, a point somewhere, now and then an exponent.
    std::string t = random() % 4 == 0 ? "-" : "";
    int digits = 1 + static_cast<int>(random() % 40);
    // The point can fall at 0 to `digits`. With three digits, 0 gives ".ddd" and 3 gives no point,
    // because the loop ends before d reaches 3. A point after the last digit is therefore covered
    // only by fixed texts such as "7.".
    int point = static_cast<int>(random() % (digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point) t += '.';
      t += static_cast<char>('0' + random() % 10);
    }
    // The exponent runs from -350 to 349, which together with up to 40 digits reaches past both
    // ends of the double range, so refusals are drawn as well as values.
    if (random() % 3 == 0) t += "e" + std::to_string(static_cast<int>(random() % 700) - 350);
    texts.push_back(t);
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::optional<double> want = from_chars_value(text);
    EchoTable table = picker_initial_table();
    try {
      // The entry announces no origin lines, so the area number is the only part of the file that
      // varies and a refusal can only come from it.
      load_origin_set_bytes("1\r\n" + text + "\r\n0\r\n", NumberMode::picker, table);
      ASSERT_TRUE(want.has_value()) << "read as " << table.slots[1].area_number;
      double got = table.slots[1].area_number;
      // Compares the bytes because == would take minus zero for zero. `want` is known to hold a
      // value here, as the assertion above returns from the test otherwise.
      EXPECT_EQ(std::memcmp(&got, &*want, sizeof got), 0) << got << " " << *want;
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind, FailureKind::bad_data);
      // Reached when the loader refused the text, which is right only if from_chars refused it
      // too. The message reads *want only when the check fails, and then it holds a value.
      EXPECT_FALSE(want.has_value()) << "refused, from_chars gives " << *want;
    }
  }
}

TEST(OriginSetNumbers, RoundHalfEvenAsThePcRounds) {
  struct Case {
    double x, whole;
  };
  // The large values catch an implementation that adds 0.5 and takes the floor: at 2^52 + 1 the
  // sum is itself rounded to 2^52 + 2. From 2^52 upward every double is whole, so the input must
  // come back unchanged. 32767.5 goes up to 32768 and -32768.5 goes to -32768, which is why the
  // editor refuses the first as an area number and accepts the second.
  for (Case c : {Case{0, 0}, Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{-0.5, 0},
                 Case{-1.5, -2}, Case{-2.5, -2}, Case{-0.3, 0}, Case{-0.7, -1},
                 Case{2.4999999999999996, 2}, Case{32767.5, 32768}, Case{-32768.5, -32768},
                 Case{0x1p52 + 1, 0x1p52 + 1}, Case{0x1p52 - 0.5, 0x1p52},
                 Case{0x1p51 + 0.5, 0x1p51}, Case{1e300, 1e300}, Case{-1e300, -1e300}}) {
    EXPECT_EQ(round_half_even(c.x), c.whole) << c.x;
    // As the maths library's rounding to even gives it.
    EXPECT_EQ(round_half_even(c.x), std::nearbyint(c.x)) << c.x;
  }
}

// Each file announces one entry of one origin line "X"; the area number
// line varies, and both modes must find the same line afterwards.
TEST(OriginSetNumbers, ReadByTheNumberRule) {
  // Every case reads as echo count 1, an area number, origin count 1 and the line X, whatever
  // separates them. In "1 7 1" the blanks separate numbers as a comma or line end would. The last
  // two columns differ where a fraction is rounded for the editor, so 7.25 stays 7.25 in the
  // picker and becomes 7, and 2.5 becomes 2.
  const NumberCase cases[] = {
      {"alone", "1\r\n7\r\n1\r\nX\r\n", 7, 7},
      {"two blanks before", "  1\r\n  7\r\n  1\r\nX\r\n", 7, 7},
      {"blanks around", "  1  \r\n  7  \r\n  1  \r\nX\r\n", 7, 7},
      {"comma shares a line", "1\r\n7,1\r\nX\r\n", 7, 7},
      {"blank shares a line", "1 7 1\r\nX\r\n", 7, 7},
      {"blanks and comma", "1\r\n7 , 1\r\nX\r\n", 7, 7},
      {"lone CR", "1\r7\r1\rX\r", 7, 7},
      {"lone LF", "1\n7\n1\nX\n", 7, 7},
      {"CR LF and LF mixed", "1\r\n7\n1\rX", 7, 7},
      {"negative", "1\r\n -5\r\n1\r\nX\r\n", -5, -5},
      {"plus sign", "1\r\n+42\r\n1\r\nX\r\n", 42, 42},
      {"leading zeros", "01\r\n007\r\n01\r\nX\r\n", 7, 7},
      {"fraction", "1\r\n7.25\r\n1\r\nX\r\n", 7.25, 7},
      {"half rounds to even (down)", "1\r\n2.5\r\n1\r\nX\r\n", 2.5, 2},
      {"half rounds to even (up)", "1\r\n3.5\r\n1\r\nX\r\n", 3.5, 4},
      {"negative half", "1\r\n-2.5\r\n1\r\nX\r\n", -2.5, -2},
      {"point only after digits", "1\r\n12.\r\n1\r\nX\r\n", 12, 12},
      {"point first", "1\r\n.6\r\n1\r\nX\r\n", 0.6, 1},
      {"exponent", "1\r\n1.5E2\r\n1\r\nX\r\n", 150, 150},
      {"exponent lower case, signed", "1\r\n25e-1\r\n1\r\nX\r\n", 2.5, 2},
      {"editor's largest", "1\r\n32767.4\r\n1\r\nX\r\n", 32767.4, 32767},
      {"editor's smallest", "1\r\n-32768.5\r\n1\r\nX\r\n", -32768.5, -32768},
      {"minus zero", "1\r\n-0\r\n1\r\nX\r\n", 0, 0},
      {"huge in the picker", "1\r\n1e300\r\n1\r\nX\r\n", 1e300, std::nullopt},
  };
  for (const NumberCase& c : cases) {
    for (NumberMode mode : {NumberMode::picker, NumberMode::editor}) {
      bool editor = mode == NumberMode::editor;
      SCOPED_TRACE(std::string(c.name) + (editor ? " (editor)" : " (picker)"));
      EchoTable table = blank_table();
      // The cases the editor refuses leave the loop here, so area_editor holds a value wherever it
      // is read below. The picker needs no such branch, since it accepts every case in this list.
      if (editor && !c.area_editor) {
        EXPECT_EQ(failure_of(c.bytes, mode), FailureKind::bad_data);
        continue;
      }
      load_origin_set_bytes(c.bytes, mode, table);
      EXPECT_EQ(table.echo_count, 1);
      EXPECT_EQ(table.slots[1].area_number, editor ? *c.area_editor : c.area);
      // The comparison above cannot tell minus zero from zero, so the sign bit is checked too. The
      // second condition lets true negatives such as -5 keep their sign.
      EXPECT_FALSE(std::signbit(table.slots[1].area_number) && table.slots[1].area_number == 0);
      EXPECT_EQ(table.slots[1].origin_count, 1);
      EXPECT_EQ(table.slots[1].origin_lines[1], line60("X"));
    }
  }
}

struct FailureCase {
  const char* name;
  std::string bytes;
  std::optional<FailureKind> picker;  // nullopt: loads
  std::optional<FailureKind> editor;
};

TEST(OriginSetFailures, EveryReadingFailure) {
  constexpr auto end = FailureKind::end_of_data;
  constexpr auto bad = FailureKind::bad_data;
  const std::optional<FailureKind> ok;
  // Running out of data and finding an empty number differ: "" gives end_of_data, while a bare CR
  // LF gives bad_data. Ctrl-Z ends the data, so in "1\x1a" the origin count is still read as 1 and
  // the failure comes at the line after it. The editor rounds counts before checking them: 0.5
  // becomes 0 and loads as an empty set, 1.5 becomes 2 and takes both X and Y, and 35.5 becomes
  // 36, one too many. The Ctrl-Z literal is split because \x1a followed by 0 would be read as one
  // longer escape.
  const FailureCase cases[] = {
      {"empty file", "", end, end},
      {"only blanks", "   ", end, end},
      {"Ctrl-Z first",
       "\x1a"
       "0\r\n",
       end, end},
      {"empty number line", "\r\n", bad, bad},
      {"letters", "x\r\n", bad, bad},
      {"letters after digits", "1x\r\n", bad, bad},
      {"hexadecimal", "0x1\r\n", bad, bad},
      {"tab is not skipped", "\t1\r\n1\r\n1\r\nX\r\n", bad, bad},
      {"sign alone", "-\r\n", bad, bad},
      {"point alone", ".\r\n", bad, bad},
      {"exponent without digits", "1e\r\n", bad, bad},
      {"inf", "inf\r\n", bad, bad},
      {"nan", "nan\r\n", bad, bad},
      {"beyond double", "1\r\n1e400\r\n1\r\nX\r\n", bad, bad},
      {"comma leaves an empty number", "1,\r\n7\r\n1\r\nX\r\n", bad, bad},
      {"echo count 26", "26\r\n", bad, bad},
      {"echo count negative", "-1\r\n", bad, bad},
      {"origin count 36", "1\r\n7\r\n36\r\n", bad, bad},
      {"origin count negative", "1\r\n7\r\n-1\r\n", bad, bad},
      {"echo count with a fraction", "0.5\r\n", bad, ok},
      {"origin count with a fraction", "1\r\n7\r\n1.5\r\nX\r\nY\r\n", bad, ok},
      {"editor: origin count 35.5 rounds to 36", "1\r\n7\r\n35.5\r\n", bad, bad},
      {"editor: area above 16 bits", "1\r\n32767.5\r\n1\r\nX\r\n", ok, bad},
      {"editor: area below 16 bits", "1\r\n-32769\r\n1\r\nX\r\n", ok, bad},
      {"ends before the area number", "1\r\n", end, end},
      {"ends before the origin count", "1\r\n7\r\n", end, end},
      {"ends before the only line", "1\r\n7\r\n1\r\n", end, end},
      {"ends before the last line", "1\r\n7\r\n2\r\nX\r\n", end, end},
      {"ends before the second entry", "2\r\n7\r\n1\r\nX\r\n", end, end},
      {"Ctrl-Z hides the line", "1\r\n7\r\n1\r\n\x1aX\r\n", end, end},
      {"Ctrl-Z after the count's text", "1\r\n7\r\n1\x1a\r\nX\r\n", end, end},
      {"huge number text", "1\r\n" + std::string(1000, '1') + "\r\n1\r\nX\r\n", bad, bad},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failure_of(c.bytes, NumberMode::picker), c.picker);
    EXPECT_EQ(failure_of(c.bytes, NumberMode::editor), c.editor);
  }
}

TEST(OriginSetFailures, TableIsReplacedOnlyWhenTheWholeFileLoaded) {
  EchoTable table = blank_table();
  load_origin_set_bytes("1\r\n12\r\n1\r\nKept\r\n", NumberMode::editor, table);
  // Two entries are announced and only one follows, so the load fails after a complete first entry
  // has been read. Had that entry gone straight into the table, area 5 and "New" would show up
  // below.
  EXPECT_THROW(load_origin_set_bytes("2\r\n5\r\n1\r\nNew\r\n", NumberMode::editor, table), Failure);
  EXPECT_EQ(table.echo_count, 1);
  EXPECT_EQ(table.slots[1].area_number, 12);
  EXPECT_EQ(table.slots[1].origin_lines[1], line60("Kept"));
}

// ---- Origin lines ----------------------------------------------------------

TEST(OriginSetLines, ReadByTheLineRule) {
  struct Case {
    const char* name;
    std::string line_bytes;  // the bytes of the one origin line, up to the data's end
    std::string expected;    // its stored 60 characters
  };
  // The s suffix is needed where a literal holds NULs, because a plain literal would become a
  // string that stops at the first one. In the case with 30 NULs the sixty c's fill the line and d
  // is the sixty-first character, so the limit of 60 applies to what is left after the NULs are
  // dropped.
  const Case cases[] = {
      {"short is filled", "Hello\r\n", line60("Hello")},
      {"leading and trailing blanks kept", "  Hi  \r\n", line60("  Hi  ")},
      {"long is cut", std::string(70, 'a') + "\r\n", std::string(60, 'a')},
      {"exactly 60", std::string(60, 'b') + "\r\n", std::string(60, 'b')},
      {"NULs left out", "A\0B\0\0C\r\n"s, line60("ABC")},
      {"NULs do not count toward 60", std::string(30, '\0') + std::string(60, 'c') + "d\r\n",
       std::string(60, 'c')},
      {"lone CR", "Hi\r", line60("Hi")},
      {"lone LF", "Hi\n", line60("Hi")},
      {"no line end at the end of the data", "Hi", line60("Hi")},
      {"ended by Ctrl-Z", "Hi\x1a there\r\n", line60("Hi")},
      {"empty line", "\r\n", line60("")},
      {"commas and digits are text", " 1, 2 \r\n", line60(" 1, 2 ")},
      {"PC characters byte for byte", "\xb0\xb1\xb2 \x01\x7f\xff\r\n",
       line60("\xb0\xb1\xb2 \x01\x7f\xff")},
      {"tab is an ordinary character", "\tX\r\n", line60("\tX")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EchoTable table = picker_initial_table();
    load_origin_set_bytes("1\r\n9\r\n1\r\n" + c.line_bytes, NumberMode::picker, table);
    EXPECT_EQ(table.slots[1].origin_lines[1], c.expected);
  }
}

TEST(OriginSetLines, LineEndsDelimitLinesExactly) {
  EchoTable table = blank_table();
  // CR LF taken together; LF CR is two line ends; what follows is ignored.
  load_origin_set_bytes("1\r\n9\r\n4\r\nA\r\nB\n\rD\rnot read\r\n", NumberMode::editor, table);
  // The LF ends B and the CR right after it ends an empty third line, which makes D the fourth. If
  // LF CR counted as one line end, D would be third and "not read" fourth.
  EXPECT_EQ(table.slots[1].origin_lines[1], line60("A"));
  EXPECT_EQ(table.slots[1].origin_lines[2], line60("B"));
  EXPECT_EQ(table.slots[1].origin_lines[3], line60(""));
  EXPECT_EQ(table.slots[1].origin_lines[4], line60("D"));
}

TEST(OriginSetLines, PositionsNotLoadedKeepTheInitialContent) {
  // The picker's table holds no line it did not load (it reads none).
  EchoTable picker = picker_initial_table();
  load_origin_set_bytes("2\r\n5\r\n0\r\n6\r\n1\r\nX\r\n", NumberMode::picker, picker);
  EXPECT_EQ(picker.slots[1].origin_count, 0);
  // An empty string, not 60 blanks, shows that the position was never loaded.
  EXPECT_EQ(picker.slots[1].origin_lines[1], "");
  EXPECT_EQ(picker.slots[2].origin_lines[1], line60("X"));
  EXPECT_EQ(picker.slots[2].origin_lines[2], "");
  EXPECT_EQ(picker.slots[3].area_number, 0);

  // A smaller set loaded over a larger one: what it does not reach stays.
  EchoTable over = blank_table();
  load_origin_set_bytes("2\r\n5\r\n2\r\nA1\r\nA2\r\n6\r\n1\r\nB1\r\n", NumberMode::editor, over);
  // Loading one entry with one line leaves A2 in slot 1 and all of slot 2 in place. Code that
  // reads a table must therefore go by echo_count and origin_count, because text beyond them can
  // be left from an earlier set.
  load_origin_set_bytes("1\r\n7\r\n1\r\nC1\r\n", NumberMode::editor, over);
  EXPECT_EQ(over.echo_count, 1);
  EXPECT_EQ(over.slots[1].area_number, 7);
  EXPECT_EQ(over.slots[1].origin_count, 1);
  EXPECT_EQ(over.slots[1].origin_lines[1], line60("C1"));
  EXPECT_EQ(over.slots[1].origin_lines[2], line60("A2"));
  EXPECT_EQ(over.slots[2].area_number, 6);
  EXPECT_EQ(over.slots[2].origin_lines[1], line60("B1"));
  // A load that fails half-way changes nothing.
  EXPECT_THROW(load_origin_set_bytes("2\r\n9\r\n1\r\nD1\r\n", NumberMode::editor, over), Failure);
  EXPECT_EQ(over.echo_count, 1);
  EXPECT_EQ(over.slots[1].area_number, 7);
  EXPECT_EQ(over.slots[1].origin_lines[1], line60("C1"));

  EchoTable editor = blank_table();
  EXPECT_EQ(editor.echo_count, 0);
  EXPECT_EQ(editor.slots[25].origin_lines[35], std::string(60, ' '));
  EXPECT_EQ(editor.slots[25].origin_count, 0);
}

// Fills the table to both limits at once. Each line carries its own slot and line number, so an
// index that is off by one shows up as the wrong text at the first or last position.
TEST(OriginSetLines, FullTableLoads) {
  std::string bytes = "25\r\n";
  for (int slot = 1; slot <= 25; ++slot) {
    bytes += std::to_string(slot) + "\r\n35\r\n";
    for (int line = 1; line <= 35; ++line) {
      bytes += "S" + std::to_string(slot) + "L" + std::to_string(line) + "\r\n";
    }
  }
  EchoTable table = blank_table();
  load_origin_set_bytes(bytes, NumberMode::editor, table);
  EXPECT_EQ(table.echo_count, 25);
  EXPECT_EQ(table.slots[25].area_number, 25);
  EXPECT_EQ(table.slots[25].origin_lines[35], line60("S25L35"));
  EXPECT_EQ(table.slots[1].origin_lines[1], line60("S1L1"));
}

// ---- Saving ----------------------------------------------------------------

TEST(OriginSetSaving, FileImageByteForByte) {
  EchoTable empty = blank_table();
  EXPECT_EQ(origin_set_bytes(empty), "  0\r\n");

  EchoTable one = blank_table();
  one.echo_count = 1;
  one.slots[1].area_number = 12;
  one.slots[1].origin_count = 2;
  one.slots[1].origin_lines[1] = line60("  Starlight BBS * Where echoes meet");
  one.slots[1].origin_lines[2] = line60("Second line");
  std::string expected = "  1\r\n 12\r\n  2\r\n" + line60("  Starlight BBS * Where echoes meet") +
                         "\r\n" + line60("Second line") + "\r\n";
  EXPECT_EQ(origin_set_bytes(one), expected);
  // Three number lines of 5 bytes and two origin lines of 62 make 15 + 124 = 139.
  EXPECT_EQ(origin_set_bytes(one).size(), 139u);

  struct Case {
    double area;
    const char* line;
  };
  for (Case c : {Case{7, "  7\r\n"}, Case{42, " 42\r\n"}, Case{200, "200\r\n"}, Case{-5, " -5\r\n"},
                 Case{-32768, "-32768\r\n"}, Case{1000, "1000\r\n"}}) {
    one.slots[1].area_number = c.area;
    // Position 5 is just past the echo count's line. Three columns are a minimum: 7 is filled to "
    // 7", while -32768 takes its six characters uncut.
    EXPECT_EQ(origin_set_bytes(one).substr(5, std::string(c.line).size()), c.line) << c.area;
  }
}

TEST(OriginSetSaving, SizeFollowsEntriesAndLines) {
  EchoTable table = blank_table();
  table.echo_count = 3;
  int lines = 0;
  for (int slot = 1; slot <= 3; ++slot) {
    table.slots[slot].area_number = slot * 10;
    table.slots[slot].origin_count = slot * 4;
    lines += slot * 4;
  }
  // The counts are 4, 8 and 12, so 24 lines: 5 + 30 + 62 * 24 = 1523 bytes.
  EXPECT_EQ(origin_set_bytes(table).size(), 5u + 10 * 3 + 62u * lines);
}

TEST(OriginSetSaving, RoundTripKeepsEveryCharacter) {
  EchoTable table = blank_table();
  table.echo_count = 2;
  table.slots[1].area_number = 1;
  table.slots[1].origin_count = 1;
  table.slots[1].origin_lines[1] = line60("   leading blanks, trailing follow");
  table.slots[2].area_number = 200;
  table.slots[2].origin_count = 35;
  for (int line = 1; line <= 35; ++line) {
    table.slots[2].origin_lines[line] = line60("\xb0\xdb line " + std::to_string(line) + ",x");
  }
  EchoTable loaded = blank_table();
  load_origin_set_bytes(origin_set_bytes(table), NumberMode::editor, loaded);
  // Comparing images covers all used parts of both tables at once. The two lines compared below
  // would point to the text itself if the reader had dropped leading blanks or split at a comma.
  EXPECT_EQ(origin_set_bytes(loaded), origin_set_bytes(table));
  EXPECT_EQ(loaded.slots[1].origin_lines[1], table.slots[1].origin_lines[1]);
  EXPECT_EQ(loaded.slots[2].origin_lines[35], table.slots[2].origin_lines[35]);
}

TEST(OriginSetSaving, RefusesATableBeyondItsLimits) {
  EchoTable table = blank_table();
  table.echo_count = 26;
  EXPECT_THROW(origin_set_bytes(table), Failure);
  // Brings the echo count back within its limit, so that the second refusal can only come from the
  // origin count.
  table.echo_count = 1;
  table.slots[1].origin_count = 36;
  EXPECT_THROW(origin_set_bytes(table), Failure);
}

// ---- Files -----------------------------------------------------------------

TEST(OriginSetFiles, SaveAndLoadThroughDosNames) {
  ScopedTempDir dir;
  EchoTable table = blank_table();
  table.echo_count = 1;
  table.slots[1].area_number = 12;
  table.slots[1].origin_count = 1;
  table.slots[1].origin_lines[1] = line60("Hello");
  save_origin_set("SETS.CTL", table);
  EXPECT_EQ(read_file("SETS.CTL"), "  1\r\n 12\r\n  1\r\n" + line60("Hello") + "\r\n");

  EchoTable loaded = picker_initial_table();
  load_origin_set("sets.ctl", NumberMode::picker, loaded);
  EXPECT_EQ(loaded.slots[1].origin_lines[1], line60("Hello"));

  // Saving again replaces the file and keeps its permission bits.
  ::chmod("SETS.CTL", 0640);
  table.echo_count = 0;
  // The lower-case name has to find the existing SETS.CTL and replace it. Linux tells the two
  // names apart, so a save that missed the match would leave a second file, which the check for
  // sets.ctl would notice.
  save_origin_set("sets.ctl", table);
  EXPECT_EQ(read_file("SETS.CTL"), "  0\r\n");
  EXPECT_FALSE(file_exists("sets.ctl"));
  struct stat st;
  ASSERT_EQ(::stat("SETS.CTL", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(OriginSetFiles, LoadFailuresByKind) {
  ScopedTempDir dir;
  ::mkdir("SUB", 0755);
  write_file("SHORT.CTL", "1\r\n7\r\n2\r\nonly one\r\n");
  struct Case {
    const char* name;
    FailureKind kind;
  };
  // A file missing from a folder that exists is not_found, as is an empty name, while a missing
  // folder, a wildcard or a folder's own name is unusable_name. "short.ctl" does find SHORT.CTL,
  // which announces two lines and holds one.
  for (Case c :
       {Case{"MISSING.CTL", FailureKind::not_found}, Case{"", FailureKind::not_found},
        Case{"NODIR\\SETS.CTL", FailureKind::unusable_name},
        Case{"S*.CTL", FailureKind::unusable_name}, Case{"SUB", FailureKind::unusable_name},
        Case{"short.ctl", FailureKind::end_of_data}}) {
    SCOPED_TRACE(c.name);
    EchoTable table = picker_initial_table();
    try {
      load_origin_set(c.name, NumberMode::picker, table);
      ADD_FAILURE() << "loaded";
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind, c.kind);
    }
    // Holds for SHORT.CTL too, where an echo count of 1 had already been read before the data
    // ended.
    EXPECT_EQ(table.echo_count, 0);
  }
}

// Loaded into a new table: the same table as a load into the picker's
// initial one, and the same failures, the set named in those of its data.
TEST(OriginSetFiles, LoadedIntoANewTable) {
  ScopedTempDir dir;
  write_file("SETS.CTL", "2\r\n5\r\n2\r\nA\r\nB\r\n7.5\r\n1\r\nC\r\n");
  write_file("BAD.CTL", "1\r\nX\r\n");
  std::unique_ptr<EchoTable> fresh = loaded_origin_set("sets.ctl", NumberMode::picker);
  EchoTable into = picker_initial_table();
  load_origin_set("SETS.CTL", NumberMode::picker, into);
  // Equal images only show that both ways of loading agree, so the fields below are also checked
  // against the values in the file.
  EXPECT_EQ(origin_set_bytes(*fresh), origin_set_bytes(into));
  EXPECT_EQ(fresh->slots[2].area_number, 7.5);
  EXPECT_EQ(fresh->slots[1].origin_lines[2], line60("B"));
  EXPECT_EQ(fresh->slots[1].origin_lines[3], "");
  try {
    loaded_origin_set("BAD.CTL", NumberMode::picker);
    ADD_FAILURE() << "loaded";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind, FailureKind::bad_data);
    EXPECT_NE(std::string(f.what()).find("BAD.CTL"), std::string::npos) << f.what();
  }
  EXPECT_THROW(loaded_origin_set("MISSING.CTL", NumberMode::picker), Failure);
}

TEST(OriginSetFiles, LoadingStreamsAHugeLine) {
  // A line over several of the reader's 64 KiB blocks, as long as a set file
  // may be, costs no memory beyond its first 60 characters.
  ScopedTempDir dir;
  {
    std::string chunk(1 << 16, 'z');
    FILE* f = std::fopen("BIG.CTL", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("1\r\n3\r\n2\r\n", f);
    // Writes whole 64 KiB blocks while they stay under the bound less 64 bytes, which leaves room
    // for the number lines and the last line. With a bound of 218,020 bytes that is three blocks,
    // 196,608 bytes of z in one origin line.
    for (std::uint64_t i = 0; (i + 1) * chunk.size() < most_set_file_bytes - 64; ++i)
      std::fwrite(chunk.data(), 1, chunk.size(), f);
    std::fputs("\r\nlast\r\n", f);
    std::fclose(f);
  }
  EchoTable table = picker_initial_table();
  load_origin_set("BIG.CTL", NumberMode::picker, table);
  EXPECT_EQ(table.slots[1].origin_lines[1], std::string(60, 'z'));
  EXPECT_EQ(table.slots[1].origin_lines[2], line60("last"));
  // A byte more than a set file may be is refused before it is read.
  ASSERT_EQ(::truncate("BIG.CTL", most_set_file_bytes + 1), 0);
  // The truncate call made the file longer, filling it with NULs after data that had just loaded.
  // The contents would still read well, so the refusal can only come from the size.
  try {
    load_origin_set("BIG.CTL", NumberMode::picker, table);
    ADD_FAILURE() << "a set beyond the bound was read";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind, FailureKind::bad_data);
    EXPECT_EQ(std::string(f.what()), "BIG.CTL: " + std::to_string(most_set_file_bytes + 1) +
                                         " bytes, more than such a file can hold (" +
                                         std::to_string(most_set_file_bytes) + ")");
  }
}

// A failure in a set's data names the set, and a bad number's text (bytes of
// the file) shows only as glyphs: this is the line a sysop reads after an
// error exit.
TEST(OriginSetFiles, FailureTextsNameTheSet) {
  ScopedTempDir dir;
  struct Case {
    std::string bytes;
    std::string what;
  };
  // The name appears as the caller gave it, in lower case, although the file is SETS.CTL. The
  // escape byte comes out as a left arrow in UTF-8, so the text cannot clear the terminal it is
  // printed on.
  const Case cases[] = {
      {"x\r\n", "sets.ctl: echo count: \"x\" is not a usable number"},
      {"1\r\n7\r\n", "sets.ctl: the data ends before origin count"},
      {"\x1b[2J\r\n", "sets.ctl: echo count: \"\xE2\x86\x90[2J\" is not a usable number"},
      {"26\r\n", "sets.ctl: echo count beyond the table's limits"},
  };
  for (const Case& c : cases) {
    write_file("SETS.CTL", c.bytes);
    EchoTable table = blank_table();
    try {
      load_origin_set("sets.ctl", NumberMode::editor, table);
      ADD_FAILURE() << "loaded";
    } catch (const Failure& f) {
      EXPECT_EQ(f.what(), c.what);
    }
  }
  EchoTable too_many = blank_table();
  too_many.echo_count = 26;
  try {
    save_origin_set("NEW.CTL", too_many);
    ADD_FAILURE() << "saved";
  } catch (const Failure& f) {
    // Both sides are C strings, which EXPECT_EQ would compare by address.
    EXPECT_STREQ(f.what(), "NEW.CTL: echo count beyond the table's limits");
  }
  // A refused save must leave no file behind, not even an empty one.
  EXPECT_FALSE(file_exists("NEW.CTL"));
}

TEST(FixedText, CutsOrFills) {
  EXPECT_EQ(fixed_text("abc", 5), "abc  ");
  EXPECT_EQ(fixed_text("abcdef", 4), "abcd");
  EXPECT_EQ(fixed_text("", 3), "   ");
  EXPECT_EQ(fixed_text("  x", 3), "  x");
}

}  // namespace
