#include "editor/open_set.h"

#include "editor/area_name_lookup.h"
#include "platform/dos/dos_file.h"
#include "platform/process/failure.h"

void open_set(std::string_view set_name, std::string_view config_file_name, ConfigUse config,
              EchoSet& echoes, NulRule nuls) {
  table_clearing(echoes);
  load_origin_set(set_name, NumberMode::editor, echoes.table, nuls);
  if (config == ConfigUse::create_if_missing) {
    area_name_lookups(config_file_name, echoes);
    return;
  }
  if (config_file_name.empty()) return;
  try {
    dos::host_path(config_file_name, true);  // there already: the lookup would create it
    area_name_lookups(config_file_name, echoes);
  } catch (const Failure&) {
    echoes.area_names = blank_area_names();  // none half looked up
  }
}
