// Hostile bytes from the user's files on the real terminal: an area name in
// config.bbs and an origin line that hold escape sequences and C1 controls
// are shown as their CP437 glyphs.  The real veltran runs in a pseudo-
// terminal; libvterm plays the terminal and shows what a person would see.
// No byte of the data reaches the terminal raw, so none can move the
// cursor, set the window title, clear the screen or ask for a reply.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/faults/fault_support.h"
#include "tests/support/test_support.h"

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

/// What the bytes look like on the terminal: their CP437 glyphs, or in a
/// locale without UTF-8 "?" for every glyph outside ASCII.
std::u32string glyphs(const std::string& bytes, bool utf8 = true) {
  std::u32string s;
  for (unsigned char b : bytes) {
    char32_t g = cp437_to_unicode(b);
    s += utf8 || (g >= 0x20 && g < 0x7F) ? g : U'?';
  }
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

struct Veltran {
  int master = -1;
  pid_t child = -1;
  int status = -1;
  bool ended = false;
  VTerm* vt = nullptr;
  VTermScreen* vs = nullptr;
  std::string output;  ///< every byte the program sent
  std::string title;   ///< the window title, if anything set one

  static int set_property(VTermProp prop, VTermValue* value, void* user) {
    auto* v = static_cast<Veltran*>(user);
    if (prop == VTERM_PROP_TITLE && value->string) v->title = value->string;
    return 1;
  }
  static void reply(const char* s, size_t len, void* user) {
    auto* v = static_cast<Veltran*>(user);
    if (write(v->master, s, len) < 0) return;
  }

  void start(const char* term, const char* locale) {
    winsize ws{};
    ws.ws_row = 24;
    ws.ws_col = 80;
    child = forkpty(&master, nullptr, nullptr, &ws);
    ASSERT_GE(child, 0);
    if (child == 0) {
      setenv("TERM", term, 1);
      setenv("LC_ALL", locale, 1);
      execl(VELTRAN_PATH, VELTRAN_PATH, static_cast<char*>(nullptr));
      _exit(127);
    }
    vt = vterm_new(24, 80);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, reply, this);
    vs = vterm_obtain_screen(vt);
    static VTermScreenCallbacks callbacks{};
    callbacks.settermprop = set_property;
    vterm_screen_set_callbacks(vs, &callbacks, this);
    vterm_screen_enable_altscreen(vs, 1);
    vterm_screen_reset(vs, 1);
  }

  ~Veltran() {
    if (child > 0 && !ended) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    if (master >= 0) close(master);
    if (vt) vterm_free(vt);
  }

  /// Reads the program's output until `done` holds; false when it never
  /// does (the limit only keeps a broken run from hanging the suite).
  bool pump_until(const std::function<bool()>& done) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char bytes[4096];
      ssize_t n = read(master, bytes, sizeof bytes);
      if (n <= 0) return done();
      output.append(bytes, static_cast<size_t>(n));
      vterm_input_write(vt, bytes, static_cast<size_t>(n));
    }
    return true;
  }

  bool shows(int row, const std::u32string& text) const {
    return row_text(row).find(text) != std::u32string::npos;
  }
  /// Reads until row `row` shows `text` (the screen may arrive in pieces).
  bool wait_for(int row, const std::u32string& text) {
    return pump_until([&] { return shows(row, text); });
  }
  bool wait_for(int row, const std::string& ascii) {
    return wait_for(row, std::u32string(ascii.begin(), ascii.end()));
  }
  void send(const std::string& keys) {
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  void wait_for_end() {
    pump_until([] { return false; });
    ended = waitpid(child, &status, 0) == child;
  }

  std::u32string row_text(int row) const {
    std::u32string s;
    for (int column = 1; column <= 80; ++column) {
      VTermScreenCell c{};
      vterm_screen_get_cell(vs, VTermPos{row - 1, column - 1}, &c);
      s += c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
    }
    return s;
  }
};

