#include "picker/options.h"

#include <charconv>

#include "picker/picker.h"
#include "platform/files/cp437.h"
#include "platform/files/options_parser.h"

std::optional<std::uint64_t> seed_of(std::string_view text) {
  // from_chars takes no sign, blank or base prefix for an unsigned number,
  // and must use up the whole text.
  std::uint64_t seed = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return seed;
}

namespace {

enum Option { help, version, dry_run, check, seed };

std::string refuse_seed(std::string_view text) {
  if (seed_of(text)) return "";
  return "--seed takes a whole number from 0 to 18446744073709551615, not \"" +
         control_glyphs(text) + "\"";
}

constexpr OptionSpec picker_options[] = {
    {"--help", help},
    {"-h", help},
    {"/?", help, {}, true},
    {"--version", version},
    {"--dry-run", dry_run},
    {"--check", check, "a value"},
    {"--seed", seed, "a value", false, refuse_seed},
};

constexpr OptionConflict picker_conflicts[] = {
    {dry_run, check, "--dry-run and --check do not go together"},
};

}  // namespace

PickerOptions take_options(int argc, const char* const* argv) {
  // The DOS command tail follows the options and may hold "/A": its first
  // argument ends them.
  const ParsedArguments parsed =
      parse_options(argc, argv, {picker_options, true, picker_conflicts});
  PickerOptions options;
  options.error = parsed.error;
  options.unknown_option = parsed.unknown_option;
  for (const TakenOption& option : parsed.options) {
    switch (static_cast<Option>(option.id)) {
      case help: options.help = true; break;
      case version: options.version = true; break;
      case dry_run: options.mode = PickerMode::dry_run; break;
      case check: options.address = option.value; break;
      case seed: options.seed = seed_of(option.value); break;
    }
  }
  if (has_option(parsed, check)) options.mode = PickerMode::check;
  // argv[first - 1] stands in for the program name, which the joining skips.
  const int first = parsed.first_argument;
  options.command_line = command_line_of(argc - first + 1, argv + first - 1);
  return options;
}
