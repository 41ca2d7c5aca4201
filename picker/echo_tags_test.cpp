/*
 * Runs read_echo_tags, tag_of and require_tags on real files and compares tags, line numbers and
 * whole refusal texts. Each test makes its ScopedTempDir first, because the helpers write and read
 * TAGS.TXT by its bare name. refusal_of turns the expected Failure into its text, so the tests of
 * bad lines can compare strings.
 */
#include "picker/echo_tags.h"

#include <gtest/gtest.h>

#include "tests/support/files/temp_folder.h"

namespace {

EchoTags read_tags(std::string_view bytes) {
  write_file("TAGS.TXT", bytes);
  return read_echo_tags("TAGS.TXT");
}

/// The refusal text of a tags file that does not read.
std::string refusal_of(std::string_view bytes) {
  try {
    read_tags(bytes);
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind, FailureKind::bad_data);
    return failure.what();
  }
  // Reached when the file was read after all. FAIL() would not compile here, as it returns without
  // a value and this function returns a string.
  ADD_FAILURE() << "read: " << bytes;
  return "";
}

TEST(EchoTags, ReadsAreasAndTagsAroundCommentsBlanksAndLineEnds) {
  ScopedTempDir dir;
  // Comment and blank lines count in the numbering: the tag of area 7 stands on the fifth line.
  // The last line has no LF and must still be taken.
  EchoTags tags = read_tags(
      "# the Byte Barn\n"
      "12 FIDO_CHAT\r\n"
      "\n"
      "  \t\n"
      "   7\tfsxnet:general  \n"
      "  # 9 NOT_THIS\n"
      "200 LAST\n"
      "1 FIRST");
  EXPECT_EQ(tags.tag[12], "FIDO_CHAT");
  EXPECT_EQ(tags.line[12], 2);
  EXPECT_EQ(tags.tag[7], "fsxnet:general");
  EXPECT_EQ(tags.line[7], 5);
  EXPECT_EQ(tags.tag[9], "");
  EXPECT_EQ(tags.tag[200], "LAST");
  EXPECT_EQ(tags.tag[1], "FIRST");
  EXPECT_EQ(tags.line[3], 0);
}

TEST(EchoTags, DataEndsAtCtrlZ) {
  ScopedTempDir dir;
  // The literal is split after \x1a because the escape would otherwise take the 6 as a further hex
  // digit. The line behind it has three words and would be refused if it were read, so a plain
  // return already shows the cut.
  EchoTags tags = read_tags(
      "5 FIVE\r\n\x1a"
      "6 junk junk\n");
  EXPECT_EQ(tags.tag[5], "FIVE");
  EXPECT_EQ(tags.tag[6], "");
}

TEST(EchoTags, EachBadLineIsToldWithItsFileAndLine) {
  ScopedTempDir dir;
  // One bad line per case, each with a single cause: the two bytes past ASCII in the CAF line give
  // one refusal, since the first ends the check of the line.
  struct Case {
    std::string line;
    std::string cause;
  } cases[] = {
      {"0 ZERO", "\"0\" is no area number of 1 to 200"},
      {"201 HIGH", "\"201\" is no area number of 1 to 200"},
      {"-3 MINUS", "\"-3\" is no area number of 1 to 200"},
      {"1.5 HALF", "\"1.5\" is no area number of 1 to 200"},
      {"TAG", "\"TAG\" is no area number of 1 to 200"},
      {"12", "an area without a tag"},
      {"12 TWO WORDS", "more than an area and a tag"},
      {"12 BELL\a", "a control character in the line"},
      {"12 CAF\xc3\xa9", "a character outside ASCII, which an echo tag never holds"},
      {"12 " + std::string(300, 'X'), "303 characters, more than a line of a tags file holds"},
  };
  // The comment line in front puts the bad line at number 2, which shows that comments are
  // counted.
  for (const Case& c : cases)
    EXPECT_EQ(refusal_of("# head\n" + c.line + "\n"), "TAGS.TXT:2: " + c.cause) << c.line;
}

TEST(EchoTags, EveryBadLineIsToldAndTwiceGivenAreasAndTagsAreBad) {
  ScopedTempDir dir;
  // "14 one" clashes with "12 ONE" in spite of the case and is told as it was written. The good
  // lines between the bad ones add nothing to the text, and the last refusal ends without a
  // newline.
  EXPECT_EQ(refusal_of("12 ONE\n"
                       "x\n"
                       "13 TWO\n"
                       "12 THREE\n"
                       "14 one\n"
                       "15 FIFTEEN\n"),
            "TAGS.TXT:2: \"x\" is no area number of 1 to 200\n"
            "TAGS.TXT:4: area 12 tagged twice (first on line 1)\n"
            "TAGS.TXT:5: tag one given twice (first on line 1)");
}

TEST(EchoTags, ManyBadLinesAreCountedPastTheTwentieth) {
  ScopedTempDir dir;
  std::string bytes;
  // 25 bad lines: 20 are told, and the closing line counts the other 5.
  for (int i = 0; i < 25; ++i) bytes += "bad\n";
  std::string text = refusal_of(bytes);
  EXPECT_NE(text.find("TAGS.TXT:20: "), std::string::npos);
  EXPECT_EQ(text.find("TAGS.TXT:21: "), std::string::npos);
  EXPECT_EQ(text.substr(text.rfind('\n') + 1), "TAGS.TXT: and 5 more");
}

TEST(EchoTags, FileFailuresKeepTheirKinds) {
  ScopedTempDir dir;
  try {
    read_echo_tags("NONE.TXT");
    FAIL();
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind, FailureKind::not_found);
  }
  // The kind shows that the name itself is refused: running past the size bound would give
  // bad_data.
  try {
    read_echo_tags("/dev/zero");
    FAIL();
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind, FailureKind::unusable_name);
  }
}

TEST(EchoTags, EchoesWithoutTagsAreRefusedOneLineEach) {
  ScopedTempDir dir;
  EchoTags tags = read_tags("12 CHAT\n");
  EchoTable table = blank_table();
  // Slot 1 has a tag; the others miss theirs for three different reasons: an area in range but not
  // in the file, a fraction, and an area above 200.
  table.echo_count = 4;
  table.slots[1].area_number = 12;
  table.slots[2].area_number = 13;
  table.slots[3].area_number = 12.5;
  table.slots[4].area_number = 300;
  EXPECT_EQ(tag_of(tags, table, 1), "CHAT");
  EXPECT_EQ(tag_of(tags, table, 3), "");
  try {
    require_tags(tags, "TAGS.TXT", table);
    FAIL();
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind, FailureKind::bad_data);
    EXPECT_STREQ(failure.what(),
                 "TAGS.TXT: no tag for area 13 (echo 2 of the set)\n"
                 "TAGS.TXT: no tag for area 12.5 (echo 3 of the set)\n"
                 "TAGS.TXT: no tag for area 300 (echo 4 of the set)");
  }
  // The untagged slots keep their areas but now lie past echo_count, so the call must return
  // without throwing.
  table.echo_count = 1;
  require_tags(tags, "TAGS.TXT", table);
}

}  // namespace
