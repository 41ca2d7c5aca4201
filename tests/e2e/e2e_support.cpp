/*
 * Builds the input files the end-to-end tests need, sets up the options for terminal runs, and
 * drives and checks the emulated screen. A test typically fills a folder, starts a run with
 * veltran_in or tolva_in, then calls the step helpers, which wait for a text on a known row before
 * most keys. The steps keep no state of their own, so each relies on the screen the one before it
 * left.
 */
#include "tests/e2e/e2e_support.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/files/bbs_files.h"
#include "tests/support/files/temp_folder.h"

const std::vector<std::string>& test_area_names() {
  static const std::vector<std::string> names = {
      "Netmail",       "Local Chat",    "Sysop Corner",   "File Requests",
      "FidoNews",      "C Programming", "Amiga Echo",     "Ham Radio",
      "DOS Utilities", "Games (Doors)", "Modems & BBSes", "Pascal Coding"};
  return names;
}

// With both defaults of "New" the editor starts with a menu whose quit line is on row 11, not 17,
// so enter_file_name and quit_from_main_menu fit only once both settings are answered.
void make_bbs(const std::string& folder, const std::string& bbs_name,
              const std::string& config_file_name) {
  write_file(folder + "/KEST.CTL", settings(bbs_name, config_file_name));
  write_file(folder + "/config.bbs", config_bbs(test_area_names()));
}

std::string origin_line(const std::string& text) {
  // Counts bytes, not glyphs: "The Byte Barn" has 13 and gains 47 blanks.
  std::string line = text.substr(0, 60);
  line.resize(60, ' ');
  return line;
}

std::string set_file_bytes(const std::vector<EchoLines>& echoes) {
  auto number_line = [](int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%3d\r\n", n);
    return std::string(text);
  };
  // The echo count comes first, then for each echo its area number, its line count and its lines.
  // One echo with one line takes 3 * 5 + 62 = 77 bytes, so dropping the last 62 removes exactly
  // that line.
  std::string bytes = number_line(static_cast<int>(echoes.size()));
  for (const EchoLines& e : echoes) {
    bytes += number_line(e.area_number);
    bytes += number_line(static_cast<int>(e.lines.size()));
    for (const std::string& l : e.lines) bytes += origin_line(l) + "\r\n";
  }
  return bytes;
}

TerminalRunOptions veltran_in(const std::string& folder, const std::string& term, int rows) {
  TerminalRunOptions o;
  o.program = VELTRAN_PROGRAM;
  o.directory = folder;
  o.term = term;
  o.rows = rows;
  return o;
}

TerminalRunOptions tolva_in(const std::string& folder, std::vector<std::string> arguments,
                            const std::string& term) {
  TerminalRunOptions o;
  o.program = TOLVA_PROGRAM;
  o.arguments = std::move(arguments);
  o.directory = folder;
  o.term = term;
  return o;
}

void expect_colours(const TerminalRun& run, int row, int column, int length, int fg, int bg,
                    bool blink) {
  // Reads the cells at once without waiting, so the row must already be drawn.
  for (int c = column; c < column + length; ++c) {
    TerminalCell cell = run.cell(row, c);
    EXPECT_EQ(cell.pc_foreground(), fg) << "row " << row << " column " << c;
    EXPECT_EQ(cell.pc_background(), bg) << "row " << row << " column " << c;
    EXPECT_EQ(cell.blink, blink) << "row " << row << " column " << c;
  }
}

void expect_row(TerminalRun& run, int row, const std::string& text) {
  std::string want = text;
  // Pad with blanks in display columns: every glyph here takes one.
  int glyphs = 0;
  // UTF-8 continuation bytes (10xxxxxx) are skipped, so a two-byte letter counts once.
  for (unsigned char ch : text) glyphs += (ch & 0xC0) != 0x80;
  // The text must fit the screen width, as a negative difference would turn into a huge size.
  want.append(static_cast<std::size_t>(run.columns() - glyphs), ' ');
  run.wait_until([&] { return run.row_text(row) == want; });
  EXPECT_EQ(run.row_text(row), want) << "row " << row;
}

void enter_file_name(TerminalRun& run, const std::string& key, const std::string& file_name) {
  ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 17));
  run.press(key);
  ASSERT_TRUE(run.wait_for_text("------------", 4));
  run.type(file_name);
  run.press("Enter");
}

void open_echo_menu(TerminalRun& run, const std::string& key, const std::string& file_name) {
  // An ASSERT returns only from the helper it stands in, so the failure has to be passed on here.
  ASSERT_NO_FATAL_FAILURE(enter_file_name(run, key, file_name));
  ASSERT_TRUE(run.wait_for_text("(Q)uit to main menu", 10));
}

void answer_settings_field(TerminalRun& run, int bar_row, const std::string& text,
                           const std::string& answer) {
  ASSERT_TRUE(run.wait_for_text(std::string(60, '-'), bar_row));
  run.type(text);
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text("(A)bort.", 3));
  run.press(answer);
}

void quit_from_main_menu(TerminalRun& run) {
  ASSERT_TRUE(run.wait_for_text("(Q)uit VELTRAN", 17));
  run.press("Q");
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.exit_code(), 0);
}

void back_to_echo_menu(TerminalRun& run) {
  run.press("Q");
  ASSERT_TRUE(run.wait_for_text("(Q)uit back to last menu", 14));
  run.press("Q");
  ASSERT_TRUE(run.wait_for_text("or (Q)uit back to last menu.", 6));
  run.press("Q");
  ASSERT_TRUE(run.wait_for_text("(Q)uit to main menu", 10));
}

void leave_echo_menu(TerminalRun& run, const std::string& answer) {
  // A failing save ends the program instead of reaching the main menu, so this step suits only
  // saves that succeed.
  run.press("Q");
  ASSERT_TRUE(run.wait_for_text("(D)on't save", 3));
  run.press(answer);
  ASSERT_NO_FATAL_FAILURE(quit_from_main_menu(run));
}
