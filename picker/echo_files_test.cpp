/*
 * Tests the pattern functions directly, then the whole picker run in a temporary folder. The
 * EachRun fixture lays down a set, a tags file and an output folder; a test adjusts `outputs`,
 * calls run() and compares the exit status, the error text and the files left behind. Folder
 * listings are compared whole, so a stray or half-finished file fails a test as surely as a
 * missing one.
 */
#include "picker/echo_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "picker/echo_outputs.h"
#include "tests/support/files/temp_folder.h"

namespace {

TEST(EachPattern, PlaceholdersFillAndFaultsAreTold) {
  EXPECT_EQ(each_pattern_fault("o/{tag_lower}.txt"), "");
  EXPECT_EQ(each_file_name("o/{tag_lower}.{area}", "12", "FIDO_Chat"), "o/fido_chat.12");
  // Both brace forms in one pattern: the tag gives "A", then come "-", "{", "x", "}" and ".txt".
  EXPECT_EQ(each_file_name("{tag}-{{x}}.txt", "1", "A"), "A-{x}.txt");
  EXPECT_TRUE(each_pattern_uses_tags("{tag}.txt"));
  EXPECT_TRUE(each_pattern_uses_tags("{area}{tag_lower}"));
  EXPECT_FALSE(each_pattern_uses_tags("{area}.txt"));
  // The doubled braces make "{tag}" literal text here, so only {area} counts as a placeholder.
  EXPECT_FALSE(each_pattern_uses_tags("{{tag}}{area}"));
  // The first three break the syntax. The last two parse well but hold no placeholder, "{{area}}"
  // being plain text.
  const std::pair<const char*, const char*> faults[] = {
      {"o/{name}.txt",
       "--each: unknown placeholder {name} (there are {area}, {tag} and {tag_lower})"},
      {"o/{area.txt", "--each: a { without its }"},
      {"o/area}.txt", "--each: a } without its { (}} stands for a brace)"},
      {"origins.txt",
       "--each: the pattern needs {area}, {tag} or {tag_lower}, or every echo would get the one "
       "file"},
      {"{{area}}.txt",
       "--each: the pattern needs {area}, {tag} or {tag_lower}, or every echo would get the one "
       "file"},
  };
  for (const auto& [pattern, fault] : faults)
    EXPECT_EQ(each_pattern_fault(pattern), fault) << pattern;
}

TEST(EachPattern, TheIndexBesideAFileTakesItsExtensionsPlace) {
  EXPECT_EQ(index_name_of("ORIGINS/CHAT.TXT"), "ORIGINS/CHAT.sdx");
  // Only the last extension is replaced, so ".org" stays.
  EXPECT_EQ(index_name_of("C:\\GED\\chat.org.txt"), "C:\\GED\\chat.org.sdx");
  EXPECT_EQ(index_name_of("o.d/chat"), "o.d/chat.sdx");
  EXPECT_EQ(index_name_of("chat"), "chat.sdx");
}

// ---- The files ------------------------------------------------------------------

/// A set with one echo per (area, lines).
void write_set(const std::string& name,
               const std::vector<std::pair<double, std::vector<std::string>>>& echoes) {
  EchoTable table = blank_table();
  for (const auto& [area, lines] : echoes) {
    // Slots are filled from 1, hence the increment before the use; the origin lines below are
    // numbered from 1 as well.
    EchoEntry& entry = table.slots[++table.echo_count];
    entry.area_number = area;
    entry.origin_count = static_cast<int>(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
      entry.origin_lines[i + 1] = fixed_text(lines[i], 60);
  }
  write_file(name, origin_set_bytes(table));
}

// The relative names used throughout rely on `dir` giving each test a fresh current folder.
struct EachRun : ::testing::Test {
  ScopedTempDir dir;
  EchoOutputs outputs;
  void SetUp() override {
    // Area 12 has a CP437 byte (82 hex, e acute), trailing blanks to be dropped and leading blanks
    // to be kept. Area 20 has no lines, so it must get no file.
    write_set("SETS.CTL", {{12, {"Caf\x82 at the Barn  ", "  Second, leading blanks kept"}},
                           {14, {"Only line"}},
                           {20, {}}});
    // The order matters: refusals quote the line number within this file.
    write_file("tags.txt", "12 FIDO_Chat\n14 NEWS\n20 EMPTY\n");
    ASSERT_EQ(mkdir("o", 0755), 0);
    outputs.tags = "tags.txt";
    outputs.each = "o/{tag_lower}.txt";
  }
  // The seed is fixed at 7, so runs over the same set draw the same lines. `causes` is replaced at
  // each call, and `told` receives the account of what was written.
  int run(std::string& causes, std::string_view command_line = "SETS.CTL",
          std::ostream* told = nullptr) {
    std::ostringstream out, err;
    PickerScreen screen{out, false, &err, true, told};
    int status = picker_run(command_line, 7, screen, {}, &outputs);
    causes = err.str();
    return status;
  }
};

TEST_F(EachRun, EveryLineOfEachEchoInItsCharsetAndLineEnds) {
  struct Case {
    bool utf8, crlf;
    std::string chat;
  } cases[] = {
      {false, false, "Caf\x82 at the Barn\n  Second, leading blanks kept\n"},
      {true, false, "Caf\xc3\xa9 at the Barn\n  Second, leading blanks kept\n"},
      {false, true, "Caf\x82 at the Barn\r\n  Second, leading blanks kept\r\n"},
  };
  // With all lines written, the expected bytes do not depend on the draw.
  outputs.all_lines = true;
  // The cases share one folder, so the second and third also replace files left by the one before.
  for (const Case& c : cases) {
    outputs.utf8 = c.utf8;
    outputs.crlf = c.crlf;
    std::string causes;
    ASSERT_EQ(run(causes), 0) << causes;
    EXPECT_EQ(read_file("o/fido_chat.txt"), c.chat);
    EXPECT_EQ(read_file("o/news.txt"), c.crlf ? "Only line\r\n" : "Only line\n");
    // An echo without lines gets no file.
    EXPECT_EQ(folder_entries("o"), (std::vector<std::string>{"fido_chat.txt", "news.txt"}));
  }
}

TEST_F(EachRun, TheDrawnLineIsEchoorigsAndTheIndexGoesAfterTheWrite) {
  // The line drawn for each echo is the one echoorig.ctl gets with that seed.
  std::ostringstream out, err;
  PickerScreen plain{out, false, &err, true};
  // Run without `outputs` but with the seed run() uses, so the two draws can be compared.
  ASSERT_EQ(picker_run("SETS.CTL", 7, plain), 0);
  const std::string echoorig = read_file("echoorig.ctl");
  // The upper-case extension shows that the index is found whatever its case; the name below only
  // begins like an index and must survive.
  write_file("o/fido_chat.SDX", "stale offsets");
  write_file("o/news.sdx.keep", "not an index");
  std::ostringstream told;
  std::string causes;
  ASSERT_EQ(run(causes, "SETS.CTL", &told), 0) << causes;
  const std::string chat = read_file("o/fido_chat.txt");
  ASSERT_FALSE(chat.empty());
  // Dropping the last character removes the LF, which needs the text not to be empty. The area
  // number in front ties the line to echo 12.
  EXPECT_NE(echoorig.find(" 12 " + chat.substr(0, chat.size() - 1)), std::string::npos) << chat;
  EXPECT_EQ(read_file("o/news.txt"), "Only line\n");
  EXPECT_EQ(folder_entries("o"),
            (std::vector<std::string>{"fido_chat.txt", "news.sdx.keep", "news.txt"}));
  // Each index goes right after its own file is written, and notes come last. No removal is told
  // for news, which had no index.
  EXPECT_EQ(told.str(),
            "tolva: wrote o/fido_chat.txt\n"
            "tolva: removed o/fido_chat.sdx\n"
            "tolva: wrote o/news.txt\n"
            "tolva: area 20 has no origin lines: no file written for it\n");
}

TEST_F(EachRun, NamesByAreaNeedNoTags) {
  outputs.tags.clear();
  outputs.each = "o/AREA{area}.ORG";
  std::string causes;
  ASSERT_EQ(run(causes), 0) << causes;
  EXPECT_EQ(folder_entries("o"), (std::vector<std::string>{"AREA12.ORG", "AREA14.ORG"}));
}

// Status 65 goes with bad data in the set or tags, 64 with a name that cannot be used. An empty
// `causes` means that only the status and the folders are compared.
TEST_F(EachRun, RefusalsComeBeforeAnyFileIsWritten) {
  struct Case {
    const char* name;
    std::string tags;
    std::string pattern;
    int status;
    std::string causes;
  } cases[] = {
      {"echoes without tags", "12 FIDO_Chat\n", "o/{tag}.txt", 65,
       "tolva: tags.txt: no tag for area 14 (echo 2 of the set)\n"
       "tolva: tags.txt: no tag for area 20 (echo 3 of the set)\n"},
      {"tags that cannot be in a file name", "12 FIDO/CHAT\n14 fido:news\n20 EMPTY\n",
       "o/{tag}.txt", 65,
       "tolva: tags.txt:1: tag FIDO/CHAT cannot be part of a file name (/ \\ : * ? \" < > |)\n"
       "tolva: tags.txt:2: tag fido:news cannot be part of a file name (/ \\ : * ? \" < > |)\n"},
      {"a file the run reads", "12 se\n14 NEWS\n20 EMPTY\n", "{tag}TS.CTL", 64,
       "tolva: seTS.CTL: --each would write over SETS.CTL, which it reads\n"},
      {"the tags file", "12 tags\n14 NEWS\n20 EMPTY\n", "{tag}.txt", 64,
       "tolva: tags.txt: --each would write over tags.txt, which it reads\n"},
      {"a file that is its own index", "12 CHAT\n14 NEWS\n20 EMPTY\n", "o/{tag}.SDX", 64,
       "tolva: o/CHAT.SDX: a .sdx file is GoldED+'s index, removed after each file is written: "
       "name it otherwise\n"},
      {"a target that cannot be written", "12 CHAT\n14 NEWS\n20 EMPTY\n", "o/{tag}/x", 64, ""},
  };
  // Makes o/NEWS/x impossible for the last case; o/CHAT does not exist as a folder either.
  write_file("o/NEWS", "a file where a folder would be");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("tags.txt", c.tags);
    outputs.each = c.pattern;
    std::string causes;
    EXPECT_EQ(run(causes), c.status) << causes;
    if (!c.causes.empty()) {
      EXPECT_EQ(causes, c.causes);
    }
    EXPECT_EQ(folder_entries("o"), std::vector<std::string>{"NEWS"});
    // The top folder is listed too, which shows that no echoorig.ctl was made and nothing was left
    // beside the inputs.
    EXPECT_EQ(folder_entries("."), (std::vector<std::string>{"SETS.CTL", "o", "tags.txt"}));
  }
}

TEST_F(EachRun, AnAreaTwiceGivesOneFileTwiceAndIsRefused) {
  // The first and third echoes share area 12, so the pattern gives both "o/12.txt".
  write_set("SETS.CTL", {{12, {"one"}}, {14, {"two"}}, {12, {"three"}}});
  outputs.tags.clear();
  outputs.each = "o/{area}.txt";
  std::string causes;
  EXPECT_EQ(run(causes), 65);
  EXPECT_EQ(causes, "tolva: o/12.txt: the file of two echoes (areas 12 and 12)\n");
  EXPECT_EQ(folder_entries("o"), std::vector<std::string>{});
}

TEST_F(EachRun, AReadOnlyLaterTargetStopsTheRunBeforeTheFirstWrite) {
  // news.txt is the second target. The first one's index must stay as well, since it is removed
  // only after its file is written.
  write_file("o/news.txt", "old news\n");
  ASSERT_EQ(chmod("o/news.txt", 0444), 0);
  write_file("o/fido_chat.sdx", "index");
  std::string causes;
  EXPECT_EQ(run(causes), 73);
  EXPECT_EQ(causes, "tolva: o/news.txt: the file is read-only\n");
  EXPECT_EQ(folder_entries("o"), (std::vector<std::string>{"fido_chat.sdx", "news.txt"}));
  EXPECT_EQ(read_file("o/news.txt"), "old news\n");
}

TEST_F(EachRun, AnIndexThatCannotGoStopsTheRunBeforeTheFirstWrite) {
  // A folder with the index's name cannot be removed as a file. It belongs to the second echo, so
  // the absence of fido_chat.txt shows that the check came before the first write.
  ASSERT_EQ(mkdir("o/news.sdx", 0755), 0);
  std::string causes;
  EXPECT_EQ(run(causes), 73);
  EXPECT_EQ(folder_entries("o"), std::vector<std::string>{"news.sdx"});
}

}  // namespace
