#include "editor/settings_file.h"

#include <vector>

#include "platform/dos/dos_name.h"
#include "platform/dos/file_writing.h"
#include "platform/dos/name_lookup.h"
#include "platform/dos/text_reader.h"

Settings settings_read() {
  dos::NamingFile kest_ctl;
  std::vector<std::string> lines = dos::read_text_lines(settings_file_name, 2, 4096, &kest_ctl);
  return Settings{.bbs_name = lines[0], .config_file_name = lines[1], .config_named_by = kest_ctl};
}

void settings_write(const Settings& settings) {
  dos::replace_file(settings_file_name,
                    settings.bbs_name + "\r\n" + settings.config_file_name + "\r\n");
}

// "KEST.CTL" is refused as text, as it always was; any other name that
// leads to the settings file (".\KEST.CTL", a full path, a link) would let a
// save write a set over the settings just as well.
bool refused_file_name(std::string_view name) {
  return name.empty() || name == dos::typed_name(settings_file_name) ||
         dos::same_file(name, settings_file_name);
}
