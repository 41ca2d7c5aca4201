/*
 * Turns the command line into PickerOptions. A table names the options and the checks of their
 * values, parse_options applies it together with the table of conflicts, and take_options then
 * copies the values over. Rules that depend on several options, or on the command tail, are tested
 * afterwards, each only while no error is set, so the first fault found is the one reported.
 * Faults are returned as text in the error field and not thrown, so a caller must look at it
 * before it uses the rest.
 */
#include "picker/options.h"

#include <charconv>
#include <initializer_list>

#include "picker/echo_files.h"
#include "picker/picker.h"
#include "platform/process/options_parser.h"
#include "platform/text/cp437.h"
#include "platform/text/pc_case.h"

std::optional<std::uint64_t> seed_of(std::string_view text) {
  // from_chars takes no sign, blank or base prefix for an unsigned number,
  // and must use up the whole text.
  std::uint64_t seed = 0;
  // "12x" parses as 12 but stops at the x, so the end test refuses it; an empty text or a number
  // past 64 bits comes back as an error.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return seed;
}

namespace {

// These ids tie the tables, the parsed options and the switch in take_options together: a new
// option needs an id here, a row in picker_options and a case there.
enum Option {
  help,
  version,
  dry_run,
  check,
  seed,
  aka,
  also,
  quiet,
  verbose,
  tags,
  each,
  lines,
  charset,
  eol,
  synchronet,
  template_file,
  output,
  check_for,
};

// Like the other refuse functions in the table, it returns an empty text for a good value and the
// whole message for a bad one. It only judges: take_options parses the text again to get the
// value.
std::string refuse_seed(std::string_view text) {
  if (seed_of(text)) return "";
  return "--seed takes a whole number from 0 to 18446744073709551615, not \"" +
         control_glyphs(text) + "\"";
}

// take_options builds this same message again and compares it with the error, so the prefix must
// stay alike in both places.
std::string refuse_aka(std::string_view text) {
  std::string why;
  if (aka_of(text, why)) return "";
  return "--aka: " + why;
}

std::string refuse_also(std::string_view text) {
  return text.empty() ? "--also needs the name of a set" : "";
}

// The one-argument functions below exist because a table row's check is handed the value alone;
// each adds the option's name for the message.
std::string refuse_name(std::string_view option, std::string_view text) {
  return text.empty() ? std::string(option) + " needs the name of a file" : "";
}
std::string refuse_tags(std::string_view text) { return refuse_name("--tags", text); }
std::string refuse_synchronet(std::string_view text) { return refuse_name("--synchronet", text); }
std::string refuse_template(std::string_view text) { return refuse_name("--template", text); }
std::string refuse_output(std::string_view text) { return refuse_name("--output", text); }
// The empty pattern gets its own message; only other texts go on to each_pattern_fault.
std::string refuse_each(std::string_view text) {
  return text.empty() ? "--each needs a pattern of file names" : each_pattern_fault(text);
}

/// The value of an option that takes one of a few words, ASCII case aside;
/// -1 for any other.
int word_of(std::string_view text, std::initializer_list<std::string_view> words) {
  // The result is the word's position in the list, so the order of the words carries meaning for
  // the callers: "ALL" against {"all", "one"} gives 0.
  int i = 0;
  for (std::string_view word : words) {
    if (text.size() == word.size() && dos::ascii_upper(text) == dos::ascii_upper(word)) return i;
    ++i;
  }
  return -1;
}

// The list decides what is accepted, `told` is only its wording in the message: a new word has to
// go into both.
std::string refuse_word(std::string_view option, std::string_view text,
                        std::initializer_list<std::string_view> words, std::string_view told) {
  if (word_of(text, words) >= 0) return "";
  return std::string(option) + " takes " + std::string(told) + ", not \"" + control_glyphs(text) +
         "\"";
}
// The same word list stands again in take_options, which reads the answer from the position; the
// two must be changed together, and so for --charset and --eol.
std::string refuse_lines(std::string_view text) {
  return refuse_word("--lines", text, {"all", "one"}, "all or one");
}
std::string refuse_charset(std::string_view text) {
  return refuse_word("--charset", text, {"cp437", "utf-8"}, "cp437 or utf-8");
}
std::string refuse_eol(std::string_view text) {
  return refuse_word("--eol", text, {"lf", "crlf"}, "lf or crlf");
}
/// --for's words, in the order of CheckTarget.
int check_target_of(std::string_view text) {
  // take_options casts this position to a CheckTarget, so a word added or moved here must match
  // that type's values.
  return word_of(text, {"ftn", "synchronet", "mystic", "golded"});
}
std::string refuse_for(std::string_view text) {
  if (check_target_of(text) >= 0) return "";
  return "--for takes ftn, synchronet, mystic or golded, not \"" + control_glyphs(text) + "\"";
}

// Spellings with one id are one option to the rest of the code. A row's function is its value
// check; --check has none, so its address is taken over unjudged here. The rows of --aka and
// --also, whose values gather in vectors, are the ones with the last flag set.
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
    {"--tags", tags, "a value", false, refuse_tags},
    {"--each", each, "a value", false, refuse_each},
    {"--lines", lines, "a value", false, refuse_lines},
    {"--charset", charset, "a value", false, refuse_charset},
    {"--eol", eol, "a value", false, refuse_eol},
    {"--synchronet", synchronet, "a value", false, refuse_synchronet},
    {"--template", template_file, "a value", false, refuse_template},
    {"--output", output, "a value", false, refuse_output},
    {"--for", check_for, "a value", false, refuse_for},
};

