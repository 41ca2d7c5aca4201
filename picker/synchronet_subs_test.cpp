/*
 * Checks the setting of fidonet_origin= on two levels: the pure text edit by set_sub_origins, then
 * whole runs of the picker on files in a temporary folder. The edit's result is compared byte for
 * byte with an expected file, and also through two small readers kept apart from the code under
 * test, one for sections and keys, one for the lines that must survive. The runs share a fixture
 * that writes a set, a tags file and an msgs.ini. They look at exit status, the causes told, the
 * file's bytes and mode, and the folder's entries, so a refused run must leave everything as it
 * was.
 */
#include "picker/synchronet_subs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "picker/echo_outputs.h"
#include "tests/support/files/temp_folder.h"

namespace {

// ---- msgs.ini as an INI reader takes it ---------------------------------------

using Ini = std::map<std::string, std::map<std::string, std::string>>;

// Takes '\r' off the back as well, since std::getline stops at the LF and leaves the CR of a CR LF
// line: "\tname=Chat\r" becomes "name=Chat". A text of blanks alone comes back empty.
std::string trim(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.pop_back();
  std::size_t start = text.find_first_not_of(" \t");
  return start == std::string::npos ? "" : text.substr(start);
}

/// Sections and keys, names lower-cased, values trimmed; the first value
/// of a key given twice, as an INI reader that stops at the first match.
Ini read_ini(const std::string& bytes) {
  Ini ini;
  std::istringstream in(bytes);
  std::string section, line;
  while (std::getline(in, line)) {
    line = trim(line);
    // Must come before the header test below, whose front() and back() need at least one
    // character.
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    auto lower = [](std::string s) {
      for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return s;
    };
    if (line.front() == '[' && line.back() == ']') {
      section = lower(trim(line.substr(1, line.size() - 2)));
      // Enters the section even if no key follows, so that comparing two maps also notices a
      // header lost or gained.
      ini[section];
      continue;
    }
    // Splits at the first '=', so a value may hold further ones. A line without '=' is passed over
    // here and is covered only by other_lines.
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // try_emplace leaves an entry that exists alone, which is what makes the first of two equal
    // keys count; plain assignment would let the last one win.
    ini[section].try_emplace(lower(trim(line.substr(0, eq))), trim(line.substr(eq + 1)));
  }
  return ini;
}

/// The file's lines, each with its line end, but those that give
/// fidonet_origin= its value: what must stay byte for byte.
std::vector<std::string> other_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find('\n', at);
    // Steps past the LF so that the line end belongs to the line and a CR LF turned into LF would
    // show as a difference. An unended last line runs to the end of the bytes.
    end = end == std::string::npos ? bytes.size() : end + 1;
    std::string line = bytes.substr(at, end - at);
    // 14 is the length of "fidonet_origin". Only the indentation is trimmed before the cut, the LF
    // at the back does not matter here. A commented key starts with ';', so its line stays in the
    // list.
    std::string key = trim(line).substr(0, 14);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key != "fidonet_origin") lines.push_back(line);
    at = end;
  }
  return lines;
}

struct IniCase {
  const char* name;
  std::string ini;
  std::vector<SubOrigin> subs;
  std::string expected;  // the whole new file
  /// The file's last line was unended and the key goes after it: that
  /// line gets the file's line end, the key none.
  bool last_line_ended = false;
};

