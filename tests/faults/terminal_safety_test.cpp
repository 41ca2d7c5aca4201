// Hostile bytes from the user's files on the real terminal: an area name in
// config.bbs and an origin line that hold escape sequences and C1 controls
// are shown as their CP437 glyphs.  The real veltran runs in a pseudo-
// terminal; libvterm plays the terminal and shows what a person would see.
// No byte of the data reaches the terminal raw, so none can move the
// cursor, set the window title, clear the screen or ask for a reply.

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <string>
#include <vector>

#include "platform/text/cp437.h"
#include "tests/e2e/harness.h"
#include "tests/faults/fault_support.h"
#include "tests/support/files/bbs_files.h"
#include "tests/support/files/temp_folder.h"

namespace {

// 16 bytes: an OSC that sets the window title, an 8-bit CSI clearing the
// screen, reverse index (8Dh), an 8-bit OSC (9Dh) and a final ESC.
const std::string hostile_name =
    "\x1b]2;PWNED\x07\x9b"
    "2J\x8d\x9d\x1b";
// An origin line asking for a cursor report, resetting the terminal, setting
// the title, and C1 controls among ordinary text.
const std::string hostile_line =
    "\x1b[6n\x1b"
    "c\x1b]0;PWNED\x07\x9b"
    "6n\x90q\x9c\x85 end of line \x84\xff";
// Sequences of the data that a terminal would act on; the editor's own
// output never holds them.
const std::vector<std::string> data_sequences = {"\x1b]2;",
                                                 "\x1b]0;",
                                                 "\x1b[6n",
                                                 "\x1b"
                                                 "c\x1b",
                                                 "\x9b"
                                                 "2J",
                                                 "\x9b"
                                                 "6n"};

/// What the bytes look like on the terminal, in UTF-8: their CP437 glyphs,
/// or in a locale without UTF-8 their ASCII fold (no line drawing here).
std::string glyphs(const std::string& bytes, bool in_utf8 = true) {
  std::string s;
  for (unsigned char b : bytes) s += utf8(shown_glyph(b, in_utf8));
  return s;
}

int high_bytes(std::string_view output) {
  int n = 0;
  for (unsigned char b : output) n += b >= 0x80;
  return n;
}

/// Bytes of `output` that are not part of well-formed UTF-8: a raw C1 byte
/// or any other stray high byte sent to the terminal.
int stray_high_bytes(std::string_view output) {
  int stray = 0;
  while (!output.empty()) {
    Utf8Step step = utf8_decode(output);
    std::size_t used = step.length > 0 ? static_cast<std::size_t>(step.length) : output.size();
    if (step.code == 0xFFFD && output.substr(0, used) != "\xef\xbf\xbd") ++stray;
    output.remove_prefix(used);
  }
  return stray;
}

/// veltran in a terminal of type `term` with LC_ALL `locale`.
TerminalRunOptions veltran(const char* term, const char* locale) {
  TerminalRunOptions o;
  o.program = VELTRAN_PATH;
  o.term = term;
  o.locale = locale;
  return o;
}

/// Whether row `row` shows `text` (UTF-8) anywhere on it.
bool shows(const TerminalRun& run, int row, const std::string& text) {
  return run.row_text(row).find(text) != std::string::npos;
}

struct TerminalSafety : ::testing::Test {
  ScopedTempDir dir;
  std::string set_bytes = "  1\r\n  1\r\n  1\r\n" + hostile_line + "\r\n";
  void SetUp() override {
    write_file("KEST.CTL", settings("Sky BBS", "config.bbs"));
    write_file("config.bbs", config_bbs({hostile_name}));
    write_file("SET.CTL", set_bytes);
  }

  /// Opens SET.CTL in a veltran just started, up to the echo chooser.
  void open_chooser(TerminalRun& v) {
    ASSERT_TRUE(v.wait_for_text("Options", 6)) << "no main menu";
    v.send("e");
    ASSERT_TRUE(v.wait_for_text("Get an existing file", 1));
    v.send("SET.CTL\r");
    ASSERT_TRUE(v.wait_for_text("Total echos", 1));
    v.send("e");
    ASSERT_TRUE(v.wait_for_text("(A) - ", 3));
  }

