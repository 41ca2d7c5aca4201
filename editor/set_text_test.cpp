// A set as text: the exact form it is written in, and a refusal that leaves
// the table as it was.

#include "editor/set_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/support/screens/editor_fixture.h"

namespace {

using editor_test::echo_entry;
using editor_test::echo_table;

TEST(SetTextExport, ExactText) {
  const EchoTable set =
      echo_table({echo_entry(12, {"Caf\x82 \xb0\x01\x09(x)  ", ""}),
                  echo_entry(9, {std::string("\0a\0\0b\x82\0", 7)}), echo_entry(7, {"  indented"}),
                  echo_entry(7, {"again"}), echo_entry(40, {})});
  std::array<std::string, max_echoes + 1> names;
  for (std::string& n : names) n.assign(16, ' ');
  names[1] = fixed_text("Fido Net Chat", 16);
  names[4] = fixed_text("\x01Games\x82", 16);
  EXPECT_EQ(set_text("SETS.CTL", set, names),
            "# origin set SETS.CTL\n"
            "# area 12: Fido Net Chat\n"
            "12\tCafé ░☺○(x)\n"
            "12\t\n"
            "9\t␀a␀␀bé␀\n"
            "7\t  indented\n"
            "# area 7: ☺Gamesé\n"
            "7\n"
            "7\tagain\n"
            "40\n");
}

// The sign for NUL is read back as NUL wherever it stands in a line.
TEST(SetTextRead, TheSignForNulIsNul) {
  EchoTable table = blank_table();
  ASSERT_TRUE(read_set_text("9\t␀a␀␀bé␀\n9\t␀\n", table).taken());
  EXPECT_EQ(origin_set_bytes(table),
            origin_set_bytes(echo_table(
                {echo_entry(9, {std::string("\0a\0\0b\x82\0", 7), std::string(1, '\0')})})));
}

// The import saves nothing on a refusal because the reading leaves the table
// it was given as it was, however much of the text it had taken.
TEST(SetTextRead, ARefusalLeavesTheTableAsItWasAndNamesItsLine) {
  const EchoTable before = echo_table({echo_entry(3, {"old line"})});
  EchoTable table = before;
  SetTextReading reading =
      read_set_text("12\tfirst\n12\tsecond\n# a comment\n7 no tab\n7\tfine\nx\ty\n", table);
  ASSERT_EQ(reading.refusals.size(), 2u);
  EXPECT_EQ(reading.refusals[0].line, 4);
  EXPECT_EQ(reading.refusals[0].what, "no TAB directly after the area number 7");
  EXPECT_EQ(reading.refusals[1].line, 6);
  EXPECT_EQ(reading.refusals[1].what, "\"x\" is not an area number");
  EXPECT_EQ(reading.more_refusals, 0);
  EXPECT_EQ(origin_set_bytes(table), origin_set_bytes(before));

  EXPECT_TRUE(read_set_text("12\tfirst\n12\tsecond\n", table).taken());
  EXPECT_EQ(origin_set_bytes(table),
            origin_set_bytes(echo_table({echo_entry(12, {"first", "second"})})));
}

/// What a reading gave, as one text to compare.
std::string outcome(const SetTextReading& reading, const EchoTable& table) {
  std::string text = origin_set_bytes(table);
  for (const SetTextRefusal& r : reading.refusals) text += std::to_string(r.line) + r.what + "\n";
  return text + std::to_string(reading.more_refusals);
}

// Standard input gives the text in pieces cut anywhere (inside a line
// ending, a byte order mark, a character, the kept part of a long line):
// every cut reads as the whole text does.
TEST(SetTextRead, EveryCutOfTheTextReadsTheSame) {
  const std::string texts[] = {
      "\xEF\xBB\xBF# mark\r\n12\tCafé ░\r\n12\t\r\n   \n\t\n7\n7\tx   \r\n-5\ty",
      "1\tok\n1 bad\né\tx\n1\t" + std::string(61, 'x') + "\n1\ta\tb\r\n",
      "1\t" + std::string(250, ' ') + "\xe2\x96\x91" + std::string(10, ' ') + "\r\n2\tz\n",
      "1\t" + std::string(80, 'x') + std::string(70, '\xb0') + "more\n1\tnot read\n",
      "# " + std::string(300, 'c') + "\n" + std::string(300, '\t') + "\n1\tx" +
          std::string(300, ' ') + "\r \n",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    EchoTable whole = blank_table();
    const std::string expected = outcome(read_set_text(text, whole), whole);
    for (std::size_t cut = 1; cut < text.size(); ++cut) {
      SetTextReader reader;
      EchoTable table = blank_table();
      if (reader.take(text.substr(0, cut))) reader.take(text.substr(cut));
      ASSERT_EQ(outcome(reader.finish(table), table), expected) << "cut at " << cut;
    }
    // And one byte at a time.
    SetTextReader reader;
    EchoTable table = blank_table();
    for (char c : text)
      if (!reader.take(std::string_view(&c, 1))) break;
    EXPECT_EQ(outcome(reader.finish(table), table), expected);
  }
}

// A line that cannot end well ends the reading at the byte that shows it:
// the reader asks for no more, so an input without end is not waited on.
TEST(SetTextRead, ALineTooLongEndsTheReadingAtOnce) {
  SetTextReader reader;
  EXPECT_TRUE(reader.take("1\tgood\n1\t"));
  EXPECT_TRUE(reader.take(std::string(longest_text_line - 2, 'x')));
  EXPECT_FALSE(reader.take("x"));
  EXPECT_FALSE(reader.take("\n"));
  EchoTable table = blank_table();
  SetTextReading reading = reader.finish(table);
  ASSERT_EQ(reading.refusals.size(), 1u);
  EXPECT_EQ(reading.refusals[0].line, 2);
  EXPECT_EQ(origin_set_bytes(table), origin_set_bytes(blank_table()));

  SetTextReader blanks;
  EXPECT_TRUE(blanks.take(std::string(set_text_bound, ' ')));
  EXPECT_FALSE(blanks.take(" "));
}

}  // namespace