TEST(SetSubOrigins, SetsOrAddsTheKeyAndKeepsEveryOtherByte) {
  // The subs need not be in the order of the file: the last case gives A:C before A:B, while the
  // file has them the other way round, and each origin must still reach its own section.
  const IniCase cases[] = {
      {"a key there, CR LF, spaced around =",
       "; msgs.ini\r\n[sub:FIDO:CHAT]\r\n\tname=Chat\r\n\tfidonet_origin = old one\r\n\tx=1\r\n",
       {{"FIDO:CHAT", "New origin"}},
       "; msgs.ini\r\n[sub:FIDO:CHAT]\r\n\tname=Chat\r\n\tfidonet_origin = New "
       "origin\r\n\tx=1\r\n"},
      {"no key: after the last key, before the comment and blank line after it",
       "[sub:FSX:GEN]\n    name = General\n    desc = Talk\n; about it\n\n[sub:FSX:OTHER]\n"
       "    name = Other\n",
       {{"FSX:GEN", "Drawn"}},
       "[sub:FSX:GEN]\n    name = General\n    desc = Talk\n    fidonet_origin = Drawn\n"
       "; about it\n\n[sub:FSX:OTHER]\n    name = Other\n"},
      {"a section without keys, the file's last line unended",
       "[grp:FSX]\r\n  desc=fsxNet\r\n[sub:FSX:NEW]",
       {{"FSX:NEW", "Fresh"}},
       "[grp:FSX]\r\n  desc=fsxNet\r\n[sub:FSX:NEW]\r\n  fidonet_origin=Fresh",
       true},
      {"the last key unended",
       "[sub:A:B]\n\tname=x",
       {{"A:B", "Y"}},
       "[sub:A:B]\n\tname=x\n\tfidonet_origin=Y",
       true},
      {"sections and keys regardless of case; a comment that names the key stays",
       "[ SUB:fido:chat ]\n; fidonet_origin=commented\nFIDONET_ORIGIN=old\n",
       {{"FIDO:CHAT", "Set"}},
       "[ SUB:fido:chat ]\n; fidonet_origin=commented\nFIDONET_ORIGIN=Set\n"},
      {"a key twice: both set",
       "[sub:A:B]\nfidonet_origin=1\nfidonet_origin=2\n",
       {{"A:B", "three"}},
       "[sub:A:B]\nfidonet_origin=three\nfidonet_origin=three\n"},
      {"several subs, others untouched",
       "[sub:A:X]\nfidonet_origin=keep me\n[sub:A:B]\nname=b\n[sub:A:C]\nfidonet_origin=\n",
       {{"A:C", "see"}, {"A:B", "bee"}},
       "[sub:A:X]\nfidonet_origin=keep me\n[sub:A:B]\nname=b\nfidonet_origin=bee\n[sub:A:C]\n"
       "fidonet_origin=see\n"},
  };
  for (const IniCase& c : cases) {
    SCOPED_TRACE(c.name);
    MsgsIniEdit edit = set_sub_origins(c.ini, c.subs);
    EXPECT_EQ(edit.fault, "");
    EXPECT_TRUE(edit.missing.empty());
    EXPECT_EQ(edit.bytes, c.expected);
    // As an INI reader takes it: the subs' origins new, all else as before.
    Ini before = read_ini(c.ini), after = read_ini(edit.bytes);
    // Puts the wanted origin into the map of the old file too, so that the comparison of whole
    // maps after the loop fails on a change to some other key or section, and on an origin that
    // was not set.
    for (const SubOrigin& sub : c.subs) {
      std::string section = "sub:" + sub.tag;
      for (char& ch : section) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_EQ(after[section]["fidonet_origin"], sub.origin);
      before[section]["fidonet_origin"] = sub.origin;
    }
    EXPECT_EQ(after, before);
    // An unended last line gains a line end when the key goes after it, so the old text is given
    // the same one before comparing: "[sub:FSX:NEW]" counts as "[sub:FSX:NEW]\r\n" because that
    // file uses CR LF.
    std::string ended = c.ini;
    if (c.last_line_ended) ended += c.ini.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    EXPECT_EQ(other_lines(edit.bytes), other_lines(ended));
  }
}

TEST(SetSubOrigins, TellsSubsWithoutASectionAndASectionGivenTwice) {
  // missing holds indexes into the subs passed in, not names: A:NONE is the second sub, hence 1.
  MsgsIniEdit edit = set_sub_origins("[sub:A:B]\nx=1\n", {{"A:B", "o"}, {"A:NONE", "p"}});
  EXPECT_EQ(edit.missing, std::vector<std::size_t>{1});
  // The two headers differ in case and have another section between them, yet count as the same
  // one. The message numbers lines from 1 and quotes the second header as written.
  edit = set_sub_origins("[sub:A:B]\nx=1\n[other]\n[Sub:a:b]\n", {{"A:B", "o"}});
  EXPECT_EQ(edit.fault, "4: section [Sub:a:b] again (first on line 1)");
}

