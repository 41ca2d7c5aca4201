#pragma once
// The picker's GNU-style options.  They stand before the DOS command tail,
// which keeps every form it had (`SETS.CTL`, `/A SETS.CTL`, `/ASET`): the
// first argument that is not an option, or everything after `--`, begins
// the tail.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "picker/origin_check.h"

/// What the run does with the set it loads.
enum class PickerMode {
  run,      ///< writes echoorig.ctl
  dry_run,  ///< --dry-run: the bytes echoorig.ctl would get go to standard output
  check,    ///< --check=ADDRESS: reports the origin lines that would not do
};

/// Where the run's lines go when not to echoorig.ctl: the outputs for
/// today's FTN software, and what they take.  Names are as given (UTF-8
/// from the host), never upper-cased: the other software names its files
/// in the case it was set up with.
struct EchoOutputs {
  std::string tags;           ///< --tags: the tags file; empty when none
  std::string each;           ///< --each: the pattern of the per-echo files
  bool all_lines = false;     ///< --lines=all: every line of an echo, not the drawn one
  bool utf8 = false;          ///< --charset=utf-8; else CP437, the set's bytes
  bool crlf = false;          ///< --eol=crlf; else LF
  std::string synchronet;     ///< --synchronet: msgs.ini, set in place
  std::string template_file;  ///< --template
  std::string output;         ///< --output: where the template's text goes; empty: standard output
  CheckTarget check_for = CheckTarget::ftn;  ///< --for, with --check (see origin_check.h)
  /// True when one of --each, --synchronet or --template takes the place of
  /// echoorig.ctl.
  bool any() const { return !each.empty() || !synchronet.empty() || !template_file.empty(); }
};

struct PickerOptions {
  PickerMode mode = PickerMode::run;
  std::optional<std::uint64_t> seed;  ///< --seed=N; else the run seeds itself
  std::string address;                ///< --check's FTN address, exactly as given
  std::vector<Aka> akas;              ///< --aka's, in the order given
  std::vector<std::string> also;      ///< --also's sets, as given (UTF-8 from the host)
  EchoOutputs outputs;                ///< --tags, --each, --synchronet, --template ...
  bool quiet = false;                 ///< -q, --quiet: no banner, no wait message
  bool verbose = false;               ///< -v, --verbose: the seed on standard error
  bool help = false;                  ///< --help or -h
  bool version = false;               ///< --version
  std::string command_line;           ///< the DOS command tail, its arguments joined by blanks
  /// Why the options cannot be used (an unknown option, a bad seed, a
  /// missing value), for standard error; empty when they can.
  std::string error;
  bool unknown_option = false;  ///< the error is an option the picker does not know
  bool show_usage = false;      ///< the error wants the whole usage after it (unknown, a bad --aka)
};

/// Takes the options from argv[1] on and joins what follows them into the
/// command tail.  A value is given as --seed=N or as the next argument.
PickerOptions take_options(int argc, const char* const* argv);

/// The seed --seed gives: an unsigned 64-bit number in decimal digits
/// alone (no sign, blank or base prefix); nullopt for anything else.
std::optional<std::uint64_t> seed_of(std::string_view text);
