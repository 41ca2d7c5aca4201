/*
 * Exercises the template parser, the renderer and the escapes through their public functions, on
 * sets built in memory. Tests of whole templates go through rendered(), which parses, renders and
 * turns a Failure into text beginning "refused: ", so one expected string can stand for an output
 * or a refusal. The escape test calls escaped_text directly, since it also needs bytes and
 * charsets that are easier to hand over alone. Expected texts are compared whole in nearly every
 * row, so a change of wording, column or line number in a message must be made here too.
 */
#include "picker/origin_template.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/process/failure.h"

namespace {

struct Echo {
  double area_number;
  std::vector<std::string> lines;  // filled to 60 as a set stores them
  std::string tag;
  // Counts from 1, as DrawnEcho does, and is ignored for an echo without lines.
  int drawn = 1;
};

/// A set of `echoes` and the template run's view of it.
struct Set {
  // Held on the heap because every DrawnEcho keeps a bare pointer to it: the table keeps its
  // address even if the Set is moved, but the echoes are valid only while the table lives.
  std::unique_ptr<EchoTable> table = std::make_unique<EchoTable>(picker_initial_table());
  std::vector<DrawnEcho> echoes;
  explicit Set(const std::vector<Echo>& given) {
    table->echo_count = static_cast<int>(given.size());
    // Slots count from 1 and the given echoes from 0, hence the slot - 1 below.
    for (int slot = 1; slot <= table->echo_count; ++slot) {
      const Echo& echo = given[slot - 1];
      EchoEntry& entry = table->slots[slot];
      entry.area_number = echo.area_number;
      entry.origin_count = static_cast<int>(echo.lines.size());
      // Lines count from 1 in the table too: lines[0] lands in origin_lines[1], so a drawn of 2
      // means the second string of the row.
      for (int line = 1; line <= entry.origin_count; ++line)
        entry.origin_lines[line] = fixed_text(echo.lines[line - 1], 60);
      // An echo without lines gets 0 as its drawn line, the same mark draw_sets leaves, and the
      // renderer skips it by that rule. SETS.CTL is the set name the expected refusals begin with.
      echoes.push_back(
          {"SETS.CTL", table.get(), slot, echo.lines.empty() ? 0 : echo.drawn, echo.tag});
    }
  }
};

/// The output, or "refused: " and the failure's text.
std::string rendered(std::string_view text, const std::vector<Echo>& echoes,
                     OriginCharset charset = OriginCharset::cp437) {
  // Parsing and rendering both report by throwing, so both stand inside the try and a row need not
  // say which of them refuses.
  try {
    Set set(echoes);
    return render_origin_template(parse_origin_template(text, "T.TPL"), set.echoes, charset);
  } catch (const Failure& failure) {
    // The kind is checked here once for every refusal, which lets the tables compare the text
    // alone. It has to be an EXPECT: gtest's ASSERT macros return without a value, which a
    // function returning a string cannot do.
    EXPECT_EQ(failure.kind, FailureKind::bad_data);
    return "refused: " + std::string(failure.what());
  }
}

const std::vector<Echo> two_echoes = {
    {12, {"The Byte Barn BBS", "It's $(rm -rf /) and `id` here"}, "FIDO_CHAT", 2},
    {7, {"Caf\x82 \xb0 corner"}, "LOCAL.Games"},
};

// Compares the whole output byte for byte, so line ends, the order of the echoes and the places
// where header and footer join the block are all covered.
TEST(OriginTemplate, WritesHeaderEachEchoAndFooter) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Echo> echoes;
    OriginCharset charset;
    std::string expected;
  };
  // In the braces row, {{{tag}}} is read from the left as {{, then {tag}, then }}, which gives
  // {FIDO_CHAT}. The lines holding {each} and {end} leave nothing behind, not even their line
  // ends: "a\n{each}\n{end}\n" gives "a\n".
  const Case cases[] = {
      {"every placeholder, LF",
       "# head\n{each}\n{area} {tag} {tag_lower} {origin}\n{end}\n# foot\n", two_echoes,
       OriginCharset::cp437,
       "# head\n12 FIDO_CHAT fido_chat It's $(rm -rf /) and `id` here\n"
       "7 LOCAL.Games local.games Caf\x82 \xb0 corner\n# foot\n"},
      {"CR LF kept, last line without a line end", "{each}\r\nArea {area}\r\n{end}\r\nend",
       two_echoes, OriginCharset::cp437, "Area 12\r\nArea 7\r\nend"},
      {"braces doubled, a block of two lines", "{{\n{each}\n  {{{tag}}}: {{x}}\n  }}\n{end}\n}}\n",
       two_echoes, OriginCharset::cp437,
       "{\n  {FIDO_CHAT}: {x}\n  }\n  {LOCAL.Games}: {x}\n  }\n}\n"},
      {"utf-8: the PC's bytes as their glyphs",
       "{each}\n{origin}\n{end}\n",
       {two_echoes[1]},
       OriginCharset::utf8,
       "Café ░ corner\n"},
      {"no echoes: header and footer",
       "a\n{each}\n{origin}\n{end}\nb\n",
       {},
       OriginCharset::cp437,
       "a\nb\n"},
      {"an empty block", "a\n{each}\n{end}\n", two_echoes, OriginCharset::cp437, "a\n"},
      {"trailing blanks of the field dropped, leading ones kept",
       "{each}\n[{origin}]\n{end}\n",
       {{3, {"  two in front"}, "", 1}},
       OriginCharset::cp437,
       "[  two in front]\n"},
      {"an echo without lines left out, as echoorig.ctl leaves it",
       "{each}\n{area} {origin}\n{end}\n",
       {{3, {}, "X", 1}, {4, {"y"}, "Y", 1}},
       OriginCharset::cp437,
       "4 y\n"},
      {"a fractional area as the picker writes it",
       "{each}\n{area}\n{end}\n",
       {{2.5, {"x"}, "", 1}},
       OriginCharset::cp437,
       "2.5\n"},
      {"every escape of a plain line",
       "{each}\n{origin|shell} {origin|json} {origin|ini} {origin|quoted} "
       "{origin|fidoconfig} {tag|shell}\n{end}\n",
       {{1, {"Plain BBS"}, "A", 1}},
       OriginCharset::cp437,
       "'Plain BBS' \"Plain BBS\" Plain BBS \"Plain BBS\" Plain BBS 'A'\n"},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since all rows share the one EXPECT below.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rendered(c.text, c.echoes, c.charset), c.expected);
  }
}

