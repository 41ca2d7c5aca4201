/*
 * Turns argv into taken options, plain arguments and at most one error, guided by the caller's
 * table. parse_options walks the arguments once and looks up each dashed one with entry_of; take
 * checks it against what the result already holds and records it, while fail keeps the first
 * error. The last two functions print a text for the user and return the exit status that goes
 * with it.
 */
#include "platform/process/options_parser.h"

#include <algorithm>

#include "platform/process/exit_status.h"
#include "platform/process/standard_output.h"
#include "platform/text/cp437.h"

namespace {

const OptionEntry* entry_of(const OptionRules& rules, std::string_view name) {
  auto found = std::ranges::find_if(
      rules.options, [&](const OptionEntry& s) { return !s.only_alone && s.name == name; });
  return found == rules.options.end() ? nullptr : &*found;
}

const TakenOption* taken(const ParsedArguments& parsed, int id) {
  auto found = std::ranges::find(parsed.options, id, &TakenOption::id);
  return found == parsed.options.end() ? nullptr : &*found;
}

/// The first fault is the one told: a later one leaves it.
void fail(ParsedArguments& parsed, std::string why, bool unknown = false) {
  if (why.empty() || !parsed.error.empty()) return;
  parsed.error = std::move(why);
  parsed.unknown_option = unknown;
}

/// Takes a known option with its value, unless it was given before; refuses
/// a value the table refuses and an option that conflicts with an earlier one.
void take(ParsedArguments& parsed, const OptionRules& rules, const OptionEntry& entry,
          std::string_view name, std::string_view value, bool value_missing) {
  // With `-h` and `--help` sharing an id, `-h --help` gives "--help repeats -h" and `-h -h` gives
  // "-h is given twice". The repeat is not recorded, so the first value stays.
  if (const TakenOption* first = entry.repeatable ? nullptr : taken(parsed, entry.id)) {
    fail(parsed, first->name == name ? std::string(name) + " is given twice"
                                     : std::string(name) + " repeats " + std::string(first->name));
    return;
  }
  if (entry.refuse_value && !value_missing) fail(parsed, entry.refuse_value(value));
  for (const OptionConflict& c : rules.conflicts) {
    // Tested both ways round, since the table names a pair in one order and the command line may
    // give either.
    if ((c.first == entry.id && taken(parsed, c.second)) ||
        (c.second == entry.id && taken(parsed, c.first)))
      fail(parsed, std::string(c.error));
  }
  parsed.options.push_back({entry.id, name, value});
}

}  // namespace

bool has_option(const ParsedArguments& parsed, int id) { return taken(parsed, id) != nullptr; }

ParsedArguments parse_options(int argc, const char* const* argv, const OptionRules& rules) {
  ParsedArguments parsed;
  // Stays argc when neither `--` nor an argument that ends the options turns up, so nothing
  // follows it.
  parsed.first_argument = argc;
  if (argc == 2) {
    for (const OptionEntry& s : rules.options) {
      if (s.only_alone && argv[1] == s.name) {
        parsed.options.push_back({s.id, s.name, {}});
        return parsed;
      }
    }
  }
  bool ended = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (ended || !argument.starts_with('-')) {
      // After `--` the rest goes through the push below instead: first_argument already points
      // just past the `--`.
      if (rules.first_argument_ends && !ended) {
        parsed.first_argument = i;
        parsed.arguments.assign(argv + i, argv + argc);
        break;
      }
      parsed.arguments.push_back(argument);
      continue;
    }
    if (argument == "--") {
      ended = true;
      parsed.first_argument = i + 1;
      continue;
    }
    // Splits at the first '=', so `--seed=a=b` has the value "a=b"; without one, equals is npos
    // and substr gives the whole argument.
    const std::size_t equals = argument.find('=');
    const bool has_value = equals != std::string_view::npos;
    const std::string_view name = argument.substr(0, equals);
    const OptionEntry* entry = entry_of(rules, name);
    if (entry == nullptr) {
      fail(parsed, "unknown option " + control_glyphs(argument), true);
    } else if (entry->value.empty()) {
      if (has_value) {
        fail(parsed, std::string(name) + " takes no value");
      } else {
        take(parsed, rules, *entry, name, {}, false);
      }
    } else if (has_value) {
      take(parsed, rules, *entry, name, argument.substr(equals + 1), false);
    } else if (i + 1 < argc) {
      // Advancing i keeps the loop from reading the value as an option of its own.
      take(parsed, rules, *entry, name, argv[++i], false);
    } else {
      // Comes before take, so that the missing value is told rather than a conflict or repeat that
      // take finds.
      fail(parsed, std::string(name) + " needs " + std::string(entry->value));
      take(parsed, rules, *entry, name, {}, true);
    }
  }
  return parsed;
}

int refuse_options(std::string_view program, const std::string& error, bool unknown_option,
                   std::string_view usage, std::ostream& err) {
  err << program << ": " << error << '\n';
  // In a ParsedArguments the flag belongs to the error kept, as fail sets both together.
  if (unknown_option) {
    err << '\n' << usage;
  } else {
    err << "Try " << program << " --help.\n";
  }
  err.flush();
  return exit_code::usage;
}

int show_information(std::string_view program, std::string_view text, std::ostream& out,
                     std::ostream& err) {
  out << text;
  return output_status(program, out, err, exit_code::ok);
}
