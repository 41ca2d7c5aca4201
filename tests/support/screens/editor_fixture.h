#pragma once
// What the editor's scenario tests share: a temporary BBS directory with its
// KEST.CTL, an Editor whose keys come from a script, and a way to run the
// whole program, or one screen, until the script runs out.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/editor.h"
#include "shared/origin_set.h"
#include "tests/support/files/bbs_files.h"
#include "tests/support/files/temp_folder.h"
#include "tests/support/screens/key_script.h"
#include "tests/support/screens/screen_dump.h"

namespace editor_test {

// The one KEST.CTL builder, the file fixtures', under the names these tests use.
using ::first_run_settings;
using ::settings;

/// An echo entry for `area_number` holding `lines` (each made 60 characters).
inline EchoEntry echo_entry(int area_number, const std::vector<std::string>& lines) {
  EchoEntry entry = blank_table().slots[1];
  entry.area_number = area_number;
  entry.origin_count = static_cast<int>(lines.size());
  for (std::size_t i = 0; i < lines.size() && i < max_origin_lines; ++i) {
    entry.origin_lines[i + 1] = fixed_text(lines[i], origin_line_length);
  }
  return entry;
}

/// A cleared table holding `entries` in slots 1, 2, 3 ...
inline EchoTable echo_table(const std::vector<EchoEntry>& entries) {
  EchoTable table = blank_table();
  table.echo_count = static_cast<int>(entries.size());
  for (std::size_t i = 0; i < entries.size() && i < max_echoes; ++i)
    table.slots[i + 1] = entries[i];
  return table;
}

/// A temporary directory made current, holding KEST.CTL (unless
/// `kest_ctl` is nullopt), and an Editor with its key names set up.
struct EditorFixture {
  ScopedTempDir dir;
  Editor e;
  bool ended = false;  ///< the last run() reached the farewell or the error exit
  int status = -1;     ///< run_editor's result when it ended

  explicit EditorFixture(std::optional<std::string> kest_ctl = first_run_settings) {
    if (kest_ctl) write_file("KEST.CTL", *kest_ctl);
    key_set_up(e.console);
    for (std::string& name : e.echoes.area_names) name.assign(area_name_length, ' ');
  }

  /// Writes `table` as an origin set file under `name` (a host path).
  void origin_set_file(const std::string& name, const EchoTable& table) {
    write_file(name, origin_set_bytes(table));
  }

  /// Puts a set in the editor as if it had just been opened: the table, the
  /// current file name and the given area names (the rest blank).
  void open_set(const EchoTable& table, const std::string& file_name,
                const std::vector<std::string>& names = {}) {
    e.echoes.table = table;
    e.current_file_name = file_name;
    for (std::string& name : e.echoes.area_names) name.assign(area_name_length, ' ');
    for (std::size_t i = 0; i < names.size() && i < max_echoes; ++i) {
      e.echoes.area_names[i + 1] = fixed_text(names[i], area_name_length);
    }
  }

  /// Runs the whole program on `script` (see keys()); true when it ended by
  /// itself, false when it was still waiting for a key as the script ran out.
  bool run(std::string_view script) {
    e.console.pending = keys(script);
    ended = false;
    try {
      status = run_editor(e);
      ended = true;
    } catch (const KeysExhausted&) {
    }
    return ended;
  }

  /// Runs one screen on `script`; the screen it hands on to, or nullopt when
  /// it was still waiting for a key as the script ran out.  Failures
  /// propagate.
  std::optional<Next> show(Next (*screen_function)(Editor&), std::string_view script) {
    e.console.pending = keys(script);
    try {
      return screen_function(e);
    } catch (const KeysExhausted&) {
      return std::nullopt;
    }
  }

  const Screen& screen() const { return e.console.screen; }
  std::string row(int r) const { return row_text(e.console.screen, r); }
  /// Row `r` without its trailing blanks.
  std::string text(int r) const {
    std::string t = row(r);
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
  }
};

/// Three echoes, areas 1, 2 and 3 of a config.bbs of five areas, each with
/// its own lines: the set of the echo screen's zap and renumber tests.
struct ThreeEchoTest : ::testing::Test {
  EditorFixture f;
  /// Opens the set with echo `open_slot` open.
  void open(int open_slot) {
    write_file("config.bbs",
               config_bbs({"Local Chat", "Net Mail", "Sysop Only", "Games", "Files"}));
    f.e.settings.config_file_name = "config.bbs";
    f.open_set(echo_table({echo_entry(1, {"one a"}), echo_entry(2, {"two a", "two b"}),
                           echo_entry(3, {"three a", "three b", "three c"})}),
               "SETS.CTL", {"Local Chat", "Net Mail", "Sysop Only"});
    open_echo(f.e.echoes, open_slot);
  }
  const EchoEntry& slot(int n) const { return f.e.echoes.table.slots[n]; }
};

}  // namespace editor_test
