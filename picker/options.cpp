#include "picker/options.h"

#include <charconv>

#include "picker/picker.h"
#include "platform/files/cp437.h"

std::optional<std::uint64_t> seed_of(std::string_view text) {
  // from_chars takes no sign, blank or base prefix for an unsigned number,
  // and must use up the whole text.
  std::uint64_t seed = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return seed;
}

namespace {

/// Splits "--name=value" into its name and value; `has_value` tells an
/// empty value ("--seed=") from none ("--seed").
struct OptionText {
  std::string_view name;
  std::string_view value;
  bool has_value = false;
};

OptionText split_option(std::string_view argument) {
  std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos) return {argument, {}, false};
  return {argument.substr(0, equals), argument.substr(equals + 1), true};
}

}  // namespace

PickerOptions take_options(int argc, const char* const* argv) {
  PickerOptions options;
  int i = 1;
  auto fail = [&](std::string why) {
    if (options.error.empty()) options.error = std::move(why);
  };
  // The value of an option that takes one: after "=", or the next argument.
  auto value_of = [&](const OptionText& option) -> std::optional<std::string_view> {
    if (option.has_value) return option.value;
    if (i + 1 < argc) return std::string_view(argv[++i]);
    fail(std::string(option.name) + " needs a value");
    return std::nullopt;
  };
  bool dry_run = false, check = false;
  for (; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--") {
      ++i;
      break;
    }
    if (!argument.starts_with('-')) break;
    OptionText option = split_option(argument);
    const bool takes_value = option.name == "--seed" || option.name == "--check";
    const bool flag = option.name == "--help" || option.name == "-h" ||
                      option.name == "--version" || option.name == "--dry-run";
    if (flag && option.has_value) {
      fail(std::string(option.name) + " takes no value");
    } else if (!flag && !takes_value) {
      options.unknown_option = options.error.empty();
      fail("unknown option " + control_glyphs(argument));
    } else if (option.name == "--help" || option.name == "-h") {
      options.help = true;
    } else if (option.name == "--version") {
      options.version = true;
    } else if (option.name == "--dry-run") {
      dry_run = true;
    } else if (option.name == "--check") {
      if (auto address = value_of(option)) {
        check = true;
        options.address = *address;
      }
    } else if (option.name == "--seed") {
      if (auto text = value_of(option)) {
        options.seed = seed_of(*text);
        if (!options.seed) {
          fail("--seed takes a whole number from 0 to 18446744073709551615, not \"" +
               control_glyphs(*text) + "\"");
        }
      }
    }
  }
  if (dry_run && check) fail("--dry-run and --check do not go together");
  options.mode = check ? PickerMode::check : dry_run ? PickerMode::dry_run : PickerMode::run;
  // argv[i - 1] stands in for the program name, which the joining skips.
  options.command_line = command_line_of(argc - i + 1, argv + i - 1);
  return options;
}
