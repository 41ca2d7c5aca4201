#pragma once
// A real program in a real terminal: the harness starts a binary on the
// slave side of a pseudo-terminal, plays the terminal on the master side
// with libvterm, types keys as that terminal sends them, and reads back what
// a person would see, cell by cell.  Nothing of the program is replaced.

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

/// How to start a program in the terminal.
struct TerminalRunOptions {
  std::string program;                 ///< path of the binary
  std::vector<std::string> arguments;  ///< after the program name
  std::string directory;               ///< working directory; empty: the caller's
  int rows = 24;
  int columns = 80;
  /// The window size the kernel reports to the program, when it is to differ
  /// from the emulated screen (a size far too large to emulate); 0 reports
  /// `rows` and `columns`.
  int reported_rows = 0;
  int reported_columns = 0;
  /// TERM for the program; nullopt runs it with TERM unset.
  std::optional<std::string> term = std::string("xterm-256color");
  std::string locale = "C.UTF-8";  ///< LC_ALL for the program
  /// Named keys as the emulator's own keyboard sends them, in the modes the
  /// program has set (normal or application cursor keys), instead of the
  /// sequences of the terminfo entry.
  bool keys_from_emulator = false;
  /// More environment variables (name, value) for the program.
  std::vector<std::pair<std::string, std::string>> environment;
};

/// One cell of the emulated screen, as the terminal shows it.
struct TerminalCell {
  char32_t glyph = U' ';  ///< an empty cell reads as a blank
  int fg_index = -1;      ///< terminal palette index; -1 default colour, -2 RGB
  int bg_index = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;

  /// The PC colour 0-15 that the cell shows: the palette index turned back
  /// into PC numbering, made bright by an index of 8-15 or by bold.  -1 for
  /// the terminal's default colour.
  int pc_foreground() const;
  /// The PC background 0-7; -1 for the terminal's default background.
  int pc_background() const;
};

/// The terminfo string capability `name` (such as "kcuu1") of terminal type
/// `term`; empty when the entry lacks it.  Fails the calling test when the
/// terminal type is unknown.
std::string terminfo_string(const std::string& term, const char* name);

/// The bytes a terminal of type `term` sends for a key: a single character
/// for itself; "Up", "Down",
/// "Left", "Right", "PgUp", "PgDn", "Home", "End", "Ins", "Del", "F1".."F10",
/// "ShiftTab" from terminfo (kcuu1, knp, kf1, kcbt and so on); "Enter" (CR),
/// "Backspace" (127), "Tab", "Esc", "Ctrl+C" and the like, and "Alt+X" (ESC
/// then X).  Fails the calling test for an unknown name or a capability the
/// entry lacks.
std::string key_bytes(const std::string& term, std::string_view name);

/// UTF-8 of one code point.
std::string utf8(char32_t c);

class TerminalRun {
 public:
  /// Starts the program; the calling test fails when it cannot.
  explicit TerminalRun(TerminalRunOptions options);
  ~TerminalRun();  ///< kills the program if it still runs
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  // --- input ---------------------------------------------------------------
  /// Writes bytes to the terminal as if typed.
  void send(std::string_view bytes);
  /// Sends the key `name` as this run's TERM sends it (see key_bytes), or as
  /// the emulator's keyboard does with keys_from_emulator.
  void press(std::string_view name);
  /// Presses and releases mouse button `button` (1 left, 2 middle, 3 right;
  /// 4 and 5 are the wheel up and down) at (row, column), 1-based, as the
  /// emulator reports it in the mouse modes the program's output set so far:
  /// nothing at all when it set none.  Returns the bytes it sent.
  std::string mouse(int row, int column, int button = 1);
  /// Types text given in UTF-8, as a UTF-8 terminal sends it.
  void type(std::string_view text) { send(text); }
  /// Resizes the terminal; the kernel tells the program with SIGWINCH.
  void resize(int rows, int columns);
  /// Sets only the window size the kernel reports (and signals with
  /// SIGWINCH); the emulated screen keeps its size.
  void report_size(int rows, int columns);
  /// Sends a signal to the program.
  void signal(int signal_number);
  /// Closes the terminal as a dropped connection does: the kernel hangs up
  /// the program's side (SIGHUP, and reads and writes fail).  Nothing more
  /// can be read or typed; what the terminal showed stays readable.
  void hang_up();

  // --- waiting -------------------------------------------------------------
  // The waits give up after a generous limit only so that a broken run
  // cannot block the suite; they return whether the condition came true.

  /// Reads the program's output until `done()` holds or the program ends.
  bool wait_until(const std::function<bool()>& done);
  /// Until `text` (UTF-8) stands on the screen; on row `row` when given.
  bool wait_for_text(std::string_view text, int row = 0);
  /// Reads to the end of the output and collects the exit status.  Returns
  /// false (and kills the program) if it does not end.
  bool wait_for_exit();
  /// wait_for_exit without reading the program's output while it runs, so
  /// that a terminal that has stopped reading stays stalled; what is left
  /// is read once the program has ended.
  bool wait_for_exit_unread();

  // --- what the terminal shows --------------------------------------------
  TerminalCell cell(int row, int column) const;  ///< 1-based
  /// The row as UTF-8, all its columns.
  std::string row_text(int row) const;
  /// Columns `column` to `column + length - 1` of the row as UTF-8.
  std::string text_at(int row, int column, int length) const;
  /// Every row, blanks at the end removed, joined with line ends.
  std::string screen_text() const;
  /// Whether row `row` ever held `text` (UTF-8) while the output so far
  /// came in, even when later output replaced it: the output is played
  /// again, byte by byte, on a terminal of the present size.
  bool ever_showed(std::string_view text, int row) const;
  /// The cursor, 1-based (row, column).
  std::pair<int, int> cursor() const;
  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // --- what the program did -----------------------------------------------
  /// Every byte the program wrote to the terminal.
  const std::string& output() const { return output_; }
  /// The window title the program's output last set; empty if none did.
  const std::string& title() const { return title_; }
  bool ended() const { return ended_; }
  /// The raw wait status; meaningful once ended().
  int wait_status() const { return wait_status_; }
  /// The exit status, or -1 when the program was killed by a signal.
  int exit_code() const;
  /// The signal that killed the program, or 0.
  int killed_by() const;
  /// The modes the terminal had before the program started.
  const termios& initial_modes() const { return initial_modes_; }
  /// The modes the terminal has now (left behind by the program once it
  /// has ended).
  termios modes() const;
  const std::string& term() const { return term_; }
  pid_t pid() const { return child_; }

 private:
  bool pump(int timeout_ms);                      ///< false once the program's side is closed
  bool press_on_emulator(std::string_view name);  ///< false for a key it lacks
  static void reply(const char* bytes, size_t length, void* self);

  int master_ = -1;
  pid_t child_ = -1;
  bool ended_ = false;
  bool closed_ = false;  ///< the slave side has hung up: no more output
  int wait_status_ = 0;
  int rows_ = 0, columns_ = 0;
  std::string term_;
  bool keys_from_emulator_ = false;
  std::size_t replied_ = 0;      ///< bytes the emulator has sent on its own
  std::string* sent_ = nullptr;  ///< while not null, collects what the emulator sends
  termios initial_modes_{};
  std::string output_;
  std::string title_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
};

/// The same modes for a shell: flags and control characters, ignoring the
/// speed fields a program has no reason to touch.
bool same_modes(const termios& a, const termios& b);
/// The modes as readable text, for failure messages.
std::string describe_modes(const termios& m);
