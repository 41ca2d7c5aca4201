// The preview of an append says what the append itself then drops.

#include "platform/dos/append_preview.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/dos/file_writing.h"
#include "tests/support/files/temp_folder.h"

namespace {

TEST(AppendPreview, TellsWhatTheAppendDrops) {
  const std::string z = "\x1a";
  const std::string filler(200, 'f');
  struct Case {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
    std::uint64_t dropped;
    std::size_t line_end =
        0;  // the bytes the append writes first: CR LF where the last line lacks it
  };
  const Case cases[] = {
      {"no file", std::nullopt, 0},
      {"empty file", "", 0},
      {"no Ctrl-Z", "old\r\n", 0},
      {"Ctrl-Z at the end", "old\r\n" + z, 0},
      {"bytes after it", "old\r\n" + z + "junk\r\n", 6},
      {"first of several", "old\r\n" + z + "junk" + z + z, 6},
      {"padding", "old\r\n" + std::string(40, '\x1a'), 39},
      {"Ctrl-Z alone", z, 0},
      {"exactly 128 bytes back", z + std::string(127, 'k'), 127},
      {"129 bytes back stays", z + std::string(128, 'k'), 0, 2},
      {"earlier one stays, later one cuts", filler + z + filler + z + "t", 1, 2},
      {"no CR LF before the Ctrl-Z", "old" + z + "junk", 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    if (c.before) write_file("echoorig.ctl", *c.before);
    EXPECT_EQ(dos::append_would_drop("ECHOORIG.CTL"), c.dropped);
    // Nothing was written, and the real append then drops exactly that
    // much: the Ctrl-Z and what follows it give way to the new line.
    const std::string kept = c.before.value_or("");
    EXPECT_EQ(folder_entries(dir.path).size(), c.before ? 1u : 0u);
    if (c.before) {
      EXPECT_EQ(read_file("echoorig.ctl"), kept);
    }
    dos::append_file("ECHOORIG.CTL", "N");
    const std::string after = read_file(c.before ? "echoorig.ctl" : "ECHOORIG.CTL");
    // the Ctrl-Z and the dropped bytes
    const std::size_t cut = kept.size() + 1 + c.line_end - after.size();
    EXPECT_EQ(cut == 0 ? 0 : cut - 1, c.dropped);
  }
}

TEST(AppendPreview, WhatIsNoFileDropsNothing) {
  ScopedTempDir dir;
  ASSERT_EQ(mkdir("echoorig.ctl", 0755), 0);
  EXPECT_EQ(dos::append_would_drop("echoorig.ctl"), 0u);
  ASSERT_EQ(mkfifo("pipe.ctl", 0644), 0);
  EXPECT_EQ(dos::append_would_drop("pipe.ctl"), 0u);  // and returns at once
  EXPECT_EQ(dos::append_would_drop("NOWHERE\\echoorig.ctl"), 0u);
  EXPECT_EQ(dos::append_would_drop("Q:\\echoorig.ctl"), 0u);
}

}  // namespace
