/*
 * Exercises the line rule, the end of the data and the failures raised at it. Most tests write a
 * file and read it back with read_text_lines, which returns the lines or throws; the last drives a
 * TextReader directly over bytes in memory. Tables pair the bytes with the expected lines, a null
 * entry standing for a failure.
 */
#include "platform/dos/text_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/files/temp_folder.h"

namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

TEST(TextLines, FirstCountLinesByTheLineRule) {
  ScopedTempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    int count;
    std::optional<Lines> lines;  // nullopt: end_of_data
  };
  // A closing CR LF opens no further line: "A\r\n" holds one line and fails for two, while
  // "A\r\n\r\n" holds "A" and an empty one.
  const Case cases[] = {
      {"first-run form", "New\r\nNew\r\n", 2, Lines{"New", "New"}},
      {"lone CR and LF", "A\rB\n", 2, Lines{"A", "B"}},
      {"last line without line end", "A\r\nB", 2, Lines{"A", "B"}},
      {"more lines than asked", "A\r\nB\r\nC\r\n", 2, Lines{"A", "B"}},
      {"NULs left out, blanks kept", " A\0B \r\nC"s, 2, Lines{" AB ", "C"}},
      {"empty second line", "A\r\n\r\n", 2, Lines{"A", ""}},
      {"one line short", "A\r\n", 2, std::nullopt},
      {"empty file", "", 1, std::nullopt},
      {"Ctrl-Z ends the data",
       "A\r\n\x1a"
       "B\r\n",
       2, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("KEST.CTL", c.bytes);
    // Stays null when the read throws, so one comparison with the expected lines covers both
    // outcomes.
    std::optional<Lines> lines;
    std::optional<FailureKind> kind;
    try {
      // Asked for in lower case though written in upper, so the lookup must ignore case.
      lines = dos::read_text_lines("kest.ctl", c.count);
    } catch (const Failure& f) {
      kind = f.kind;
    }
    EXPECT_EQ(lines, c.lines);
    if (!c.lines) {
      EXPECT_EQ(kind, FailureKind::end_of_data);
    }
  }
}

TEST(TextLines, KeepsAtMostKeepCharacters) {
  ScopedTempDir dir;
  write_file("KEST.CTL", std::string(100, 'x') + "\r\nsecond\r\n");
  // The 90 characters past the limit are still consumed, so the next line starts at "second" and
  // not inside the first.
  EXPECT_EQ(dos::read_text_lines("KEST.CTL", 2, 10), (Lines{std::string(10, 'x'), "second"}));
  EXPECT_THROW(dos::read_text_lines("NONE.CTL", 1), Failure);
}

// A file is read 64 KiB at a time; what straddles two blocks must read as
// if the file were one run of bytes.
TEST(TextLines, RulesHoldAcrossTheFilesBlocks) {
  ScopedTempDir dir;
  constexpr std::size_t block = 65536;
  const std::string a(block - 1, 'a');  // the byte after it is the block's last
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<Lines> lines;  // the first two lines; nullopt: end_of_data
  };
  // With `a` filling offsets 0 to 65534, a CR after it sits at 65535 and its LF at 65536, so
  // take_line_end must refill between the two. A Ctrl-Z at 65536 leaves the second block empty,
  // which must count as the end.
  const Case cases[] = {
      {"CR LF split between blocks", a + "\r\nB\r\n", Lines{a, "B"}},
      {"CR ends the block, B starts the next", a + "\rB\r\n", Lines{a, "B"}},
      {"NUL ends the block", a + "\0"s + "b\r\nC", Lines{a + "b", "C"}},
      {"Ctrl-Z starts the next block", a + "\n\x1a" + "B\r\n", std::nullopt},
      {"line over three blocks", std::string(3 * block, 'c') + "\r\nD",
       Lines{std::string(3 * block, 'c'), "D"}},
      {"Ctrl-Z in the third block", std::string(2 * block + 5, 'c') + "\x1a\r\nD", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("BIG.TXT", c.bytes);
    std::optional<Lines> lines;
    try {
      // The limit of 262144 exceeds the longest line, 196608; the default of 4096 would cut it.
      lines = dos::read_text_lines("BIG.TXT", 2, 4 * block);
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind, FailureKind::end_of_data);
    }
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(TextLines, AFileThatEndsTooEarlyIsNamed) {
  ScopedTempDir dir;
  write_file("KEST.CTL", "One line\r\n");
  try {
    dos::read_text_lines("kest.ctl", 2);
    ADD_FAILURE() << "read a second line";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind, FailureKind::end_of_data);
    // The message carries the name as the caller spelled it, not the entry's upper case.
    EXPECT_STREQ(f.what(), "kest.ctl: the data ends before the last line");
  }
}

TEST(TextReader, BytesInMemoryEndAtTheFirstCtrlZ) {
  // Kept in a named string because the reader holds only a view of it.
  const std::string bytes = "A\r\nB\x1a\r\nnever read\r\n";
  dos::TextReader in(bytes);
  EXPECT_EQ(in.read_line(10, "line 1"), "A");
  EXPECT_EQ(in.peek(), 'B');
  // Ctrl-Z closes this line without a CR or LF, and the peek before it took nothing.
  EXPECT_EQ(in.read_line(10, "line 2"), "B");
  EXPECT_TRUE(in.ended());
  EXPECT_EQ(in.get(), -1);
  try {
    in.read_line(10, "line 3");
    ADD_FAILURE() << "read past the end";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind, FailureKind::end_of_data);
    // Bytes in memory have no file name to put in front.
    EXPECT_STREQ(f.what(), "the data ends before line 3");
  }
}

}  // namespace
