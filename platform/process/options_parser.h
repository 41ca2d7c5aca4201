#pragma once
// The one option parser of both programs.  Each program gives a table of the
// options it knows; the rules are the same for both:
//
// - GNU-style options stand first: `--name`, `--name=VALUE` or `--name VALUE`
//   (the value is the next argument as it stands, even `--`), and `-h`.
//   Names are matched whole: no abbreviations, no bundled short options.
// - `--` ends the options.  A program whose command line follows its
//   options (the picker's DOS command tail, which may hold `/A`) has them
//   end at its first argument that is no option too; the others take
//   options anywhere, as GNU programs do.
// - A spelling marked `only_alone` (the DOS `/?`) is the option only as the
//   one argument; anywhere else it is an ordinary argument.
// - Every option is taken once: a second time (in either spelling) is refused,
//   as is an option given with one it does not go with.  Only an option
//   marked `repeatable` (one that adds to a list) may be given again.
// - Faults are found in the order of the arguments and the first one is
//   told; an unknown option asks for the whole usage, any other fault for a
//   short pointer to --help (see refuse_options).

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// One spelling of an option a program knows.  Spellings of one option share
/// its `id` (`-h` and `--help`).
struct OptionEntry {
  std::string_view name;        ///< "--seed", "-h", "/?"
  int id;                       ///< the program's own number for the option
  std::string_view value = {};  ///< what it takes, for "--seed needs a value"; empty: none
  bool only_alone = false;      ///< an option only as the one argument (the DOS /?)
  /// Why a value cannot be used, for standard error; empty when it can.
  /// Null: any value is taken (the program may still refuse it later).
  std::string (*refuse_value)(std::string_view value) = nullptr;
  bool repeatable = false;  ///< may be given more than once, each time taken
};

/// Two options that do not go together, and what to say when both are given.
struct OptionConflict {
  int first, second;
  std::string_view error;
};

struct OptionRules {
  std::span<const OptionEntry> options;
  bool first_argument_ends = false;  ///< the first argument that is no option ends them
  std::span<const OptionConflict> conflicts = {};
};

/// An option as given; the views point into argv, which outlives them.
struct TakenOption {
  int id;
  std::string_view name;   ///< the spelling given
  std::string_view value;  ///< after "=" or the next argument; empty for a flag
};

struct ParsedArguments {
  std::vector<TakenOption> options;         ///< in the order given, each id once unless repeatable
  std::vector<std::string_view> arguments;  ///< what is no option, in order
  int first_argument = 0;  ///< with first_argument_ends, the argv index where they begin
  /// Why the options cannot be used, for standard error; empty when they can.
  std::string error;
  bool unknown_option = false;  ///< the error is an option the program does not know
};

/// Parses argv[1] on by `rules`.  After a fault the parse goes on (the first
/// fault stays the one told), and an option whose value is missing or
/// refused, or that conflicts with an earlier one, is taken all the same, so
/// that a program still knows the mode it was asked for.
ParsedArguments parse_options(int argc, const char* const* argv, const OptionRules& rules);

/// Whether `id` was given.
bool has_option(const ParsedArguments& parsed, int id);

/// Tells on `err` why the options cannot be used: "PROGRAM: ERROR", then the
/// whole usage for an unknown option (the sysop wants to see what there is),
/// else only "Try PROGRAM --help." so that the message stays in sight.
/// Returns the exit status, exit_code::usage.
int refuse_options(std::string_view program, const std::string& error, bool unknown_option,
                   std::string_view usage, std::ostream& err);

/// Writes the text of --help or --version to `out`.  Returns exit_code::ok,
/// or exit_code::io_error, with "PROGRAM: standard output could not be
/// written" on `err`, where the output did not take it (a full disk).
int show_information(std::string_view program, std::string_view text, std::ostream& out,
                     std::ostream& err);
