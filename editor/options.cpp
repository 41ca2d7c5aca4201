#include "editor/options.h"

#include "platform/process/options_parser.h"
#include "platform/text/cp437.h"

namespace {

enum Option { help, version, export_set, import_set, allow_empty, no_mouse };

constexpr OptionEntry editor_options[] = {
    {"--help", help},
    {"-h", help},
    {"/?", help, {}, true},
    {"--version", version},
    {"--export", export_set, "the name of a set"},
    {"--import", import_set, "the name of a set"},
    {"--allow-empty", allow_empty},
    {"--no-mouse", no_mouse},
};

constexpr OptionConflict editor_conflicts[] = {
    {export_set, import_set, "--export and --import take one set, once"},
};

}  // namespace

EditorOptions take_editor_options(int argc, const char* const* argv) {
  // The screens read nothing from the command line, so options may stand
  // anywhere in it.
  const ParsedArguments parsed =
      parse_options(argc, argv, {editor_options, false, editor_conflicts});
  EditorOptions options;
  options.error = parsed.error;
  options.unknown_option = parsed.unknown_option;
  auto fail = [&](std::string why) {
    if (options.error.empty()) options.error = std::move(why);
  };
  for (const TakenOption& option : parsed.options) {
    switch (static_cast<Option>(option.id)) {
      case help: options.help = true; break;
      case version: options.version = true; break;
      case export_set:
      case import_set:
        options.mode = option.id == export_set ? EditorMode::export_set : EditorMode::import_set;
        options.set_name = option.value;
        break;
      case allow_empty: options.allow_empty = true; break;
      case no_mouse: options.mouse = false; break;
    }
  }
  // The screens ignore the rest of their command line; --export and
  // --import take exactly one name.
  if (options.mode != EditorMode::screens && !parsed.arguments.empty())
    fail("one set name, not also " + control_glyphs(parsed.arguments.front()));
  if (options.allow_empty && options.mode != EditorMode::import_set)
    fail("--allow-empty goes with --import only");
  return options;
}

std::string editor_usage() {
  return "Usage: veltran [--no-mouse]\n"
         "       veltran --export SETNAME\n"
         "       veltran --import SETNAME [--allow-empty]\n"
         "\n"
         "The origin set editor: creates, edits and saves the origin set files that\n"
         "tolva reads.  Start it in the BBS directory; it needs KEST.CTL there (on\n"
         "the first run holding \"New\" on both lines) and a terminal of at least\n"
         "80 x 24.\n"
         "\n"
         "Drive letters in file names map to the directories named by DOS_DRIVE_C\n"
         "and so on.\n"
         "\n"
         "A set still open when a failure, SIGTERM or a hang-up ends the editor is\n"
         "kept as NAME.rescue (never over a file) in the current folder, else in\n"
         "$HOME, else in $TMPDIR or /tmp.  Standard error names the copy and the\n"
         "failure's cause.\n"
         "\n"
         "The screens ignore other arguments; --export and --import take one set\n"
         "name, and another argument ends with 64.\n"
         "\n"
         "Exit status: 0 after Quit; 64 to 74 (sysexits.h) when a failure ended it;\n"
         "69 when standard input or output is not a terminal, or the terminal that\n"
         "TERM names cannot show the screens.\n"
         "\n"
         "  --export SETNAME  write the set to standard output as UTF-8 text: per\n"
         "                    origin line its area number, a TAB and the line (each\n"
         "                    byte as its PC glyph, a NUL as U+2400)\n"
         "  --import SETNAME  read such text from standard input and save it as the\n"
         "                    set; each line refused is \"-:LINE: what is wrong\",\n"
         "                    status 65; more than 1 MiB of text is refused, and a\n"
         "                    read that fails ends with 74, the set untouched\n"
         "  --allow-empty     let --import save a text without echoes as an empty\n"
         "                    set (otherwise refused: \"-:0: no echo in the text\")\n"
         "  --no-mouse        leave the terminal's mouse reporting off (so does\n"
         "                    KEST_MOUSE=0); otherwise a click on a key in\n"
         "                    parentheses, or on its menu line, is that key, and\n"
         "                    the wheel is PgUp and PgDn on a paged list\n"
         "  -h, --help        show this help\n"
         "  --version         show the version\n";
}