// The check draws no line: a seed, or telling it, would mean nothing there.
constexpr OptionConflict picker_conflicts[] = {
    {dry_run, check, "--dry-run and --check do not go together"},
    {check, seed, "--check and --seed do not go together: the check draws no line"},
    {check, verbose, "--check and --verbose do not go together: the check draws no line"},
    // One output in place of echoorig.ctl per run; the check writes none.
    {each, synchronet, "--each and --synchronet do not go together: one output per run"},
    {each, template_file, "--each and --template do not go together: one output per run"},
    {synchronet, template_file,
     "--synchronet and --template do not go together: one output per run"},
    {output, each, "--output and --each do not go together: --each names its own files"},
    {output, synchronet,
     "--output and --synchronet do not go together: --synchronet writes msgs.ini"},
    {check, each, "--check and --each do not go together: the check writes nothing"},
    {check, synchronet, "--check and --synchronet do not go together: the check writes nothing"},
    {check, template_file, "--check and --template do not go together: the check writes nothing"},
    {check, output, "--check and --output do not go together: the check writes nothing"},
    {check, tags, "--check and --tags do not go together: the check names echoes by area"},
    {check, lines, "--check and --lines do not go together: the check writes nothing"},
    {check, charset, "--check and --charset do not go together: the check writes nothing"},
    {check, eol, "--check and --eol do not go together: the check writes nothing"},
    {synchronet, charset,
     "--synchronet and --charset do not go together: msgs.ini holds the set's CP437 bytes"},
    {synchronet, lines, "--synchronet and --lines do not go together: a sub holds one origin"},
    {synchronet, eol,
     "--synchronet and --eol do not go together: msgs.ini keeps its own line ends"},
    {template_file, lines, "--template and --lines do not go together: --lines=all is for --each"},
    {template_file, eol,
     "--template and --eol do not go together: the template's lines keep their own ends"},
};

/// What the --aka options together cannot be: without --check, or two of
/// them for one area.  Empty when they can.
std::string aka_fault(const PickerOptions& options, bool check_given) {
  if (options.akas.empty()) return "";
  if (!check_given) return "--aka needs --check: an AKA is an address to check echoes with";
  // This message starts with "--aka:", the one above with "--aka needs"; take_options looks for
  // the colon to decide whether the usage is shown.
  if (std::optional<int> area = area_in_two_akas(options.akas)) {
    return "--aka: area " + std::to_string(*area) + " is given two addresses";
  }
  return "";
}

