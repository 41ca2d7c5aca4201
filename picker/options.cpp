#include "picker/options.h"

#include <charconv>

#include "picker/picker.h"
#include "platform/process/options_parser.h"
#include "platform/text/cp437.h"

std::optional<std::uint64_t> seed_of(std::string_view text) {
  // from_chars takes no sign, blank or base prefix for an unsigned number,
  // and must use up the whole text.
  std::uint64_t seed = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return seed;
}

namespace {

enum Option { help, version, dry_run, check, seed, aka, also, quiet, verbose };

std::string refuse_seed(std::string_view text) {
  if (seed_of(text)) return "";
  return "--seed takes a whole number from 0 to 18446744073709551615, not \"" +
         control_glyphs(text) + "\"";
}

std::string refuse_aka(std::string_view text) {
  std::string why;
  if (aka_of(text, why)) return "";
  return "--aka: " + why;
}

std::string refuse_also(std::string_view text) {
  return text.empty() ? "--also needs the name of a set" : "";
}

constexpr OptionEntry picker_options[] = {
    {"--help", help},
    {"-h", help},
    {"/?", help, {}, true},
    {"--version", version},
    {"--dry-run", dry_run},
    {"--check", check, "a value"},
    {"--seed", seed, "a value", false, refuse_seed},
    {"--aka", aka, "a value", false, refuse_aka, true},
    {"--also", also, "a value", false, refuse_also, true},
    {"--quiet", quiet},
    {"-q", quiet},
    {"--verbose", verbose},
    {"-v", verbose},
};

// The check draws no line: a seed, or telling it, would mean nothing there.
constexpr OptionConflict picker_conflicts[] = {
    {dry_run, check, "--dry-run and --check do not go together"},
    {check, seed, "--check and --seed do not go together: the check draws no line"},
    {check, verbose, "--check and --verbose do not go together: the check draws no line"},
};

/// What the --aka options together cannot be: without --check, or two of
/// them for one area.  Empty when they can.
std::string aka_fault(const PickerOptions& options, bool check_given) {
  if (options.akas.empty()) return "";
  if (!check_given) return "--aka needs --check: an AKA is an address to check echoes with";
  if (std::optional<int> area = area_in_two_akas(options.akas)) {
    return "--aka: area " + std::to_string(*area) + " is given two addresses";
  }
  return "";
}

}  // namespace

PickerOptions take_options(int argc, const char* const* argv) {
  // The DOS command tail follows the options and may hold "/A": its first
  // argument ends them.
  const ParsedArguments parsed =
      parse_options(argc, argv, {picker_options, true, picker_conflicts});
  PickerOptions options;
  options.error = parsed.error;
  options.unknown_option = parsed.unknown_option;
  options.show_usage = parsed.unknown_option;
  for (const TakenOption& option : parsed.options) {
    switch (static_cast<Option>(option.id)) {
      case help: options.help = true; break;
      case version: options.version = true; break;
      case dry_run: options.mode = PickerMode::dry_run; break;
      case check: options.address = option.value; break;
      case seed: options.seed = seed_of(option.value); break;
      case aka: {
        std::string why;
        if (std::optional<Aka> taken = aka_of(option.value, why)) {
          options.akas.push_back(*taken);
        } else if ("--aka: " + why == options.error) {
          options.show_usage = true;  // a bad form: the usage shows the good ones
        }
        break;
      }
      case also: options.also.emplace_back(option.value); break;
      case quiet: options.quiet = true; break;
      case verbose: options.verbose = true; break;
    }
  }
  if (has_option(parsed, check)) options.mode = PickerMode::check;
  if (options.error.empty()) {
    options.error = aka_fault(options, has_option(parsed, check));
    options.show_usage = options.error.starts_with("--aka:");
  }
  // argv[first - 1] stands in for the program name, which the joining skips.
  const int first = parsed.first_argument;
  options.command_line = command_line_of(argc - first + 1, argv + first - 1);
  return options;
}
