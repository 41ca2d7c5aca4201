// The templates in examples/templates, run by the real tolva on a small set
// and read back as the software each is for reads it: GoldED+'s Group
// blocks and FidoGate's areas lines by their double quotes, fidoconfig by
// its comment, continuation and expansion rules, the shell form by sh, the
// JSON Lines form by Python's json, and crashwrite's command lines by
// crashwrite itself, whose packets must carry each echo's drawn line.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/text/cp437.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/pipe_run.h"
#include "tests/support/files/temp_folder.h"

namespace {

/// Debian's Python, which scripts/install-deps installs for the tests.
const std::string python3 = "/usr/bin/python3";

const std::string examples = std::string(KEST_SOURCE_DIR) + "/examples/templates/";

/// The echoes of the fixture set: areas 12, 7 and 40, tagged by tags.txt.
const std::vector<std::string> tags = {"FIDO_CHAT", "LOCAL_GAMES", "Ham.Radio"};

/// Lines every escape can say: PC letters and shades, a quote, a backslash,
/// a dollar, a percent, a '#' that follows no blank.
const std::vector<EchoLines> sayable_set = {
    {12,
     {"The Byte Barn BBS - doors open all night", "Caf\x82 \xb0 corner, it's 2:280/464",
      "Back\\slash, $HOME and 50% off"}},
    {7, {"Trade Wars spoken here", "No.#1 for LORD"}},
    {40, {"  73 de the Byte Barn"}},
};

/// Lines that only a shell word, JSON and INI can say: a quote, $(...) and
/// backticks that must never run, double quotes, a comment sign, [HOME].
const std::vector<EchoLines> hostile_set = {
    {12, {"It's $(touch PWNED) and `touch PWNED2`", "\"Quoted\" \\ back ; semi # hash [HOME]"}},
    {7, {"Plain as can be"}},
    {40, {"Fine, if 'quoted'"}},
};

struct FtnTemplates : ::testing::Test {
  ScopedTempDir dir;
  void SetUp() override {
    write_file("tags.txt", "# the board's echoes\n12 FIDO_CHAT\n7 LOCAL_GAMES\n40 Ham.Radio\n");
  }
  void use_set(const std::vector<EchoLines>& echoes) {
    write_file("SETS.CTL", set_file_bytes(echoes));
  }
  /// The text of each echo's line that echoorig.ctl gets for `seed`, its
  /// trailing blanks dropped: what every output of the same seed must carry.
  std::vector<std::string> drawn(int seed) {
    PipeRunResult r = run_piped(
        TOLVA_PROGRAM, {"--dry-run", "--seed=" + std::to_string(seed), "SETS.CTL"}, dir.path);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> texts;
    for (std::size_t at = 0; at + 66 <= r.out.size(); at += 66) {
      std::string text = r.out.substr(at + 4, 60);
      text.erase(text.find_last_not_of(' ') + 1);
      texts.push_back(text);
    }
    return texts;
  }
  PipeRunResult tolva(std::vector<std::string> arguments) {
    arguments.push_back("SETS.CTL");
    return run_piped(TOLVA_PROGRAM, arguments, dir.path);
  }
};

/// The text's lines, without their LF.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

/// What follows `keyword` on a line that begins with it (blanks in front
/// allowed), for each such line.
std::vector<std::string> values_of(const std::string& text, const std::string& keyword) {
  std::vector<std::string> values;
  for (std::string line : lines_of(text)) {
    line.erase(0, line.find_first_not_of(" \t"));
    if (line.compare(0, keyword.size() + 1, keyword + " ") == 0)
      values.push_back(line.substr(keyword.size() + 1));
  }
  return values;
}

/// GoldED+'s reading of a value: blanks around it dropped, then the double
/// quotes around it.
std::string golded_value(std::string value) {
  value.erase(0, value.find_first_not_of(" \t"));
  value.erase(value.find_last_not_of(" \t") + 1);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return value;
}

/// A line cut into words at blanks, a word that begins with a double quote
/// running to the next one (FidoGate's and crashmail's reading: no escapes).
std::vector<std::string> quoted_words(const std::string& line) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
    } else if (line[i] == '"') {
      std::size_t close = line.find('"', i + 1);
      words.push_back(line.substr(i + 1, close - i - 1));
      i = close == std::string::npos ? line.size() : close + 1;
    } else {
      std::size_t end = line.find_first_of(" \t", i);
      words.push_back(line.substr(i, end - i));
      i = end == std::string::npos ? line.size() : end;
    }
  }
  return words;
}

