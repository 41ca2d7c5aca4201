// The origin page and the screens on it: viewing, editing and deleting the
// open echo's origin lines.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "tests/support/screens/editor_fixture.h"

using editor_test::echo_entry;
using editor_test::echo_table;
using editor_test::EditorFixture;

namespace {

// Each text carries its own number, so after a delete a test can tell which line moved where.
std::vector<std::string> numbered_lines(int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back("line " + std::to_string(n));
  return lines;
}

// A set of echoes with the given line counts (areas 11, 12, 13 ... named
// "Area 11" ...), with echo `open` open.
struct OriginPageTest : ::testing::Test {
  EditorFixture f;
  // Slot n gets area 10 + n: open({2, 1, 3}, 2) opens area 12, which has one line.
  void open(const std::vector<int>& line_counts, int open_slot = 1) {
    std::vector<EchoEntry> entries;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < line_counts.size(); ++i) {
      entries.push_back(echo_entry(11 + static_cast<int>(i), numbered_lines(line_counts[i])));
      names.push_back("Area " + std::to_string(11 + i));
    }
    f.open_set(echo_table(entries), "SETS.CTL", names);
    // The trailing blank counts: answering Y to the name offer starts the field with this text,
    // and typed words join on behind it.
    f.e.settings.bbs_name = "Bay: ";
    open_echo(f.e.echoes, open_slot);
  }
  const EchoEntry& slot(int n) const { return f.e.echoes.table.slots[n]; }
  std::string line(int slot_number, int n) const { return slot(slot_number).origin_lines[n]; }
};

TEST_F(OriginPageTest, ViewPage) {
  open({11});
  f.e.echoes.table.slots[1].origin_lines[2] = fixed_text("Sent from (555) 123-4567 (Q)", 60);
  EXPECT_EQ(f.show(view_origin_lines, ""), std::nullopt);
  expect_screen(f.screen(), "origin_page_view");
}

TEST_F(OriginPageTest, EditPage) {
  open({3});
  EXPECT_EQ(f.show(edit_origin_line, ""), std::nullopt);
  expect_screen(f.screen(), "origin_page_edit");
}

// With no lines the last letter is '@', the character before 'A', so the key A chooses nothing and
// the page goes on waiting.
TEST_F(OriginPageTest, EmptyDeletePageOffersTheLetterBeforeA) {
  open({0, 1});
  EXPECT_EQ(f.show(delete_origin_line, "A"), std::nullopt);
  expect_screen(f.screen(), "origin_page_delete_empty");
}

// The page compares with a capital Q, yet the lower-case q must leave as well.
TEST_F(OriginPageTest, ViewPageIgnoresLettersAndQuits) {
  open({3});
  EXPECT_EQ(f.show(view_origin_lines, "AB"), std::nullopt);
  EXPECT_EQ(f.show(view_origin_lines, "ABq"), Next::echo_screen);
}

// Which line a key script on the edit page chooses, for echoes of 10, 11
// and 35 lines; 0 when the page is still waiting.
struct PageCase {
  int origin_count;
  const char* script;
  int chosen_line;
  // GoogleTest finds this friend through its argument type and names a failing case by it instead
  // of dumping the struct's bytes.
  friend void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.origin_count << " lines " << ::testing::PrintToString(std::string(c.script));
  }
};

class OriginPaging : public OriginPageTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(OriginPaging, LettersStandForTheLinesOfThePage) {
  const PageCase& c = GetParam();
  open({c.origin_count});
  std::optional<Next> next = f.show(edit_origin_line, c.script);
  // The result is empty either way, because a chosen line leads on to the BBS name question, where
  // the script also ends. Only the screen tells the two apart: the title for a page still waiting,
  // row 3 for a chosen line.
  if (c.chosen_line == 0) {
    EXPECT_EQ(next, std::nullopt) << c.script;
    EXPECT_EQ(f.text(1), "Edit origin line from Area 11.") << c.script;
    return;
  }
  EXPECT_EQ(next, std::nullopt) << c.script;
  EXPECT_EQ(f.text(3), "Now creating origin line #" + std::string(c.chosen_line < 10 ? "  " : " ") +
                           std::to_string(c.chosen_line) + ".")
      << c.script;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OriginPaging,
    ::testing::Values(PageCase{10, "J", 10}, PageCase{10, "{PgDn}A", 1}, PageCase{10, "K", 0},
                      PageCase{11, "{PgDn}A", 11}, PageCase{11, "{PgDn}B", 0},
                      PageCase{11, "{PgDn}{PgUp}c", 3}, PageCase{35, "{PgDn}{PgDn}{PgDn}E", 35},
                      PageCase{35, "{PgDn}{PgDn}{PgDn}{PgDn}A", 31},
                      PageCase{35, "{PgDn}{PgDn}{PgDn}F", 0}, PageCase{35, "{PgDn}{PgDn}j", 30}));

// Three PgDn lead to top 31, which leaves 35 - 31 + 1 = 5 entries on rows 3 to 7. Row 8 stays
// empty and the prompt stands on row 5 + 4 = 9.
TEST_F(OriginPageTest, LastPageOfThirtyFive) {
  open({35});
  EXPECT_EQ(f.show(delete_origin_line, "{PgDn}{PgDn}{PgDn}"), std::nullopt);
  EXPECT_EQ(f.text(3), "(A) - line 31");
  EXPECT_EQ(f.text(7), "(E) - line 35");
  EXPECT_EQ(f.text(8), "");
  EXPECT_EQ(f.text(9),
            "Press (A-E) to delete or (Pg Up) or (Pg Dn) to view or (Q)uit back to last menu.");
}

