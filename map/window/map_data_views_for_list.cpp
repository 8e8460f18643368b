/*
 * Answers the questions of the map's distance table, submap rows and service zones from the device
 * list and the global map objects. Each view gives its base class the shared submaps and keeps a
 * getter for the list, not the list itself, so the list is looked up again at every question and
 * may be absent. Questions that need a modem go through modem_device0; without one they answer
 * false, and the selecting or writing calls do nothing.
 */
#include "map/window/map_data_views_for_list.h"

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/state/busy_predicates.h"
#include "devices/blocks/network_blocks.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "live/stream/stream_processor.h"
#include "map/assistant/abm_assistant.h"
#include "map/window/map_window_answers.h"

namespace vz {

// Null stands alike for no list, no device 0 and a device 0 of another type, so one test is enough
// for callers.
trobot_vodudoduz_parameters* modem_device0(trobots_list* list) {
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  return d0 && device_type_is_modem_or_tarnex(d0->type_code) ? d0 : nullptr;
}

list_map_tables_view::list_map_tables_view(trobots_list* (*list)())
    : map_tables_view(main_submaps(), main_range_matrix(), main_distance_popup()), list_(list) {}

bool list_map_tables_view::distance_table_enabled() { return modem_device0(list_()) != nullptr; }

// False as well while there is no main stream processor.
bool list_map_tables_view::device0_streams_positions() {
  const tstream_process_main* main = main_stream_processor();
  return main && main->positions_reported();
}

bool list_map_tables_view::busy() { return busy_any(); }

list_submap_rows_view::list_submap_rows_view(trobots_list* (*list)(), Tvodudoduz_graph_form* (*form)())
    : submap_rows_view(main_submaps(), main_range_matrix(), current_supermap()), list_(list), form_(form) {}

bool list_submap_rows_view::submap_bar_shown() {
  return gparams().view_submap_buttons && modem_device0(list_()) != nullptr;
}

bool list_submap_rows_view::tarnex_modem() {
  const trobot_vodudoduz_parameters* d0 = modem_device0(list_());
  return d0 && device_type_is_tarnex(d0->type_code);
}

void list_submap_rows_view::post_submap_message(const std::string& text) {
  device_links().map_view->left_panel_message(text, 5, 0x0040FF);
}

void list_submap_rows_view::select_modem() {
  if (trobot_vodudoduz_parameters* d0 = modem_device0(list_())) d0->select(false);
}

int list_submap_rows_view::window_page_left(bool maps) { return map_window_page_left(form_(), maps); }

list_service_zones_view::list_service_zones_view(trobots_list* (*list)())
    : service_zones_view(main_submaps(), floors_list(), screen_transform()), list_(list) {}

void list_service_zones_view::write_submap_params() {
  // The vz:: prefix is needed: inside the class the plain name finds this member, which takes no
  // arguments, and hides the free function.
  if (trobot_vodudoduz_parameters* d0 = modem_device0(list_())) vz::write_submap_params(*d0, 0, false, 0);
}

void list_service_zones_view::journal(const std::string& line) { vz::journal(line); }

bool list_service_zones_view::assistant_visible() { return auto_map_build_visible(); }

}  // namespace vz
