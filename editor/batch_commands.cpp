#include "editor/batch_commands.h"

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "editor/echo_set.h"
#include "editor/open_set.h"
#include "editor/set_text.h"
#include "editor/settings_file.h"
#include "platform/dos/dos_name.h"
#include "platform/dos/host_file.h"
#include "platform/dos/name_lookup.h"
#include "platform/process/exit_status.h"
#include "platform/process/failure.h"
#include "platform/process/file_handle.h"
#include "platform/process/standard_output.h"
#include "platform/text/cp437.h"
#include "shared/origin_set.h"

namespace {

/// The name of the set as the editor takes a typed one, or why it cannot
/// be a set's name.
struct SetName {
  std::string name;
  std::string refusal;
};

SetName set_name_of(std::string_view typed_name) {
  // The name arrives in UTF-8, as tolva's does, and names the same file.
  std::optional<std::string> pc_name = dos::name_from_host_text(typed_name);
  if (!pc_name) {
    return {"", "\"" + control_glyphs(typed_name) +
                    "\" holds a character the PC's character set lacks"};
  }
  SetName set{dos::typed_name(*pc_name), ""};
  if (set.name.empty()) {
    set.refusal = "an origin set needs a name";
  } else if (refused_file_name(set.name)) {
    set.refusal = dos::shown_name(set.name) + " is the settings file, not an origin set";
  }
  return set;
}

int failed(const Failure& failure, std::ostream& err) {
  err << "veltran: " << failure.what() << '\n';
  return exit_status(failure.kind);
}

/// The config.bbs that KEST.CTL names, read as the editor reads it at
/// start-up; empty when KEST.CTL cannot be read, which only means that no
/// area names are known.
Settings known_settings() {
  try {
    return settings_read();
  } catch (const Failure&) {
    return {};
  }
}

}  // namespace

int export_set(std::string_view typed_name, int out, std::ostream& err) {
  SetName set = set_name_of(typed_name);
  if (!set.refusal.empty()) {
    err << "veltran: " << set.refusal << '\n';
    return exit_code::usage;
  }
  const Settings settings = known_settings();
  ReadSet echoes;
  try {
    // NULs kept: the text shows every byte the set's lines hold.
    echoes = read_set(set.name, settings.config_file(), NulRule::kept);
  } catch (const Failure& failure) {
    return failed(failure, err);
  }
  if (int cause = write_all(out, set_text(set.name, *echoes.table, echoes.area_names)))
    return output_failed("veltran", cause, err);
  return exit_code::ok;
}

namespace {

void tell_refusals(const SetTextReading& reading, std::ostream& err) {
  for (const SetTextRefusal& refusal : reading.refusals)
    err << "-:" << refusal.line << ": " << refusal.what << '\n';
  if (reading.more_refusals > 0) err << "-: and " << reading.more_refusals << " more\n";
}

}  // namespace

int import_set(std::string_view typed_name, int in, std::ostream& err, bool allow_empty) {
  SetName set = set_name_of(typed_name);
  if (!set.refusal.empty()) {
    err << "veltran: " << set.refusal << '\n';
    return exit_code::usage;
  }
  auto table = std::make_unique<EchoTable>();  // filled whole by the reading, or not used
  try {
    dos::refuse_non_file(set.name);  // before any text is read for nothing
    SetTextReading reading = read_set_text(in, *table);
    if (!reading.taken()) {
      tell_refusals(reading, err);
      return exit_code::data_error;
    }
    // A text without echoes is far more often a mistake (a missing file
    // piped in, a closed input) than a wish to empty the set.
    if (table->echo_count == 0 && !allow_empty) {
      err << "-:0: no echo in the text (--allow-empty saves it as an empty set)\n";
      return exit_code::data_error;
    }
    save_origin_set(set.name, *table);
  } catch (const Failure& failure) {
    return failed(failure, err);
  }
  return exit_code::ok;
}