/// What the options for the outputs in place of echoorig.ctl lack or
/// cannot be given with: each of them asks for what it works with.  Empty
/// when nothing is amiss.
std::string outputs_fault(const PickerOptions& options, const ParsedArguments& parsed) {
  const EchoOutputs& o = options.outputs;
  // Asks whether the option was given, which its value cannot tell: --lines=one leaves all_lines
  // false, just as no --lines does, yet it still needs --each.
  auto given = [&](Option id) { return has_option(parsed, id); };
  if (given(lines) && !given(each)) return "--lines needs --each: it says what each file holds";
  if (given(eol) && !given(each)) return "--eol needs --each: it says how each file's lines end";
  if (given(charset) && !given(each) && !given(template_file)) {
    return "--charset needs --each or --template: it says how their text is written";
  }
  if (given(output) && !given(template_file)) {
    return "--output needs --template: it names where the template's text goes";
  }
  if (given(check_for) && !given(check)) return "--for needs --check: it names what to check for";
  if (given(synchronet) && !given(tags)) {
    return "--synchronet needs --tags: each echo's tag names its sub";
  }
  // A pattern without a tag in it works without a tags file, so only one that uses them asks for
  // --tags.
  if (given(each) && each_pattern_uses_tags(o.each) && !given(tags)) {
    return "--each: {tag} and {tag_lower} need --tags";
  }
  // Tags serve only the outputs in place of echoorig.ctl; without one of those the file would have
  // no use.
  if (given(tags) && !o.any()) return "--tags needs --each, --synchronet or --template";
  return "";
}

/// The command tail begins with /A, which appends to echoorig.ctl.
bool appends(std::string_view command_line) {
  while (!command_line.empty() && command_line.front() == ' ') command_line.remove_prefix(1);
  // Only the first two characters count, so "/ASET" appends just as "/A SETS.CTL" does.
  return command_line.size() >= 2 && command_line[0] == '/' &&
         (command_line[1] == 'A' || command_line[1] == 'a');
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
  // The values are copied even when parsing has set an error, so the cases below also cope with
  // texts that do not parse.
  for (const TakenOption& option : parsed.options) {
    switch (static_cast<Option>(option.id)) {
      case help: options.help = true; break;
      case version: options.version = true; break;
      case dry_run: options.mode = PickerMode::dry_run; break;
      // Only the address is kept here; the mode is set after the loop, so that a --dry-run
      // standing later cannot replace it.
      case check: options.address = option.value; break;
      case seed: options.seed = seed_of(option.value); break;
      case aka: {
        std::string why;
        // Only a value that parses joins the list. For a bad one the text is compared with the
        // error, so the usage is asked for only if this very value is what gets reported, not when
        // another fault was found first.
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
      case tags: options.outputs.tags = option.value; break;
      case each: options.outputs.each = option.value; break;
      // True only for position 0, "all"; "one" and a word not in the list both leave it false. The
      // next two cases test for position 1 in the same way.
      case lines: options.outputs.all_lines = word_of(option.value, {"all", "one"}) == 0; break;
      case charset: options.outputs.utf8 = word_of(option.value, {"cp437", "utf-8"}) == 1; break;
      case eol: options.outputs.crlf = word_of(option.value, {"lf", "crlf"}) == 1; break;
      case synchronet: options.outputs.synchronet = option.value; break;
      case template_file: options.outputs.template_file = option.value; break;
      case output: options.outputs.output = option.value; break;
      case check_for: {
        int target = check_target_of(option.value);
        // A word not in the list gives -1, which must not be cast to a CheckTarget; ftn, the
        // default, takes its place.
        options.outputs.check_for =
            target < 0 ? CheckTarget::ftn : static_cast<CheckTarget>(target);
        break;
      }
    }
  }
  // --check decides the mode wherever it stands among the options.
  if (has_option(parsed, check)) options.mode = PickerMode::check;
  // Skipped once there is an error, which also keeps the show_usage set for an unknown option or a
  // bad --aka from being overwritten.
  if (options.error.empty()) {
    options.error = aka_fault(options, has_option(parsed, check));
    options.show_usage = options.error.starts_with("--aka:");
  }
  if (options.error.empty()) options.error = outputs_fault(options, parsed);
  // argv[first - 1] stands in for the program name, which the joining skips.
  const int first = parsed.first_argument;
  // For "tolva --quiet /A SETS.CTL" argc is 4 and the tail begins at 2, so 3 arguments are passed
  // on from "--quiet": that one is skipped and "/A SETS.CTL" remains. Without a tail the count is
  // 1 and nothing is joined.
  options.command_line = command_line_of(argc - first + 1, argv + first - 1);
  // This test has to wait for the joined tail, as /A belongs to the DOS command and is no option
  // of the table. Without one of the three outputs /A stays allowed.
  if (options.error.empty() && options.outputs.any() && appends(options.command_line)) {
    options.error =
        "/A does not go with --each, --synchronet or --template: it adds to "
        "echoorig.ctl, which they take the place of";
  }
  return options;
}