/// fidoconfig's reading of a file: a '\' at a line's end joins the next
/// line, a '#' at the start or after a blank begins a comment, [NAME] is
/// the environment variable and `...` a command's output (here marked, as
/// nothing must reach it); then KEYWORD VALUE with blanks around dropped.
std::map<std::string, std::string> fidoconfig_values(std::string text) {
  for (std::size_t at; (at = text.find("\\\n")) != std::string::npos;) text.erase(at, 2);
  std::map<std::string, std::string> values;
  for (std::string line : lines_of(text)) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
        line.erase(i);
        break;
      }
    }
    for (std::size_t open; (open = line.find('[')) != std::string::npos;) {
      std::size_t close = line.find(']', open);
      if (close == std::string::npos) break;
      const char* value = std::getenv(line.substr(open + 1, close - open - 1).c_str());
      line.replace(open, close - open + 1, value ? value : "");
    }
    for (std::size_t open; (open = line.find('`')) != std::string::npos;) {
      std::size_t close = line.find('`', open + 1);
      line.replace(open, close == std::string::npos ? 1 : close - open + 1, "<ran a command>");
    }
    line.erase(0, line.find_first_not_of(" \t"));
    line.erase(line.find_last_not_of(" \t") + 1);
    if (line.empty()) continue;
    std::size_t blank = line.find_first_of(" \t");
    std::string value = blank == std::string::npos ? "" : line.substr(blank);
    value.erase(0, value.find_first_not_of(" \t"));
    values[line.substr(0, blank)] = value;
  }
  return values;
}