struct TerminalSafety : ::testing::Test {
  ScopedTempDir dir;
  std::string set_bytes = "  1\r\n  1\r\n  1\r\n" + hostile_line + "\r\n";
  void SetUp() override {
    write_file("KEST.CTL", faults::settings("Sky BBS", "config.bbs"));
    write_file("config.bbs", config_bbs({hostile_name}));
    write_file("SET.CTL", set_bytes);
  }

  /// Starts veltran and opens SET.CTL up to the echo chooser.
  void open_chooser(Veltran& v, const char* term = "xterm-256color",
                    const char* locale = "C.UTF-8") {
    v.start(term, locale);
    ASSERT_TRUE(v.wait_for(6, "Options")) << "no main menu";
    v.send("e");
    ASSERT_TRUE(v.wait_for(1, "Get an existing file"));
    v.send("SET.CTL\r");
    ASSERT_TRUE(v.wait_for(1, "Total echos"));
    v.send("e");
    ASSERT_TRUE(v.wait_for(3, "(A) - "));
  }

  void expect_no_data_on_the_wire(const Veltran& v) {
    for (const std::string& sequence : data_sequences) {
      EXPECT_EQ(v.output.find(sequence), std::string::npos)
          << ::testing::PrintToString(sequence) << " reached the terminal";
    }
    EXPECT_EQ(stray_high_bytes(v.output), 0) << "raw C1 or high bytes reached the terminal";
    EXPECT_EQ(v.title.find("PWNED"), std::string::npos);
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
    Veltran v;
    open_chooser(v, c.term, c.locale);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(v.wait_for(3, U"(A) - " + glyphs(hostile_name, c.utf8))) << "the area name";

    v.send("a");  // the echo screen, its title holding the name
    ASSERT_TRUE(v.wait_for(3, "Echo Options"));
    EXPECT_TRUE(v.wait_for(1, glyphs(hostile_name, c.utf8)));

    v.send("v");  // the origin line
    ASSERT_TRUE(v.wait_for(1, "View origin lines for"));
    EXPECT_TRUE(v.wait_for(3, U"(A) - " + glyphs(fixed_text(hostile_line, 60), c.utf8)));

    v.send("q");  // echo screen
    ASSERT_TRUE(v.wait_for(3, "Echo Options"));
    v.send("q");  // echo chooser
    ASSERT_TRUE(v.wait_for(3, "(A) - "));
    v.send("qqdq");  // echo menu, save dialog, don't save, farewell
    v.wait_for_end();
    ASSERT_TRUE(v.ended);
    EXPECT_TRUE(WIFEXITED(v.status) && WEXITSTATUS(v.status) == 0);
    EXPECT_TRUE(v.shows(1, U"Thank you for using KEST"));

    expect_no_data_on_the_wire(v);
    if (!c.utf8) {
      EXPECT_EQ(high_bytes(v.output), 0) << "a byte above 7Fh reached a terminal without UTF-8";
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
                        Case{"Ctrl-C", 0, "\x03"}, Case{"Ctrl-\\", 0, "\x1c"}}) {
    SCOPED_TRACE(c.name);
    Veltran v;
    termios before{};
    open_chooser(v);
    if (HasFatalFailure()) return;
    ASSERT_EQ(tcgetattr(v.master, &before), 0);
    EXPECT_EQ(before.c_lflag & (ICANON | ECHO), 0u) << "the editor runs in raw mode";
    if (c.signal) {
      kill(v.child, c.signal);
    } else {
      v.send(c.typed);
    }
    // Read to the end, but keep the pty open to look at its modes.
    v.pump_until([&] { return waitpid(v.child, &v.status, WNOHANG) == v.child; });
    v.ended = true;
    termios after{};
    ASSERT_EQ(tcgetattr(v.master, &after), 0);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
    expect_no_data_on_the_wire(v);
    EXPECT_EQ(read_file("SET.CTL"), set_bytes);
    EXPECT_EQ(read_file("KEST.CTL"), faults::settings("Sky BBS", "config.bbs"));
  }
}

}  // namespace