// Each row expects the complete refusal, so an extra message fails as surely as a missing one.
TEST(OriginTemplate, RefusesWhatItCannotTakeNamingEveryBadLine) {
  struct Case {
    std::string text;
    std::string refusal;
  };
  const Case cases[] = {
      {"{each}\n{orign}\n{end}\n",
       "T.TPL:2: unknown placeholder {orign} (there are {area}, {tag}, {tag_lower} and "
       "{origin}; {{ and }} stand for braces)"},
      {"{each}\n{origin|sh}\n{end}\n",
       "T.TPL:2: unknown escape |sh in {origin|sh} (there are |shell, |json, |ini, |quoted and "
       "|fidoconfig)"},
      {"{each}\n{origin|shell|json}\n{end}\n",
       "T.TPL:2: unknown escape |shell|json in {origin|shell|json} (there are |shell, |json, "
       "|ini, |quoted and |fidoconfig)"},
      {"{each}\n{ORIGIN}\n{end}\n",
       "T.TPL:2: unknown placeholder {ORIGIN} (there are {area}, {tag}, {tag_lower} and "
       "{origin}; {{ and }} stand for braces)"},
      {"{each}\n{}\n{end}\n",
       "T.TPL:2: unknown placeholder {} (there are {area}, {tag}, {tag_lower} and {origin}; {{ "
       "and }} stand for braces)"},
      {"{each}\nfunction() { return {origin}; }\n{end}\n",
       "T.TPL:2: unknown placeholder { return {origin} (there are {area}, {tag}, {tag_lower} and "
       "{origin}; {{ and }} stand for braces)"},
      {"{each}\na { b\n{end}\n",
       "T.TPL:2: a { at column 3 opens a placeholder that no } closes (write {{ for a brace)"},
      {"{each}\n{end}\nx } y\n",
       "T.TPL:3: a } that closes no placeholder at column 3 (write }} for a brace)"},
      {"{area}\n{each}\n{end}\n",
       "T.TPL:1: a placeholder outside {each} ... {end}, where there is no echo"},
      {"{each}\n{end}\n{origin}\n",
       "T.TPL:3: a placeholder outside {each} ... {end}, where there is no echo"},
      {"{each}\n{each}\n{end}\n{each}\n",
       "T.TPL:2: a second {each} (on line 1 already): a template repeats one block of lines\n"
       "T.TPL:4: a second {each} (on line 1 already): a template repeats one block of lines"},
      {"{end}\n{each}\n{end}\n", "T.TPL:1: {end} without an {each} before it"},
      {"a\n{each}\nb\n", "T.TPL:2: {each} without an {end} after it"},
      {"a\nb\n", "T.TPL:2: no line {each}: the template names no lines to write for the echoes"},
      {"", "T.TPL:1: no line {each}: the template names no lines to write for the echoes"},
      {"{each} \n{end}\n",
       "T.TPL:1: {each} stands alone on its line\n"
       "T.TPL:2: {end} without an {each} before it\n"
       "T.TPL:2: no line {each}: the template names no lines to write for the echoes"},
      // Every bad line is told; a line's first fault is its one.
      {"{x}\n{each}\n{y} {z}\n{end}\n",
       "T.TPL:1: unknown placeholder {x} (there are {area}, {tag}, {tag_lower} and {origin}; {{ "
       "and }} stand for braces)\n"
       "T.TPL:3: unknown placeholder {y} (there are {area}, {tag}, {tag_lower} and {origin}; {{ "
       "and }} stand for braces)"},
      // A byte that would steer a terminal is shown as its glyph.
      {"{each}\n{\x1b[2J}\n{end}\n",
       "T.TPL:2: unknown placeholder {←[2J} (there are {area}, {tag}, {tag_lower} and {origin}; "
       "{{ and }} stand for braces)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The echoes do not matter to these rows, as the template is refused before any echo is
    // rendered.
    EXPECT_EQ(rendered(c.text, two_echoes), "refused: " + c.refusal);
  }
}

TEST(OriginTemplate, ManyBadLinesAreCountedAfterTheFirstTwenty) {
  std::string text = "{each}\n";
  for (int i = 0; i < 25; ++i) text += "{bad}\n";
  text += "{end}\n";
  std::string r = rendered(text, two_echoes);
  EXPECT_NE(r.find("T.TPL:21: unknown placeholder {bad}"), std::string::npos) << r;
  EXPECT_EQ(r.find("T.TPL:22:"), std::string::npos) << r;
  // The count comes last, with no line end after it, and r is streamed so that a failure shows the
  // whole text.
  EXPECT_TRUE(r.ends_with("\nT.TPL: and 5 more")) << r;
}

TEST(OriginTemplate, TagsLineIsTheFirstThatNeedsTags) {
  EXPECT_EQ(parse_origin_template("{each}\n{origin}\n{end}\n", "T").tags_line, 0);
  EXPECT_EQ(
      parse_origin_template("{each}\n{area}\nx {tag_lower|shell}\n{tag}\n{end}\n", "T").tags_line,
      3);
}

TEST(OriginTemplateEscapes, SayTheTextOrTellWhyNot) {
  using E = TemplateEscape;
  struct Case {
    // A std::string rather than a const char*, so that the row with a NUL in the middle keeps all
    // three of its bytes.
    std::string text;
    TemplateEscape escape;
    OriginCharset charset;
    std::string expected;  ///< the escaped text, or "why: " and the reason
  };
  const OriginCharset pc = OriginCharset::cp437, utf8 = OriginCharset::utf8;
  const Case cases[] = {
      {"plain", E::none, pc, "plain"},
      {"a\nb", E::none, pc, "why: a line break (0x0A) at column 2, which would split the line"},
      {"", E::shell, pc, "''"},
      {"It's $(id) `id` $HOME \\ \"q\"", E::shell, pc, "'It'\\''s $(id) `id` $HOME \\ \"q\"'"},
      {"''", E::shell, pc, "''\\'''\\'''"},
      {"a\nb", E::shell, pc, "'a\nb'"},  // sh takes a line break inside quotes as it is
      {std::string("a\0b", 3), E::shell, pc, "why: a NUL byte, which no shell word can hold"},
      {"\"q\" \\ /", E::json, pc, "\"\\\"q\\\" \\\\ /\""},
      {"\x01\x1f\x7f\n\t", E::json, pc, "\"\\u0001\\u001f\\u007f\\n\\t\""},
      {"Caf\x82 \xb0\xff", E::json, pc, "\"Caf\\u00e9 \\u2591\\u00a0\""},
      {"Café ░", E::json, utf8, "\"Café ░\""},
      {"a = b ; c # d", E::ini, pc, "a = b ; c # d"},
      {" lead", E::ini, pc, "why: a blank at its start, which an INI reader drops"},
      {"tab\t", E::ini, pc, "why: a TAB at its end, which an INI reader drops"},
      {"a\nb", E::ini, pc, "why: a line break (0x0A) at column 2, which would split the line"},
      {"say 'hi' \\ #1", E::quoted, pc, "\"say 'hi' \\ #1\""},
      {"say \"hi\"", E::quoted, pc,
       "why: a double quote at column 5, which would end the quoted text there (there is no "
       "escape for it)"},
      {"Caf\x82 \"x\"", E::quoted, pc,
       "why: a double quote at column 6, which would end the quoted text there (there is no "
       "escape for it)"},
      {"Café \"x\"", E::quoted, utf8,
       "why: a double quote at column 6, which would end the quoted text there (there is no "
       "escape for it)"},
      {"BBS #1 of 2:280/464 \\o/ [x", E::fidoconfig, pc,
       "why: a '#' after a blank at column 5, where fidoconfig begins a comment"},
      {"BBS no.#1 \\o/ [x ] and ]", E::fidoconfig, pc,
       "why: a [NAME] at column 15, which fidoconfig replaces with an environment variable"},
      {"BBS no.#1 \\o/ x] [x", E::fidoconfig, pc, "BBS no.#1 \\o/ x] [x"},
      {"#1 BBS", E::fidoconfig, pc,
       "why: a '#' after a blank at column 1, where fidoconfig begins a comment"},
      {"tab\t#1", E::fidoconfig, pc,
       "why: a '#' after a blank at column 5, where fidoconfig begins a comment"},
      {"run `id`", E::fidoconfig, pc,
       "why: a backtick at column 5, where fidoconfig runs a command"},
      {"goes on \\", E::fidoconfig, pc,
       "why: a '\\' at its end, which fidoconfig reads as the line going on in the next"},
      {" lead", E::fidoconfig, pc, "why: a blank at its start, which fidoconfig drops"},
      {"", E::fidoconfig, pc, "why: an empty origin, which leaves the keyword without a value"},
  };
  for (const Case& c : cases) {
    // The escape's number is added because one text can occur under several escapes, as "a\nb"
    // does.
    SCOPED_TRACE(c.text + " " + std::to_string(static_cast<int>(c.escape)));
    // Declared inside the loop so that it starts empty for each row: an empty why is the sign of
    // success.
    std::string why;
    std::string out = escaped_text(c.text, c.escape, c.charset, why);
    // The branch follows what the function did, not what the row wants. A row that expects a
    // refusal still fails if the text is accepted, since the output then differs from its "why: "
    // string.
    if (why.empty()) {
      EXPECT_EQ(out, c.expected);
    } else {
      // A refusal must leave no half-escaped text behind for a caller to write.
      EXPECT_EQ(out, "");
      EXPECT_EQ("why: " + why, c.expected);
    }
  }
}

// Every line of an echo must be sayable, not only the one drawn today, so
// that a set that cannot be written fails on the day it is made, not on the
// day its bad line comes up.
TEST(OriginTemplate, RefusesAnEchoWhoseOtherLineCannotBeSaid) {
  const std::vector<Echo> echoes = {
      {12, {"Fine", "Say \"hi\"", "Fine too", "#1 in town"}, "CHAT", 1},
      {12, {"Say \"hi\" again"}, "CHAT2", 1},
  };
  EXPECT_EQ(
      rendered("{each}\nOrigin {origin|quoted}\n{origin|fidoconfig}\n{origin|quoted}\n{end}\n",
               echoes),
      "refused: "
      "SETS.CTL:12:2: echo 1 (area 12): a double quote at column 5, which would end the "
      "quoted text there (there is no escape for it) (T.TPL:2)\n"
      "SETS.CTL:12:4: echo 1 (area 12): a '#' after a blank at column 1, where fidoconfig "
      "begins a comment (T.TPL:3)\n"
      "SETS.CTL:12:1: echo 2 (area 12): a double quote at column 5, which would end the "
      "quoted text there (there is no escape for it) (T.TPL:2)");
  // The same echoes pass with |shell, so a line is bad only for an escape the template really
  // uses.
  EXPECT_EQ(rendered("{each}\n{origin|shell}\n{end}\n", echoes), "'Fine'\n'Say \"hi\" again'\n");
}

TEST(OriginTemplate, RefusesAnEchoWithoutTheTagItNames) {
  // The second echo has lines but no tag.
  const std::vector<Echo> echoes = {{12, {"a"}, "CHAT", 1}, {40, {"b"}, "", 1}};
  // A missing tag does no harm while the template names none. Once it does, the whole output is
  // refused, although echo 12 has its tag, and the message gives only the area because no origin
  // line is at fault.
  EXPECT_EQ(rendered("{each}\n{area}\n{end}\n", echoes), "12\n40\n");
  EXPECT_EQ(rendered("{each}\n{area}\n{tag_lower|json}\n{end}\n", echoes),
            "refused: SETS.CTL:40: no tag for this echo's area, which the template names "
            "(T.TPL:3)");
}

}  // namespace
