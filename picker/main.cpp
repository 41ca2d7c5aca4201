// tolva: the origin picker.  Loads the origin set named on the command line
// and writes echoorig.ctl with one randomly chosen origin line per echo.

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>

#include "picker/batch_runs.h"
#include "picker/options.h"
#include "picker/picker.h"
#include "platform/process/ending_signals.h"
#include "platform/process/options_parser.h"
#include "platform/process/seed.h"
#include "platform/process/standard_output.h"
#include "platform/text/pc_colours.h"

namespace {

/// Colours and clearing only for a terminal that can take them; cron, a
/// pipe or a missing TERM get plain lines.
bool on_a_terminal() {
  const char* term = std::getenv("TERM");
  return ::isatty(STDOUT_FILENO) && term && *term && std::strcmp(term, "dumb") != 0;
}

}  // namespace

int main(int argc, char** argv) {
  fold_standard_error();
  watch_standard_output();
  PickerOptions options = take_options(argc, argv);
  if (!options.error.empty()) {
    return refuse_options("tolva", options.error, options.show_usage, picker_usage(), std::cerr);
  }
  if (options.help) return show_information("tolva", picker_usage(), std::cout, std::cerr);
  if (options.version) {
    const std::string version = "tolva " + std::string(picker_version) + "\n";
    return show_information("tolva", version, std::cout, std::cerr);
  }
  // A file size limit or a closed pipe makes a write fail, which the run
  // reports, instead of killing the picker before it wrote echoorig.ctl;
  // Ctrl-C, a hang-up or a kill in the middle of a run leaves no temporary
  // file of echoorig.ctl behind; a signal inherited ignored (nohup) stays so.
  take_ending_signals();
  const std::uint64_t seed = options.seed ? *options.seed : run_seed();
  // --verbose: the seed, so that --seed=N repeats this run byte for byte.
  // A run on a screen clears it at its end: there the seed is told once the
  // screen is done, so that it stays in view.
  // A template's text on standard output is the run's whole output: no
  // screen around it, and shown as the dry run shows it (on a terminal by
  // its glyphs, never as raw bytes), which is all such a run does.
  const bool template_to_output =
      !options.outputs.template_file.empty() && options.outputs.output.empty();
  const bool screen_run =
      options.mode == PickerMode::run && !template_to_output && on_a_terminal() && !options.quiet;
  auto tell_seed = [&] {
    if (options.verbose) std::cerr << "seed " << seed << std::endl;
  };
  if (!screen_run) tell_seed();
  BatchOutput batch{std::cout, std::cerr};
  switch (options.mode) {
    case PickerMode::dry_run:
      if (options.outputs.any()) {
        return dry_run(options.command_line, seed, ::isatty(STDOUT_FILENO), batch, options.also,
                       options.outputs, options.verbose);
      }
      return dry_run(options.command_line, seed, ::isatty(STDOUT_FILENO), batch, options.also);
    case PickerMode::check:
      return check_run({options.address, options.akas, options.outputs.check_for},
                       options.command_line, batch, options.also);
    case PickerMode::run: break;
  }
  if (template_to_output) {
    return dry_run(options.command_line, seed, ::isatty(STDOUT_FILENO), batch, options.also,
                   options.outputs, options.verbose);
  }
  // The screen says what the PC program said; where standard error is no
  // terminal (cron's mail, a log), or --quiet silences the screen, the cause
  // of a failure goes there too.
  const bool quiet = options.quiet;
  // An output in place of echoorig.ctl is no part of the PC program's
  // screen: its refusals (every bad line) are told on a terminal too.
  const bool causes = quiet || !::isatty(STDERR_FILENO) || options.outputs.any();
  // What -v tells of an output's files waits, on a screen, for its last
  // clear, as the seed does.
  std::ostringstream told_on_screen;
  std::ostream* told = !options.verbose ? nullptr : screen_run ? &told_on_screen : &std::cerr;
  PickerScreen screen{
      std::cout, on_a_terminal() && !quiet, causes ? &std::cerr : nullptr, quiet, told, &std::cerr};
  // A terminal gets its own colours back however the run ends.
  if (screen.ansi) {
    set_give_back_text(ansi_reset);
    fill_give_back(STDOUT_FILENO, nullptr);
  }
  // echoorig.ctl is written whatever became of the screen's lines; a failed
  // write of them still ends the run with its own status.
  const int status =
      output_status("tolva", std::cout, std::cerr,
                    picker_run(options.command_line, seed, screen, options.also, &options.outputs));
  if (screen_run) {
    // After the screen's last clear, which output_status flushed.
    tell_seed();
    std::cerr << told_on_screen.str() << std::flush;
  }
  return status;
}
