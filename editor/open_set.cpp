#include "editor/open_set.h"

#include "editor/area_name_lookup.h"
#include "platform/dos/input_files.h"
#include "platform/process/failure.h"

void open_set(std::string_view set_name, const ConfigName& config_file, ConfigUse config,
              EchoSet& echoes, NulRule nuls) {
  table_clearing(echoes);
  load_origin_set(set_name, NumberMode::editor, echoes.table, nuls);
  if (config == ConfigUse::create_if_missing) {
    area_name_lookups(config_file, echoes);
    return;
  }
  if (config_file.name.empty()) return;
  try {
    area_name_lookups(config_file, echoes, dos::Missing::empty);
  } catch (const Failure&) {
    echoes.area_names = blank_area_names();  // none half looked up
  }
}

ReadSet read_set(std::string_view set_name, const ConfigName& config_file, NulRule nuls) {
  ReadSet set{loaded_origin_set(set_name, NumberMode::editor, nuls)};
  if (config_file.name.empty()) return set;
  try {
    area_name_lookups(config_file, *set.table, set.area_names, dos::Missing::empty);
  } catch (const Failure&) {
    set.area_names = blank_area_names();  // none half looked up
  }
  return set;
}