TEST_F(FtnTemplates, GoldedGroupsCarryEachEchosDrawnLine) {
  use_set(sayable_set);
  for (int seed : {1, 2, 5}) {
    SCOPED_TRACE(seed);
    PipeRunResult r = tolva({"--seed=" + std::to_string(seed), "--tags=tags.txt",
                             "--template=" + examples + "golded-groups.tpl"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(values_of(r.out, "Group"), tags);
    std::vector<std::string> origins;
    for (const std::string& value : values_of(r.out, "Origin"))
      origins.push_back(golded_value(value));
    EXPECT_EQ(origins, drawn(seed));
    EXPECT_NE(r.out.find("\nEndGroup\n"), std::string::npos);
  }
}

TEST_F(FtnTemplates, FidogateAreasLinesCarryEachEchosDrawnLine) {
  use_set(sayable_set);
  PipeRunResult r =
      tolva({"--seed=3", "--tags=tags.txt", "--template=" + examples + "fidogate-areas.tpl"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> areas, groups, origins;
  std::size_t start = 0;
  while (start < r.out.size()) {
    std::size_t end = r.out.find('\n', start);
    std::string line = r.out.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> words = quoted_words(line);
    ASSERT_EQ(words.size(), 4u) << line;
    areas.push_back(words[0]);
    groups.push_back(words[1]);
    EXPECT_EQ(words[2], "-o");
    origins.push_back(words[3]);
  }
  EXPECT_EQ(areas, tags);
  EXPECT_EQ(groups,
            (std::vector<std::string>{"fido.fido_chat", "fido.local_games", "fido.ham.radio"}));
  EXPECT_EQ(origins, drawn(3));
}

TEST_F(FtnTemplates, FidoconfigIncludeReadsBackAsTheDrawnLine) {
  // fidoconfig has one Origin: a set of one echo, each of its lines.
  for (const std::string& line : sayable_set[0].lines) {
    SCOPED_TRACE(line);
    use_set({{12, {line}}});
    PipeRunResult r = tolva({"--template=" + examples + "hpt-origin.tpl", "--output=origin.inc"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::map<std::string, std::string> values = fidoconfig_values(read_file("origin.inc"));
    EXPECT_EQ(values.size(), 1u);
    EXPECT_EQ(values["Origin"], drawn(1).at(0));
  }
  // What fidoconfig would read more into is refused, and nothing written.
  write_file("origin.inc", "Origin as it was\n");
  use_set(hostile_set);
  PipeRunResult r =
      tolva({"-q", "--template=" + examples + "hpt-origin.tpl", "--output=origin.inc"});
  EXPECT_EQ(r.exit_code, 65);
  const std::string where = "(" + examples + "hpt-origin.tpl:7)";
  EXPECT_EQ(r.err,
            "tolva: SETS.CTL:12:1: a backtick at column 25, where fidoconfig runs a command " +
                where +
                "\ntolva: SETS.CTL:12:2: a '#' after a blank at column 24, where fidoconfig "
                "begins a comment " +
                where + "\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file("origin.inc"), "Origin as it was\n");
}

// Sourced by sh, the shell form gives back every line byte for byte; the
// quote, $(...) and backticks in them run nothing.
TEST_F(FtnTemplates, ShellFormGivesBackTheLinesAndRunsNothing) {
  use_set(hostile_set);
  for (int seed : {1, 2, 4}) {
    SCOPED_TRACE(seed);
    PipeRunResult r = tolva({"--seed=" + std::to_string(seed), "--tags=tags.txt",
                             "--template=" + examples + "origins.sh.tpl", "--output=origins.sh"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string script = ". ./origins.sh";
    for (const std::string& tag : tags) script += " && origin_of '" + tag + "'";
    script += " && ! origin_of NO_SUCH_ECHO";
    PipeRunResult sh = run_piped("/bin/sh", {"-c", script}, dir.path);
    EXPECT_EQ(sh.exit_code, 0) << sh.err;
    std::string expected;
    for (const std::string& text : drawn(seed)) expected += text + "\n";
    EXPECT_EQ(sh.out, expected);
    EXPECT_FALSE(file_exists("PWNED"));
    EXPECT_FALSE(file_exists("PWNED2"));
  }
}

TEST_F(FtnTemplates, JsonLinesReadBackByPythonsJson) {
  use_set(hostile_set);
  write_file(
      "SETS.CTL",
      set_file_bytes({hostile_set[0], {7, {"Caf\x82 \xb0\x01 and a \ttab"}}, hostile_set[2]}));
  const char* reader =
      "import json, sys\n"
      "for line in open(sys.argv[1], encoding='utf-8'):\n"
      "    e = json.loads(line)\n"
      "    sys.stdout.buffer.write(('%d %s %s\\n' % (e['area'], e['tag'], e['origin']))"
      ".encode('utf-8'))\n";
  for (const char* charset : {"cp437", "utf-8"}) {
    SCOPED_TRACE(charset);
    PipeRunResult r =
        tolva({"--seed=7", "--tags=tags.txt", std::string("--charset=") + charset,
               "--template=" + examples + "origins.jsonl.tpl", "--output=origins.jsonl"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    PipeRunResult py = run_piped(python3, {"-c", reader, "origins.jsonl"}, dir.path);
    ASSERT_EQ(py.exit_code, 0) << py.err;
    std::vector<std::string> texts = drawn(7);
    const int areas[] = {12, 7, 40};
    std::string expected;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // A control byte is a control character in the PC's bytes, its glyph
      // in UTF-8, where every PC byte is written as what it shows.
      std::string text = std::string(charset) == "utf-8" ? cp437_to_utf8(texts[i]) : texts[i];
      if (std::string(charset) == "cp437") {
        std::string glyphs;
        for (char c : text)
          glyphs += static_cast<unsigned char>(c) >= 0x80 ? cp437_to_utf8(std::string(1, c))
                                                          : std::string(1, c);
        text = glyphs;
      }
      expected += std::to_string(areas[i]) + " " + tags[i] + " " + text + "\n";
    }
    EXPECT_EQ(py.out, expected);
  }
}

TEST_F(FtnTemplates, IniValuesReadBackByPythonsConfigparser) {
  use_set(hostile_set);
  write_file("ini.tpl", "; made by tolva\n{each}\n[{tag}]\norigin = {origin|ini}\n{end}\n");
  PipeRunResult r = tolva({"--seed=9", "--tags=tags.txt", "--template=ini.tpl", "--output=o.ini"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  PipeRunResult py = run_piped(python3,
                               {"-c",
                                "import configparser, sys\n"
                                "c = configparser.ConfigParser(interpolation=None)\n"
                                "c.read('o.ini', encoding='latin-1')\n"
                                "for s in c.sections(): sys.stdout.buffer.write((c[s]['origin'] + "
                                "'\\n').encode('latin-1'))\n"},
                               dir.path);
  ASSERT_EQ(py.exit_code, 0) << py.err;
  std::string expected;
  for (const std::string& text : drawn(9)) expected += text + "\n";
  EXPECT_EQ(py.out, expected);
  // A blank in front, which an INI reader drops, is refused.
  use_set(sayable_set);
  r = tolva({"--tags=tags.txt", "--template=ini.tpl", "--output=o.ini"});
  EXPECT_EQ(r.exit_code, 65);
  EXPECT_EQ(r.err,
            "tolva: SETS.CTL:40:1: a blank at its start, which an INI reader drops (ini.tpl:4)\n");
}

/// The origin line of each echomail message in the packets of `folder`, by
/// its AREA: line, without the address after it.
std::map<std::string, std::string> packet_origins(const std::string& folder) {
  std::map<std::string, std::string> origins;
  DIR* d = opendir(folder.c_str());
  if (!d) return origins;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (!name.ends_with(".pkt")) continue;
    const std::string bytes = read_file(folder + "/" + name);
    for (std::size_t at = 0; (at = bytes.find("AREA:", at)) != std::string::npos;) {
      std::size_t end = bytes.find('\r', at);
      std::string area = bytes.substr(at + 5, end - at - 5);
      std::size_t origin = bytes.find("\r * Origin: ", end);
      if (origin == std::string::npos) break;
      origin += 12;
      std::size_t origin_end = bytes.find('\r', origin);
      std::string line = bytes.substr(origin, origin_end - origin);
      line.erase(line.rfind(" ("));
      origins[area] = line;
      at = origin_end;
    }
  }
  closedir(d);
  return origins;
}

// crashwrite (Debian's crashmail) runs the command lines the template made
// and writes a packet for each echo, whose origin line is the drawn one,
// quote, $(...) and backticks and all.
TEST_F(FtnTemplates, CrashwritePacketsCarryEachEchosDrawnLine) {
  if (run_piped("/bin/sh", {"-c", "command -v crashwrite"}, dir.path).exit_code != 0)
    GTEST_SKIP() << "crashwrite is not installed (Debian's crashmail; scripts/install-deps)";
  use_set(hostile_set);
  write_file("notice.txt", "The board is open all night.\n");
  ASSERT_EQ(mkdir("packets", 0755), 0);
  for (int seed : {1, 2}) {
    SCOPED_TRACE(seed);
    PipeRunResult r =
        tolva({"--seed=" + std::to_string(seed), "--tags=tags.txt",
               "--template=" + examples + "crashwrite.sh.tpl", "--output=post-notice.sh"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    PipeRunResult sh = run_piped("/bin/sh", {"post-notice.sh"}, dir.path, "",
                                 {{"PKTDIR", dir.path + "/packets"},
                                  {"NOTICE", dir.path + "/notice.txt"},
                                  {"FROMADDR", "2:280/464"}});
    ASSERT_EQ(sh.exit_code, 0) << sh.out << sh.err;
    std::map<std::string, std::string> expected;
    std::vector<std::string> texts = drawn(seed);
    for (std::size_t i = 0; i < tags.size(); ++i) expected[tags[i]] = texts[i];
    EXPECT_EQ(packet_origins(dir.path + "/packets"), expected);
    EXPECT_FALSE(file_exists("PWNED"));
    EXPECT_FALSE(file_exists("PWNED2"));
    for (const std::string& name : folder_entries("packets")) unlink(("packets/" + name).c_str());
  }
}

// An output that is a file the run reads would destroy it: refused with
// 64 before anything is written, whatever the case or the link it is named
// by.
TEST_F(FtnTemplates, AnOutputThatTheRunReadsIsRefused) {
  use_set(sayable_set);
  write_file("t.tpl", "{each}\n{area}\n{end}\n");
  ASSERT_EQ(symlink("SETS.CTL", "link.ctl"), 0);
  const std::string set = read_file("SETS.CTL");
  for (const char* output : {"SETS.CTL", "sets.ctl", "link.ctl", "T.TPL", "tags.txt"}) {
    SCOPED_TRACE(output);
    PipeRunResult r =
        tolva({"-q", "--tags=tags.txt", "--template=t.tpl", std::string("--output=") + output});
    EXPECT_EQ(r.exit_code, 64) << r.err;
    EXPECT_NE(r.err.find("--output would write over "), std::string::npos) << r.err;
    EXPECT_EQ(read_file("SETS.CTL"), set);
    EXPECT_EQ(read_file("t.tpl"), "{each}\n{area}\n{end}\n");
  }
}

// A line that GoldED+'s double quotes cannot hold stops the run before any
// output: nothing on standard output, an old output file as it was.
TEST_F(FtnTemplates, ALineTheQuotesCannotHoldStopsTheRunBeforeAnyOutput) {
  use_set(hostile_set);
  const std::string where = "(" + examples + "golded-groups.tpl:7)";
  const std::string refusal =
      "tolva: SETS.CTL:12:2: a double quote at column 1, which would end the quoted text there "
      "(there is no escape for it) " +
      where + "\n";
  PipeRunResult r = tolva({"--tags=tags.txt", "--template=" + examples + "golded-groups.tpl"});
  EXPECT_EQ(r.exit_code, 65);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, refusal);
  write_file("origins.cfg", "old\n");
  for (const char* dry : {"--dry-run", "-q"}) {
    r = tolva({dry, "--tags=tags.txt", "--template=" + examples + "golded-groups.tpl",
               "--output=origins.cfg"});
    EXPECT_EQ(r.exit_code, 65) << dry;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, refusal);
    EXPECT_EQ(read_file("origins.cfg"), "old\n");
  }
}

}  // namespace

namespace {

// ---- The how-to: docs/ftn-software.md --------------------------------------

/// The folders the how-to names, each made a folder of the same name under
/// the test's scratch folder; the examples are the source tree's.
const char* const how_to_folders[] = {"/srv/bbs",    "/sbbs",          "/mystic",
                                      "/home/sysop", "/var/spool/ftn", "/etc/fidogate",
                                      "/etc/husky",  "/etc/ftn"};
const std::string installed_examples = "/usr/share/doc/kest/examples";

/// `text` with every folder of the how-to put under `root`.
std::string under(const std::string& text, const std::string& root) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text.compare(i, installed_examples.size(), installed_examples) == 0) {
      out += std::string(KEST_SOURCE_DIR) + "/examples";
      i += installed_examples.size();
      continue;
    }
    for (const char* folder : how_to_folders) {
      const std::string f = folder;
      if (text.compare(i, f.size(), f) == 0 && (i == 0 || text[i - 1] != '/') &&
          (i + f.size() == text.size() || text[i + f.size()] == '/' || text[i + f.size()] == ' ')) {
        out += root + f;
        i += f.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

/// A step of the how-to: a file to write or a block to run.
struct HowToStep {
  std::string file;  ///< the file a block gives, "" for a block to run
  std::string language;
  std::string text;
};

/// The blocks after "<!-- file: PATH -->" and "<!-- run -->" lines, in order.
std::vector<HowToStep> how_to_steps(const std::string& page) {
  std::vector<HowToStep> steps;
  const std::vector<std::string> lines = lines_of(page);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    HowToStep step;
    if (lines[i].starts_with("<!-- file: ")) {
      step.file = lines[i].substr(11, lines[i].size() - 11 - 4);
    } else if (lines[i] != "<!-- run -->") {
      continue;
    }
    EXPECT_TRUE(lines[i + 1].starts_with("```")) << lines[i];
    step.language = lines[i + 1].substr(3);
    for (i += 2; i < lines.size() && lines[i] != "```"; ++i) step.text += lines[i] + "\n";
    steps.push_back(step);
  }
  return steps;
}

bool is_one_of(const std::string& text, const EchoLines& echo) {
  for (const std::string& line : echo.lines)
    if (line == text) return true;
  return false;
}

std::string lines_file(const EchoLines& echo) {
  std::string text;
  for (const std::string& line : echo.lines) text += line + "\n";
  return text;
}

// Every step of the how-to, as it stands on the page: the files it shows
// are written, the commands and the cron lines' commands run with sh; then
// each software's file is read as that software reads it.
TEST(FtnSoftwareHowTo, RecipesRunAsWritten) {
  if (run_piped("/bin/sh", {"-c", "command -v crashwrite"}, "/").exit_code != 0)
    GTEST_SKIP() << "crashwrite is not installed (Debian's crashmail; scripts/install-deps)";
  ScopedTempDir dir;
  const std::string root = dir.path;
  for (const char* folder :
       {"/srv/bbs", "/sbbs/ctrl", "/mystic/origins", "/home/sysop/golded/origins",
        "/var/spool/ftn/squish", "/var/spool/ftn/crashwrite", "/etc/fidogate", "/etc/husky",
        "/etc/ftn"}) {
    ASSERT_EQ(run_piped("/bin/mkdir", {"-p", root + folder}, "/").exit_code, 0);
  }
  const EchoLines chat = {
      12,
      {"The Byte Barn BBS - doors open all night", "Caf\x82 \xb0 corner: it's 2:280/464",
       "Back\\slash, $HOME and 50% off"}};
  const EchoLines games = {7, {"Trade Wars spoken here", "No.#1 for LORD"}};
  const EchoLines board = {1, {"The Byte Barn BBS, Anytown", "Byte Barn: doors & files"}};
  write_file(root + "/srv/bbs/SETS.CTL", set_file_bytes({chat, games}));
  write_file(root + "/srv/bbs/HPT.SET", set_file_bytes({board}));
  const std::string other_sub = "[sub:Local:GENERAL]\n\tdescription=General\n\n";
  write_file(root + "/sbbs/ctrl/msgs.ini",
             "; Synchronet message areas\n[sub:FidoNet:FIDO_CHAT]\n\tdescription=Chat\n"
             "\tfidonet_origin=An old line\n\n" +
                 other_sub + "[sub:FidoNet:LOCAL_GAMES]\n\tdescription=Games\n");
  write_file(root + "/home/sysop/golded/origins/fido_chat.sdx", "stale offsets");

  const std::string tolva_folder =
      std::string(TOLVA_PROGRAM).substr(0, std::string(TOLVA_PROGRAM).rfind('/'));
  const std::vector<std::pair<std::string, std::string>> environment = {
      {"PATH", tolva_folder + ":/usr/bin:/bin"}};
  int commands = 0;
  for (const HowToStep& step :
       how_to_steps(read_file(std::string(KEST_SOURCE_DIR) + "/docs/ftn-software.md"))) {
    if (!step.file.empty()) {
      write_file(under(step.file, root), step.text);
      continue;
    }
    std::vector<std::string> runs;
    if (step.language == "crontab") {
      for (std::size_t start = 0; start < step.text.size();) {
        std::size_t end = step.text.find('\n', start);
        std::string line = step.text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        std::size_t at = 0;
        for (int field = 0; field < 5; ++field) {
          at = line.find_first_not_of(' ', at);
          at = line.find(' ', at);
        }
        runs.push_back(line.substr(line.find_first_not_of(' ', at)));
      }
    } else {
      EXPECT_EQ(step.language, "sh");
      runs.push_back(step.text);
    }
    for (const std::string& run : runs) {
      SCOPED_TRACE(run);
      PipeRunResult r = run_piped("/bin/sh", {"-ec", under(run, root)}, root, "", environment);
      EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
      ++commands;
    }
  }
  EXPECT_GE(commands, 12);

  // Synchronet: msgs.ini read as an INI reader does; the other sub as it was.
  PipeRunResult ini = run_piped(
      python3,
      {"-c",
       "import configparser, sys\n"
       "c = configparser.ConfigParser(interpolation=None)\n"
       "c.read(sys.argv[1], encoding='latin-1')\n"
       "for s in ('sub:FidoNet:FIDO_CHAT', 'sub:FidoNet:LOCAL_GAMES'):\n"
       "    sys.stdout.buffer.write((c[s]['fidonet_origin'] + '\\n').encode('latin-1'))\n",
       root + "/sbbs/ctrl/msgs.ini"},
      root);
  ASSERT_EQ(ini.exit_code, 0) << ini.err;
  std::size_t newline = ini.out.find('\n');
  EXPECT_TRUE(is_one_of(ini.out.substr(0, newline), chat)) << ini.out;
  EXPECT_TRUE(is_one_of(ini.out.substr(newline + 1, ini.out.size() - newline - 2), games))
      << ini.out;
  EXPECT_NE(read_file(root + "/sbbs/ctrl/msgs.ini").find(other_sub), std::string::npos);

  // Mystic, GoldED+'s per-message files, MsgEd: every line of the echo.
  for (const std::string folder :
       {"/mystic/origins/", "/home/sysop/golded/origins/", "/var/spool/ftn/squish/"}) {
    const std::string extension = folder.find("squish") != std::string::npos ? ".sqo" : ".txt";
    EXPECT_EQ(read_file(root + folder + "fido_chat" + extension), lines_file(chat)) << folder;
    EXPECT_EQ(read_file(root + folder + "local_games" + extension), lines_file(games)) << folder;
  }
  EXPECT_FALSE(file_exists(root + "/home/sysop/golded/origins/fido_chat.sdx"));

  // GoldED+'s Group blocks, FidoGate's areas, fidoconfig's include.
  const std::string groups = read_file(root + "/home/sysop/golded/origins.cfg");
  EXPECT_EQ(values_of(groups, "Group"), (std::vector<std::string>{"FIDO_CHAT", "LOCAL_GAMES"}));
  std::vector<std::string> golded = values_of(groups, "Origin");
  ASSERT_EQ(golded.size(), 2u);
  EXPECT_TRUE(is_one_of(golded_value(golded[0]), chat)) << groups;
  EXPECT_TRUE(is_one_of(golded_value(golded[1]), games)) << groups;
  std::vector<std::string> gated;
  const std::string areas = read_file(root + "/etc/fidogate/areas");
  for (std::size_t start = 0; start < areas.size();) {
    std::size_t end = areas.find('\n', start);
    std::string line = areas.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> words = quoted_words(line);
    ASSERT_EQ(words.size(), 4u) << line;
    gated.push_back(words[3]);
  }
  ASSERT_EQ(gated.size(), 2u) << areas;
  EXPECT_TRUE(is_one_of(gated[0], chat));
  EXPECT_TRUE(is_one_of(gated[1], games));
  std::map<std::string, std::string> fidoconfig =
      fidoconfig_values(read_file(root + "/etc/husky/origin.inc"));
  EXPECT_TRUE(is_one_of(fidoconfig["Origin"], board)) << fidoconfig["Origin"];

  // crashwrite's packets.
  std::map<std::string, std::string> posted = packet_origins(root + "/var/spool/ftn/crashwrite");
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_TRUE(is_one_of(posted["FIDO_CHAT"], chat)) << posted["FIDO_CHAT"];
  EXPECT_TRUE(is_one_of(posted["LOCAL_GAMES"], games)) << posted["LOCAL_GAMES"];
}

}  // namespace

namespace {

// On a terminal a template's text is shown by its glyphs, in either
// charset, and no byte of the set or the template reaches it raw: an Esc
// in the template clears nothing.
TEST(TemplateOnATerminal, IsShownByItsGlyphs) {
  ScopedTempDir dir;
  write_file("SETS.CTL", set_file_bytes({{12, {"Caf\x82 \xb0\x01 corner"}}}));
  write_file("t.tpl", "\x1b[2J{{\n{each}\n{area} {origin}\n{end}\n");
  for (const char* charset : {"cp437", "utf-8"}) {
    SCOPED_TRACE(charset);
    TerminalRun run(
        tolva_in(dir.path, {"--template=t.tpl", std::string("--charset=") + charset, "SETS.CTL"}));
    ASSERT_TRUE(run.wait_for_exit());
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(run.output().find('\x1b'), std::string::npos) << run.output();
    EXPECT_NE(run.screen_text().find("←[2J{\n12 Café ░☺ corner"), std::string::npos)
        << run.screen_text();
  }
}

// --check --for measures with the target's limits and reports as --check
// does: one line per finding, status 1.
TEST(CheckFor, EachTargetReportsAsTheCheckDoes) {
  ScopedTempDir dir;
  write_file("SETS.CTL", set_file_bytes({{12, {std::string(51, 'x'), "\"Quoted BBS\""}}}));
  struct Case {
    const char* target;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {"ftn", 0, ""},
      {"synchronet", 1,
       "SETS.CTL:12:1: 51 characters, 1 over the 50 that Synchronet's fidonet_origin= holds\n"},
      {"mystic", 1,
       "SETS.CTL:12:1: 51 characters, 1 over the 50 that Mystic's Origin field holds\n"},
      {"golded", 1, "SETS.CTL:12:2: double quotes around it, which GoldED+ strips\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    PipeRunResult r =
        run_piped(TOLVA_PROGRAM,
                  {"--check=2:280/464", std::string("--for=") + c.target, "SETS.CTL"}, dir.path);
    EXPECT_EQ(r.exit_code, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
  PipeRunResult r =
      run_piped(TOLVA_PROGRAM, {"--check=2:280/464", "--for=sbbs", "SETS.CTL"}, dir.path);
  EXPECT_EQ(r.exit_code, 64);
}

}  // namespace