// ---- The run ------------------------------------------------------------------

std::string line60(std::string_view text) { return fixed_text(text, 60); }

/// A set with one echo per (area, lines).
void write_set(const std::string& name,
               const std::vector<std::pair<int, std::vector<std::string>>>& echoes) {
  EchoTable table = blank_table();
  for (const auto& [area, lines] : echoes) {
    // Slots are filled from 1, as are the origin lines below, so the count is raised before it is
    // used as an index.
    EchoEntry& entry = table.slots[++table.echo_count];
    entry.area_number = area;
    entry.origin_count = static_cast<int>(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) entry.origin_lines[i + 1] = line60(lines[i]);
  }
  write_file(name, origin_set_bytes(table));
}

// One section has the key and the other lacks it, so a single run goes through both setting and
// adding.
const std::string msgs_ini =
    "; Synchronet\r\n[sub:FIDO:CHAT]\r\n\tname=Chat\r\n\tfidonet_origin=old chat\r\n\r\n"
    "[sub:FIDO:NEWS]\r\n\tname=News\r\n";

struct SynchronetRun : ::testing::Test {
  ScopedTempDir dir;
  EchoOutputs outputs;
  void SetUp() override {
    // Area 12 has a single line, so its result is certain whatever is drawn; area 14 has two, so a
    // test must accept either. The lower-case tag fido:news has to find [sub:FIDO:NEWS].
    write_set("SETS.CTL", {{12, {"The Byte Barn"}}, {14, {"News at the Barn", "More news"}}});
    write_file("tags.txt", "12 FIDO:CHAT\n14 fido:news\n");
    write_file("msgs.ini", msgs_ini);
    outputs.tags = "tags.txt";
    outputs.synchronet = "msgs.ini";
  }
  /// The run's status, its causes in `causes`.
  int run(std::string& causes, std::string_view command_line = "SETS.CTL",
          std::vector<std::string> also = {}) {
    std::ostringstream out, err;
    PickerScreen screen{out, false, &err, true};
    // Passes the fixture's outputs by pointer, so a test can change a file name there before it
    // calls run.
    int status = picker_run(command_line, 7, screen, also, &outputs);
    causes = err.str();
    return status;
  }
};

TEST_F(SynchronetRun, EachTaggedSubGetsItsDrawnLineAndTheFileKeepsOwnerAndMode) {
  ASSERT_EQ(chmod("msgs.ini", 0640), 0);
  // Only root may give a file to another user, so the owner is set and checked only then; the mode
  // is checked in both cases.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown("msgs.ini", 1001, 1001), 0);
  }
  std::string causes;
  ASSERT_EQ(run(causes), 0) << causes;
  std::string bytes = read_file("msgs.ini");
  Ini ini = read_ini(bytes);
  EXPECT_EQ(ini["sub:fido:chat"]["fidonet_origin"], "The Byte Barn");
  const std::string news = ini["sub:fido:news"]["fidonet_origin"];
  EXPECT_TRUE(news == "News at the Barn" || news == "More news") << news;
  EXPECT_EQ(ini["sub:fido:news"]["name"], "News");
  // The key added to the news section is left out by other_lines, so the lists agree only if each
  // remaining line is unchanged and in its old order.
  EXPECT_EQ(other_lines(bytes), other_lines(msgs_ini));
  struct stat st {};
  ASSERT_EQ(stat("msgs.ini", &st), 0);
  // The mask drops the file type bits that stat puts in the same field.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 1001u);
  }
  // An exact list, so a temporary or backup file left behind by the write would fail the test.
  EXPECT_EQ(folder_entries("."), (std::vector<std::string>{"SETS.CTL", "msgs.ini", "tags.txt"}));
}

