#pragma once
// What the tests share: a scoped temporary folder, small file helpers, key
// scripts, config.bbs fixtures and whole-screen dumps.

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "editor/console/keys.h"
#include "editor/console/screen.h"

/// A fresh temporary folder, made the current directory for the object's
/// life; removed with everything in it afterwards.
struct ScopedTempDir {
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  std::string path;     ///< absolute
  std::string old_cwd;
};

void write_file(const std::string& path, std::string_view bytes);
/// The file's bytes; fails the test (and returns "") when it cannot be read.
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

/// Key texts from a readable script: each character is its own key, and a
/// name in braces is an extended or special key: {Enter} {Esc} {Bs} {Tab}
/// {ShiftTab} {Up} {Down} {Left} {Right} {Ins} {Del} {Home} {End} {PgUp}
/// {PgDn} {F1}..{F10} {AltF1}..{AltF10} {AltA}..{AltZ} {Nul} {CtrlZ}, or a
/// byte in hex such as {x1b}.  "{{" is a literal "{".
std::deque<KeyText> keys(std::string_view script);

/// A config.bbs: 1911 filler bytes, then one 39-byte area record per name
/// (length byte, 16 name bytes, 22 zero bytes).  A name longer than 16 keeps
/// its real length in the length byte, as the BBS writes it.
std::string config_bbs(const std::vector<std::string>& area_names);

/// Row `row` (1-25) of the screen as its 80 bytes.
std::string row_text(const Screen& s, int row);

/// The screen as a readable dump: the rows as text (CP437 shown as UTF-8),
/// then the colours of each cell as letters with a legend, then the cursor.
std::string screen_dump(const Screen& s);

/// Compares the screen with tests/screens/<name>.txt.  On a mismatch the new
/// dump is written beside it as <name>.actual.txt and the test fails, naming
/// the rows that differ.  With KEST_UPDATE_SCREENS=1 in the environment the
/// stored dump is written anew instead (review it before committing).
void expect_screen(const Screen& s, const std::string& name);
