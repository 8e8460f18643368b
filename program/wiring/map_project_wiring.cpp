// The map project file in the program: the map saver on the device list, its dialogs and
// logs; the zone editor on the zones list; the live data links the file last saved or
// loaded and saves the map into a new log's header.

#include "base/util/data_folders.h"
#include "devices/blocks/submap_map_state.h"
#include "devices/records/robots_list.h"
#include "live/live_links.h"
#include "map/data/limiting_zone_model.h"
#include "map/data/map_project_file.h"
#include "map/data/map_state_history.h"
#include "map/data/submap_model.h"
#include "map/editors/map_editors.h"
#include "map/files/map_load.h"
#include "map/links/limiting_zone_model_on_zones_list.h"
#include "map/links/limiting_zones_on_program.h"
#include "map/links/live_map_files_on_map_saver.h"
#include "map/links/map_file_devices_on_device_list.h"
#include "map/links/map_saver_links_on_program.h"
#include "map/view/map_view.h"
#include "map/window/map_file_commands.h"
#include "program/links/map_file_commands_on_program.h"
#include "program/wiring/wiring.h"

namespace vz {

limiting_zone_model& zones_model_for_editor() {
  static limiting_zone_model_on_zones_list zones(zones_list(), main_submaps(), &robots_list,
                                                 &current_map_view);
  return zones;
}

map_file_commands& map_file_commands_for_window() {
  static map_file_commands_on_program commands;
  return commands;
}

void wire_map_project() {
  static map_file_devices_on_device_list devices(&robots_list);
  static map_saver_links_on_program links(&robots_list);
  static live_map_files_on_map_saver files;
  map_saver().set_devices(&devices);
  map_saver().set_links(&links);
  map_saver().set_map_folder(maps_folder());
  live_links().map_files = &files;
  editor_links().limiting_zones = &zones_model_for_editor();
  make_zones_window();
  static map_state_files_on_map_saver state_files;
  map_state_history().set_files(&state_files);
  static submap_map_state_on_map_saver submap_state;
  submap_map_state_link() = &submap_state;
  wire_map_load();
}

}  // namespace vz
