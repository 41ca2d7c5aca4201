#include "editor/options.h"

#include <string_view>
#include <vector>

#include "platform/files/cp437.h"

EditorOptions take_editor_options(int argc, const char* const* argv) {
  EditorOptions options;
  auto fail = [&](std::string why) {
    if (options.error.empty()) options.error = std::move(why);
  };
  if (argc == 2 && std::string_view(argv[1]) == "/?") {
    options.help = true;
    return options;
  }
  bool options_ended = false;
  int set_names = 0;
  std::vector<std::string_view> others;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (options_ended || !argument.starts_with('-')) {
      others.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    std::size_t equals = argument.find('=');
    std::string_view name = argument.substr(0, equals);
    if (name == "--export" || name == "--import") {
      const EditorMode mode = name == "--export" ? EditorMode::export_set : EditorMode::import_set;
      if (equals != std::string_view::npos) {
        options.set_name = argument.substr(equals + 1);
      } else if (i + 1 < argc) {
        options.set_name = argv[++i];
      } else {
        fail(std::string(name) + " needs the name of a set");
      }
      if (++set_names > 1) fail("--export and --import take one set, once");
      options.mode = mode;
    } else if (equals != std::string_view::npos &&
               (name == "--help" || name == "-h" || name == "--version")) {
      fail(std::string(name) + " takes no value");
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else {
      options.unknown_option = options.error.empty();
      fail("unknown option " + control_glyphs(argument));
    }
  }
  // The screens ignore the rest of their command line; --export and
  // --import take exactly one name.
  if (options.mode != EditorMode::screens && !others.empty())
    fail("one set name, not also " + control_glyphs(others.front()));
  return options;
}
