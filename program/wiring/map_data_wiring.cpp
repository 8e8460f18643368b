// The map data: the system's submap list, plugged wherever another area asks for the
// submaps (the modem tree's submap rows, the modem's devices/submaps mask, the modem
// state, the device code's map data, the map view's buttons), and given the device list
// it reads for the map display.

#include "app/shell/main_window_links.h"
#include "app/shell/shell_stand_ins.h"
#include "automation/links/map_freeze_links_on_devices.h"
#include "base/util/data_folders.h"
#include "devices/blocks/network_blocks.h"
#include "devices/checks/check_links.h"
#include "devices/links/device_links.h"
#include "devices/links/map_links.h"
#include "devices/records/robots_list.h"
#include "map/assistant/abm_assistant.h"
#include "map/data/map_freeze.h"
#include "map/data/map_state_history.h"
#include "map/data/submap_model.h"
#include "map/editors/map_editors.h"
#include "map/links/check_map_data_on_submaps_list.h"
#include "map/links/limiting_zones_on_program.h"
#include "map/links/map_data_link_on_map_data.h"
#include "map/links/map_data_view_on_submaps_list.h"
#include "map/links/map_data_views_on_device_list.h"
#include "map/links/modem_submaps_on_submaps_list.h"
#include "map/links/network_submaps_on_submaps_list.h"
#include "map/links/range_matrix_devices_on_device_list.h"
#include "map/links/range_pair_lists_on_device_list.h"
#include "map/links/submap_devices_on_device_list.h"
#include "map/links/submap_plane_source_on_submaps_list.h"
#include "map/links/submaps_links_on_device_list.h"
#include "map/links/tsubmap_store_on_submaps_list.h"
#include "map/view/map_view.h"
#include "map/view/map_view_links.h"
#include "map/window/map_data_views.h"
#include "map/window/map_window_answers.h"
#include "map/window/map_window_links.h"
#include "program/wiring/wiring.h"
#include "robots/control/window/robot_odo_form.h"

namespace vz {

// The static is made at the first call and shared by later ones, so callers need not care which
// wiring function runs first. The erase-reload step is handed over as a function; the overload
// without arguments applies it to the program's map load and device list.
check_map_data& checks_map_data() {
  static check_map_data_on_submaps_list checks(main_submaps(), &settle_map_erase_reload);
  return checks;
}

// Callers share one adapter over the main submap list, so they all work on the same submaps.
map_submaps& map_view_submaps() {
  static map_submaps_on_submaps_list s(main_submaps());
  return s;
}

map_data_link& devices_map_data_link() {
  // checks_map_data is passed as a function and not called here, so making this link does not by
  // itself make the checks object.
  static map_data_link_on_map_data link({.checks = &checks_map_data,
                                         .drop_from_assistant = &assistant_drop_beacon,
                                         .auto_build_shown = &auto_build_window_shown});
  return link;
}

// Only the submap_links member is set; the caller's other links are left as they were.
void plug_map_data_view_links(map_view_links& links) {
  static submap_links_view submap_links(main_submaps());
  links.submap_links = &submap_links;
}

void plug_map_data_window_links(map_window_links& links) {
  static map_tables_view_on_device_list tables(&robots_list);
  static submap_rows_view_on_device_list rows(&robots_list, &map_window_form);
  static service_zones_view_on_device_list zones(&robots_list);
  links.tables = &tables;
  links.rows = &rows;
  // The service zones go to the shared editor links and not to the set passed in, so this call
  // also changes state outside its argument.
  editor_links().service_zones = &zones;
  // What these views still answer neutrally.
  note_stand_in("map tables -> device records: the compact-table row");
}

void wire_map_data() {
  static map_data_view_on_submaps_list for_shell;
  window_links().map_data = &for_shell;
  note_stand_in("main window -> map data: delayed map save");
  // The lambda asks for the robot window at each call, so a window made later is found. With no
  // window the address is -1.
  static map_freeze_links_on_devices freeze([] {
    Trobot_odo_form* window = robot_control_window();
    return window ? window->robot_address() : -1;
  });
  set_freeze_links(&freeze);
  static range_matrix_devices_on_device_list range_devices(&robots_list);
  main_range_matrix().set_devices(&range_devices);
  static range_pair_lists_on_device_list pair_lists(&robots_list);
  main_range_matrix().set_pair_lists(&pair_lists);
  // The same object serves the matrix twice, as the source of its pair lists and as a subscriber.
  main_range_matrix().subscribe(&pair_lists);
  // The file name has to be set before the read on the next line. The devices and pair lists are
  // plugged earlier still, so the matrix already has them when the stored ranges come in.
  main_range_matrix().set_ranges_file(distances_folder() + "ranges.txt");
  main_range_matrix().read_ranges_file();
  static device0_frozen_ranges frozen_writer(&robots_list);
  main_distance_popup().set_frozen_range_hook(&frozen_writer);
  // One adapter serves both the main submaps and the automatic build, so both go through the same
  // device list and map view.
  static submaps_links_on_device_list devices(&robots_list, &current_map_view);
  main_submaps().set_links(&devices);
  static submap_devices_on_device_list submap_writes(&robots_list);
  main_submaps().set_devices(&submap_writes);
  auto_build_submaps().set_links(&devices);
  // The store is built over submap_writes, so that static must be declared first. Statics are
  // destroyed in reverse order, so the store also goes before the object it was given.
  static tsubmap_store_on_submaps_list rows(main_submaps(), submap_writes);
  set_submap_store(&rows);
  // The device list is given as a function, so the adapter can ask for it when needed and does not
  // hold a pointer taken during the wiring.
  static network_submaps_on_submaps_list mask(main_submaps(), &robots_list);
  network_submaps_link() = &mask;
  static modem_submaps_on_submaps_list modem;
  modem_state().submaps = &modem;
  static submap_plane_source_on_submaps_list plane;
  set_submap_plane_source(&plane);
}

}  // namespace vz
