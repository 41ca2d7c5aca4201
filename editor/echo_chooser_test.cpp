/*
 * Drives the echo chooser and the echo screen with key scripts, then checks the screen drawn, the
 * step returned and the echo left open. A test first fills its fixture with a set whose area
 * numbers and names reveal the slot, then shows one screen at a time. A result of nullopt means
 * that the script ran out while the screen was still waiting. The open set stays in the fixture
 * between calls, so the chooser must open an echo, or the test do so itself, before the echo
 * screen is shown.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "tests/support/screens/editor_fixture.h"

using editor_test::echo_entry;
using editor_test::echo_table;
using editor_test::EditorFixture;

namespace {

// A set of `count` echoes; echo n has area number 100 + n, n origin lines
// (at most 35) and the name "Echo n".
void open_echoes(EditorFixture& f, int count) {
  std::vector<EchoEntry> entries;
  std::vector<std::string> names;
  for (int n = 1; n <= count; ++n) {
    // The cap keeps an echo within the 35 lines it can hold, however large n gets.
    entries.push_back(echo_entry(100 + n, std::vector<std::string>(std::min(n, 35), "line")));
    names.push_back("Echo " + std::to_string(n));
  }
  f.open_set(echo_table(entries), "SETS.CTL", names);
}

TEST(EchoChooser, FirstPageOfEleven) {
  EditorFixture f;
  open_echoes(f, 11);
  // Names are replaced after the set is open. One has brackets like those around the choice
  // letters and one is all blanks, so the dump fixes how both are drawn.
  f.e.echoes.area_names[2] = fixed_text("Net (Fido) Mail", 16);
  f.e.echoes.area_names[3] = std::string(16, ' ');
  EXPECT_EQ(f.show(echo_chooser, ""), std::nullopt);
  expect_screen(f.screen(), "echo_chooser_first_page");
}

TEST(EchoChooser, PageOfOneEntry) {
  EditorFixture f;
  open_echoes(f, 11);
  // Ten echoes fill the first page, which leaves slot 11 alone on the second.
  EXPECT_EQ(f.show(echo_chooser, "{PgDn}"), std::nullopt);
  expect_screen(f.screen(), "echo_chooser_page_of_one");
}

// Which slot a key script opens, for sets of different sizes; 0 when the
// chooser is still waiting (the letter was not offered).
struct PagingCase {
  int echo_count;
  const char* script;
  int opened_slot;
  friend void PrintTo(const PagingCase& c, std::ostream* os) {
    *os << c.echo_count << " echoes " << ::testing::PrintToString(std::string(c.script));
  }
};

class ChooserPaging : public ::testing::TestWithParam<PagingCase> {};

TEST_P(ChooserPaging, LettersStandForTheSlotsOfThePage) {
  const PagingCase& c = GetParam();
  EditorFixture f;
  open_echoes(f, c.echo_count);
  std::optional<Next> next = f.show(echo_chooser, c.script);
  // A letter that is not offered opens nothing, so there is no open echo to look at and the test
  // stops here.
  if (c.opened_slot == 0) {
    EXPECT_EQ(next, std::nullopt) << c.script;
    return;
  }
  ASSERT_EQ(next, Next::echo_screen) << c.script;
  EXPECT_EQ(f.e.echoes.open_slot, c.opened_slot) << c.script;
  // Number and name come from separate lists, so checking both shows that they are read at the
  // same slot.
  EXPECT_EQ(open_area_number(f.e.echoes), 100 + c.opened_slot) << c.script;
  EXPECT_EQ(open_area_name(f.e.echoes), "Echo " + std::to_string(c.opened_slot)) << c.script;
}

// A letter counts from the top of its page: with 25 echoes, two pages down and one up starts at
// 11, and J is 11 + 9 = 20. Paging past either end stays put, so a third {PgDn} with 21 echoes
// still offers 21 as A. {AltF10} moves down a page here, and lower case letters work too.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooserPaging,
    ::testing::Values(PagingCase{10, "J", 10}, PagingCase{10, "{PgDn}A", 1}, PagingCase{10, "K", 0},
                      PagingCase{11, "{PgDn}A", 11}, PagingCase{11, "{PgDn}B", 0},
                      PagingCase{11, "{PgDn}{PgUp}b", 2}, PagingCase{21, "{PgDn}{PgDn}A", 21},
                      PagingCase{21, "{PgDn}{PgDn}{PgDn}A", 21}, PagingCase{21, "{PgDn}{PgDn}B", 0},
                      PagingCase{25, "{PgUp}C", 3}, PagingCase{25, "{PgDn}{PgDn}e", 25},
                      PagingCase{25, "{PgDn}{PgDn}F", 0}, PagingCase{25, "{PgDn}{PgDn}{PgUp}J", 20},
                      PagingCase{25, "{AltF10}A", 11}, PagingCase{3, "{Enter}1 c", 3}));

TEST(EchoChooser, QuitGoesToTheEchoMenu) {
  EditorFixture f;
  open_echoes(f, 12);
  EXPECT_EQ(f.show(echo_chooser, "{PgDn}q"), Next::echo_menu);
}

TEST(EchoChooser, EveryEntryStartsOnTheFirstPageWithTheTitle) {
  EditorFixture f;
  open_echoes(f, 12);
  // B on the second page is slot 12. The chooser keeps its page top in a local variable, so coming
  // back begins at slot 1 again.
  ASSERT_EQ(f.show(echo_chooser, "{PgDn}B"), Next::echo_screen);
  ASSERT_EQ(f.show(echo_screen, "Q"), Next::echo_chooser);
  EXPECT_EQ(f.show(echo_chooser, ""), std::nullopt);
  EXPECT_EQ(f.text(1), "Edit an existing Echo");
  EXPECT_EQ(f.text(3), "(A) - Echo 1");
  EXPECT_EQ(f.text(14), "Press (A-J) to pick echo to edit, (Pg Up) or (Pg Dn) to move");
}

TEST(EchoScreen, OptionsOfTheOpenEcho) {
  EditorFixture f;
  open_echoes(f, 3);
  ASSERT_EQ(f.show(echo_chooser, "B"), Next::echo_screen);
  EXPECT_EQ(f.show(echo_screen, ""), std::nullopt);
  expect_screen(f.screen(), "echo_screen");
}

// The keys of the echo screen and the conditions under which they are taken.
struct EchoKeyCase {
  int echo_count;
  int origin_count;
  const char* key;
  std::optional<Next> next;  ///< nullopt: ignored
  friend void PrintTo(const EchoKeyCase& c, std::ostream* os) {
    *os << c.echo_count << " echoes " << c.origin_count << " lines "
        << ::testing::PrintToString(std::string(c.key));
  }
};

class EchoScreenKeys : public ::testing::TestWithParam<EchoKeyCase> {};

TEST_P(EchoScreenKeys, AreTakenOnlyWhenTheyMayBe) {
  const EchoKeyCase& c = GetParam();
  EditorFixture f;
  open_echoes(f, c.echo_count);
  // The count is set directly in slot 1, which allows 0, 34 or 35 lines whatever open_echoes put
  // there. Lines are numbered from 1, like the slots.
  EchoEntry& entry = f.e.echoes.table.slots[1];
  entry.origin_count = c.origin_count;
  for (int line = 1; line <= c.origin_count; ++line) entry.origin_lines[line] = fixed_text("x", 60);
  open_echo(f.e.echoes, 1);
  EXPECT_EQ(f.show(echo_screen, c.key), c.next) << c.key;
}

// A is taken at 34 lines and ignored at 35, the most an echo holds. Z needs a second echo, because
// a set keeps at least one. E needs a line to edit, while V and D are taken even with none.
INSTANTIATE_TEST_SUITE_P(Cases, EchoScreenKeys,
                         ::testing::Values(EchoKeyCase{2, 1, "R", Next::renumber_echo},
                                           EchoKeyCase{2, 34, "a", Next::add_origin_lines},
                                           EchoKeyCase{2, 35, "A", std::nullopt},
                                           EchoKeyCase{2, 0, "V", Next::view_origin_lines},
                                           EchoKeyCase{2, 0, "D", Next::delete_origin_line},
                                           EchoKeyCase{2, 1, "Z", Next::zap_echo},
                                           EchoKeyCase{1, 1, "Z", std::nullopt},
                                           EchoKeyCase{2, 1, "e", Next::edit_origin_line},
                                           EchoKeyCase{2, 0, "E", std::nullopt},
                                           EchoKeyCase{2, 0, "Q", Next::echo_chooser},
                                           EchoKeyCase{2, 1, "X{Enter}{PgDn}", std::nullopt}));

TEST(EchoScreen, ReturnsShowTheEchoAsOpened) {
  EditorFixture f;
  open_echoes(f, 2);
  f.e.echoes.area_names[2] = fixed_text("Sysop Only", 16);
  ASSERT_EQ(f.show(echo_chooser, "B"), Next::echo_screen);
  EXPECT_EQ(f.show(echo_screen, ""), std::nullopt);
  // The name is stored padded to 16 characters, yet the full stop follows its last letter, so the
  // padding must be dropped for the title.
  EXPECT_EQ(f.text(1), "Echo area # 102. Name of Area is Sysop Only.");
}

}  // namespace