TEST_F(SynchronetRun, WhatCannotGoInWholeIsRefusedAndNothingIsWritten) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::vector<std::string>>> set;
    std::string tags;
    std::vector<std::string> also;
    std::string causes;
  } cases[] = {
      {"a line longer than the field, though not drawn",
       {{12, {"fits", std::string(51, 'x')}}, {14, {"ok", "also \x01 bad", " leading"}}},
       "12 FIDO:CHAT\n14 FIDO:NEWS\n",
       {},
       "tolva: SETS.CTL:12:2: 51 characters, over the 50 that fidonet_origin= holds\n"
       "tolva: SETS.CTL:14:2: a control character, which msgs.ini cannot hold\n"
       "tolva: SETS.CTL:14:3: a blank in front, which an INI reader drops\n"},
      {"a tag that names no section, an echo without a tag",
       {{12, {"one"}}, {13, {"two"}}, {14, {"three"}}},
       "12 FIDO:CHAT\n# news\n14 FIDO:GONE\n",
       {},
       "tolva: tags.txt: no tag for area 13 (echo 2 of the set)\n"},
      {"a tag that names no section",
       {{12, {"one"}}, {14, {"three"}}},
       "12 FIDO:CHAT\n# news\n14 FIDO:GONE\n",
       {},
       "tolva: tags.txt:3: no section [sub:FIDO:GONE] in msgs.ini\n"},
      {"an area twice among the sets",
       {{12, {"one"}}},
       "12 FIDO:CHAT\n",
       {"SETS.CTL"},
       "tolva: SETS.CTL:12: sub FIDO:CHAT given a second echo: a sub has one origin\n"},
      {"a bad tags file",
       {{12, {"one"}}},
       "12 FIDO:CHAT\n12 FIDO:NEWS\nxx\n",
       {},
       "tolva: tags.txt:2: area 12 tagged twice (first on line 1)\n"
       "tolva: tags.txt:3: \"xx\" is no area number of 1 to 200\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_set("SETS.CTL", c.set);
    write_file("tags.txt", c.tags);
    std::string causes;
    EXPECT_EQ(run(causes, "SETS.CTL", c.also), 65);
    EXPECT_EQ(causes, c.causes);
    // Also guards the next round: msgs.ini is not written afresh between cases, so each relies on
    // the one before having left it alone.
    EXPECT_EQ(read_file("msgs.ini"), msgs_ini);
    EXPECT_EQ(folder_entries("."), (std::vector<std::string>{"SETS.CTL", "msgs.ini", "tags.txt"}));
  }
}

TEST_F(SynchronetRun, AnMsgsIniThatIsNotThereOrNoFileIsTold) {
  std::string causes;
  outputs.synchronet = "none.ini";
  // A missing file and a folder in its place end with different statuses, 66 and 64, both apart
  // from the 65 for bad data.
  EXPECT_EQ(run(causes), 66);
  EXPECT_EQ(causes, "tolva: none.ini: No such file or directory\n");
  ASSERT_EQ(mkdir("folder.ini", 0755), 0);
  outputs.synchronet = "folder.ini";
  EXPECT_EQ(run(causes), 64);
  EXPECT_EQ(read_file("msgs.ini"), msgs_ini);
}

}  // namespace

namespace {

// Synchronet's own configuration program may save msgs.ini while the run
// has it in hand: that change is kept, and the run ends as busy.
TEST_F(SynchronetRun, AChangeMadeSinceTheReadIsNotWrittenOver) {
  PickerRequest request;
  // The plan reads msgs.ini here and keeps those bytes in read_as, so the write that follows
  // counts as a change made since the read.
  OutputPlan plan = plan_echo_outputs("SETS.CTL", 7, {}, outputs, request);
  const std::string changed = msgs_ini + "[sub:FIDO:ADDED]\r\n\tname=Added by the sysop\r\n";
  write_file("msgs.ini", changed);
  std::ostringstream out;
  try {
    write_plan(plan, out, nullptr);
    FAIL() << "written over";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind, FailureKind::busy);
    EXPECT_STREQ(failure.what(),
                 "msgs.ini: changed by another program while tolva read it; try again");
  }
  EXPECT_EQ(read_file("msgs.ini"), changed);
  // With the bytes back as they were read, the same plan goes through, so the refusal came from
  // the file's content and did not use up the plan.
  write_file("msgs.ini", msgs_ini);
  write_plan(plan, out, nullptr);
  EXPECT_EQ(read_file("msgs.ini"), plan.files[0].bytes);
}

}  // namespace
