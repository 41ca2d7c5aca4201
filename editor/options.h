#pragma once
// The editor's GNU-style options.  Started without any, it is the
// full-screen editor, which reads nothing else from its command line as the
// DOS program did not; --export and --import work on a set without a
// terminal.

#include <string>

enum class EditorMode {
  screens,     ///< the full-screen editor
  export_set,  ///< --export SETNAME: the set as text on standard output
  import_set,  ///< --import SETNAME: text from standard input saved as the set
};

struct EditorOptions {
  EditorMode mode = EditorMode::screens;
  std::string set_name;      ///< for --export and --import, as given
  bool allow_empty = false;  ///< --allow-empty: --import may save a set without echoes
  bool mouse = true;         ///< false with --no-mouse: the screens leave mouse reporting off
  bool help = false;         ///< --help, -h, or /? alone
  bool version = false;      ///< --version
  /// Why the options cannot be used, for standard error; empty when they can.
  std::string error;
  bool unknown_option = false;  ///< the error is an option the editor does not know
};

/// Takes the options from argv[1] on; a set name is given as --export=NAME
/// or as the next argument.  `--` ends the options.
EditorOptions take_editor_options(int argc, const char* const* argv);

/// The text of --help, -h and /?.
std::string editor_usage();