TEST_F(OriginPageTest, EditTypesTheLineAnew) {
  open({3});
  EXPECT_EQ(f.show(edit_origin_line, "B"), std::nullopt);
  expect_screen(f.screen(), "origin_line_edit");
  ASSERT_EQ(f.show(edit_origin_line, "BYnew text{Enter}Y"), Next::echo_screen);
  EXPECT_EQ(line(1, 2), fixed_text("Bay: new text", 60));
  EXPECT_EQ(slot(1).origin_count, 3);
}

// In each script the first letter picks the line and the N after it declines the BBS name. The
// closing A drops the typed text, while an N there starts the same line over, beginning with the
// name offer.
TEST_F(OriginPageTest, EditAnswers) {
  open({3});
  ASSERT_EQ(f.show(edit_origin_line, "ANx{Enter}A"), Next::echo_screen);
  EXPECT_EQ(line(1, 1), fixed_text("line 1", 60));
  ASSERT_EQ(f.show(edit_origin_line, "ANx{Enter}NNy{Enter}Y"), Next::echo_screen);
  EXPECT_EQ(line(1, 1), fixed_text("y", 60));
  // An empty text is accepted: it is stored as 60 blanks and the line still counts.
  ASSERT_EQ(f.show(edit_origin_line, "CN{Enter}Y"), Next::echo_screen);
  EXPECT_EQ(line(1, 3), std::string(60, ' '));
  EXPECT_EQ(slot(1).origin_count, 3);
}

TEST_F(OriginPageTest, DeleteQuestion) {
  open({5});
  EXPECT_EQ(f.show(delete_origin_line, "C"), std::nullopt);
  expect_screen(f.screen(), "origin_line_delete_question");
}

TEST_F(OriginPageTest, DeletingLineThreeOfFiveClosesTheGap) {
  open({5});
  ASSERT_EQ(f.show(delete_origin_line, "CY"), Next::delete_origin_line);
  EXPECT_EQ(slot(1).origin_count, 4);
  EXPECT_EQ(line(1, 1), fixed_text("line 1", 60));
  EXPECT_EQ(line(1, 2), fixed_text("line 2", 60));
  EXPECT_EQ(line(1, 3), fixed_text("line 4", 60));
  EXPECT_EQ(line(1, 4), fixed_text("line 5", 60));
  EXPECT_EQ(line(1, 5), std::string(60, ' '));
}

TEST_F(OriginPageTest, NoKeepsTheLine) {
  open({5});
  ASSERT_EQ(f.show(delete_origin_line, "CN"), Next::delete_origin_line);
  EXPECT_EQ(slot(1).origin_count, 5);
  EXPECT_EQ(line(1, 3), fixed_text("line 3", 60));
}

// The ordinary question comes first even for an only line; its Y brings the warning, not yet the
// deletion.
TEST_F(OriginPageTest, DeletingTheOnlyLineWarns) {
  open({1, 2});
  EXPECT_EQ(f.show(delete_origin_line, "AY"), std::nullopt);
  expect_screen(f.screen(), "origin_line_last_line_warning");
}

// The warning ignores x, since it waits for D or A. Abort goes back to the page within the same
// call, so the result is empty here, whereas N at the first question returns
// Next::delete_origin_line.
TEST_F(OriginPageTest, AbortAtTheWarningShowsThePageAgain) {
  open({1, 2});
  EXPECT_EQ(f.show(delete_origin_line, "AYxA"), std::nullopt);
  EXPECT_EQ(f.text(1), "Delete origin line from Area 11.");
  EXPECT_EQ(f.text(3), "(A) - line 1");
  EXPECT_EQ(f.e.echoes.table.echo_count, 2);
  EXPECT_EQ(slot(1).origin_count, 1);
}

// D is accepted, but with an echo count of 1 nothing is removed, because a set keeps at least one
// echo. The chooser follows all the same.
TEST_F(OriginPageTest, OnlyLineOfTheOnlyEchoStays) {
  open({1});
  ASSERT_EQ(f.show(delete_origin_line, "AYD"), Next::echo_chooser);
  EXPECT_EQ(f.e.echoes.table.echo_count, 1);
  EXPECT_EQ(slot(1).origin_count, 1);
  EXPECT_EQ(line(1, 1), fixed_text("line 1", 60));
}

// Slot 3 moves into slot 2 with its lines, and the area names must move in step, as they are kept
// apart from the slots. The name place freed at the end is blanked.
TEST_F(OriginPageTest, OnlyLineOfEchoTwoOfThreeDeletesTheEcho) {
  open({2, 1, 3}, 2);
  ASSERT_EQ(f.show(delete_origin_line, "AYD"), Next::echo_chooser);
  ASSERT_EQ(f.e.echoes.table.echo_count, 2);
  EXPECT_EQ(slot(1).area_number, 11);
  EXPECT_EQ(slot(2).area_number, 13);
  EXPECT_EQ(slot(2).origin_count, 3);
  EXPECT_EQ(line(2, 3), fixed_text("line 3", 60));
  EXPECT_EQ(f.e.echoes.area_names[2], fixed_text("Area 13", 16));
  EXPECT_EQ(f.e.echoes.area_names[3], std::string(16, ' '));
}

TEST_F(OriginPageTest, DeletingLineElevenOfElevenStartsAtTheFirstPage) {
  open({11});
  ASSERT_EQ(f.show(delete_origin_line, "{PgDn}AY"), Next::delete_origin_line);
  EXPECT_EQ(slot(1).origin_count, 10);
  EXPECT_EQ(f.show(delete_origin_line, ""), std::nullopt);
  EXPECT_EQ(f.text(3), "(A) - line 1");
  EXPECT_EQ(f.text(14),
            "Press (A-J) to delete or (Pg Up) or (Pg Dn) to view or (Q)uit back to last menu.");
}

}  // namespace