  void expect_no_data_on_the_wire(const TerminalRun& v) {
    for (const std::string& sequence : data_sequences) {
      EXPECT_EQ(v.output().find(sequence), std::string::npos)
          << ::testing::PrintToString(sequence) << " reached the terminal";
    }
    EXPECT_EQ(stray_high_bytes(v.output()), 0) << "raw C1 or high bytes reached the terminal";
    EXPECT_EQ(v.title().find("PWNED"), std::string::npos);
  }
};

TEST_F(TerminalSafety, AreaNameAndOriginLineShowAsGlyphs) {
  struct Case {
    const char* term;
    const char* locale;
    bool utf8;
  };
  for (const Case& c : {Case{"xterm-256color", "C.UTF-8", true}, Case{"linux", "C.UTF-8", true},
                        Case{"screen", "C.UTF-8", true}, Case{"xterm", "C", false}}) {
    SCOPED_TRACE(std::string(c.term) + " " + c.locale);
    TerminalRun v(veltran(c.term, c.locale));
    open_chooser(v);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(v.wait_for_text("(A) - " + glyphs(hostile_name, c.utf8), 3)) << "the area name";

    v.send("a");  // the echo screen, its title holding the name
    ASSERT_TRUE(v.wait_for_text("Echo Options", 3));
    EXPECT_TRUE(v.wait_for_text(glyphs(hostile_name, c.utf8), 1));

    v.send("v");  // the origin line
    ASSERT_TRUE(v.wait_for_text("View origin lines for", 1));
    EXPECT_TRUE(v.wait_for_text("(A) - " + glyphs(fixed_text(hostile_line, 60), c.utf8), 3));

    v.send("q");  // echo screen
    ASSERT_TRUE(v.wait_for_text("Echo Options", 3));
    v.send("q");  // echo chooser
    ASSERT_TRUE(v.wait_for_text("(A) - ", 3));
    v.send("qqdq");  // echo menu, save dialog, don't save, farewell
    v.wait_for_exit();
    ASSERT_TRUE(v.ended());
    EXPECT_EQ(v.exit_code(), 0) << v.wait_status();
    EXPECT_TRUE(shows(v, 1, "Thank you for using KEST"));

    expect_no_data_on_the_wire(v);
    if (!c.utf8) {
      EXPECT_EQ(high_bytes(v.output()), 0) << "a byte above 7Fh reached a terminal without UTF-8";
    }
    EXPECT_EQ(read_file("SET.CTL"), set_bytes);
  }
}

// Ended by a signal while the hostile name is on the screen: the terminal
// gets its modes back, and nothing is saved.
TEST_F(TerminalSafety, TerminalIsRestoredAfterASignal) {
  struct Case {
    const char* name;
    int signal;         // sent with kill(), or 0
    const char* typed;  // typed into the terminal instead
  };
  for (const Case& c : {Case{"SIGTERM", SIGTERM, ""}, Case{"SIGHUP", SIGHUP, ""},
                        Case{"SIGQUIT", SIGQUIT, ""}, Case{"Ctrl-C", 0, "\x03"}}) {
    SCOPED_TRACE(c.name);
    TerminalRun v(veltran("xterm-256color", "C.UTF-8"));
    open_chooser(v);
    if (HasFatalFailure()) return;
    termios before = v.modes();
    EXPECT_EQ(before.c_lflag & (ICANON | ECHO), 0u) << "the editor runs in raw mode";
    if (c.signal) {
      v.signal(c.signal);
    } else {
      v.send(c.typed);
    }
    // Read to the end; the run keeps the pty open to look at its modes.
    v.wait_for_exit();
    ASSERT_TRUE(v.ended());
    termios after = v.modes();
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
    expect_no_data_on_the_wire(v);
    EXPECT_EQ(read_file("SET.CTL"), set_bytes);
    EXPECT_EQ(read_file("KEST.CTL"), settings("Sky BBS", "config.bbs"));
  }
}

}  // namespace
