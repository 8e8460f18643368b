/*
 * Adds to the general map views what depends on the connected devices: whether the table, buttons
 * and no-service cells show, which distances are old, and where edits are written. The base views
 * work on the shared map stores; the classes here hold only getters and ask them at each use. Most
 * gates start from device 0 being a modem or a tarnex. No-service edits are made on a waiting copy
 * of the device's record and then queued for writing, while the cells compare that copy with the
 * record last read.
 */
#include "map/links/map_data_views_on_device_list.h"

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/state/busy_predicates.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/no_service_record.h"
#include "devices/links/device_links.h"
#include "devices/records/device_identity_texts.h"
#include "devices/params/specialised_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "live/stream/stream_processor.h"
#include "map/assistant/abm_assistant.h"
#include "map/window/map_window_answers.h"

namespace vz {

trobot_vodudoduz_parameters* modem_device0(trobots_list* list) {
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  return d0 && device_type_is_modem_or_tarnex(d0->type_code) ? d0 : nullptr;
}

// The base class is bound to the shared submaps, distance table and distance popup; its own list_
// is the submaps, while the list_ set here is the device list getter.
map_tables_view_on_device_list::map_tables_view_on_device_list(trobots_list* (*list)())
    : map_tables_view(main_submaps(), main_range_matrix(), main_distance_popup()), list_(list) {}

// The map-build assistant shows distances of its own.
bool map_tables_view_on_device_list::distance_table_enabled() {
  return modem_device0(list_()) != nullptr && !auto_map_build_visible();
}

bool map_tables_view_on_device_list::device0_streams_positions() {
  const tstream_process_main* main = main_stream_processor();
  // Without a stream processor the answer is no.
  return main && main->positions_reported();
}

bool map_tables_view_on_device_list::busy() { return busy_any(); }

// The base builds the rows, and only the receive-only mark is added here; a row whose address
// isn't in the device list keeps what the base gave it.
std::vector<distance_table_row> map_tables_view_on_device_list::distance_rows() {
  std::vector<distance_table_row> rows = map_tables_view::distance_rows();
  trobots_list* list = list_();
  for (distance_table_row& r : rows)
    if (const trobot_vodudoduz_parameters* d = list ? list->find_device_by_address(r.address) : nullptr)
      r.receiver_only = device_is_rx_only_unit(*d);
  return rows;
}

// Only an active, awake device can be old: a sleeping one is expected to be silent, and one
// without a time-from-reset row can't be judged.
static bool device_data_old(const trobot_vodudoduz_parameters* d) {
  return d && d->active && !d->sleeping && d->rows.time_from_reset && d->rows.time_from_reset->changed_over_40s();
}

// One old end is enough to mark the cell, since a distance needs both devices. Without a device
// list the base's mark stands.
distance_cell_info map_tables_view_on_device_list::distance_cell(int32_t row_address,
                                                                 int32_t column_address) {
  distance_cell_info info = map_tables_view::distance_cell(row_address, column_address);
  if (trobots_list* list = list_())
    info.old_data = device_data_old(list->find_device_by_address(row_address)) ||
                    device_data_old(list->find_device_by_address(column_address));
  return info;
}

bool map_tables_view_on_device_list::noservice_enabled() {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  // A tarnex doesn't pass here, as the test is for a plain modem and not the wider one of
  // modem_device0. The base's list_ has to be named in full because this class's device list
  // getter hides it.
  return d0 && device_type_is_modem(d0->type_code) && modem_keeps_no_service_submaps(*d0) && !map_tables_view::list_.selected();
}

std::vector<int32_t> map_tables_view_on_device_list::noservice_devices() {
  std::vector<int32_t> out;
  if (trobots_list* list = list_())
    list->for_each_device([&](const trobot_vodudoduz_parameters& d) {
      // Inactive devices are left out even when their record could be shown.
      if (d.active && no_service_submaps_available(d)) out.push_back(d.radio_address);
    });
  return out;
}

// Gives the device only if its no-service submaps are available, so the cell and the toggle below
// refuse the same devices.
static trobot_vodudoduz_parameters* no_service_device(trobots_list* list, int32_t address) {
  trobot_vodudoduz_parameters* d = list ? list->find_device_by_address(address) : nullptr;
  return d && no_service_submaps_available(*d) ? d : nullptr;
}

// The set a record carries; all unknown without one.
static tNoServiceSubmaps no_service_set(const std::optional<no_service_record>& record) {
  tNoServiceSubmaps set;
  if (record) set.unpack(*record);
  return set;
}

noservice_cell_info map_tables_view_on_device_list::noservice_cell(int32_t device_address, int submap) {
  const trobot_vodudoduz_parameters* d = no_service_device(list_(), device_address);
  if (!d) return {};
  const tNoServiceSubmaps read = no_service_set(no_service_record_read(*d));
  const std::optional<no_service_record> edited_record = no_service_record_edited(*d);
  // With no edit waiting the read set stands in for the edited one, so the two compare equal and
  // the cell isn't marked as waiting.
  const tNoServiceSubmaps edited = edited_record ? no_service_set(edited_record) : read;
  noservice_cell_info info;
  // The flag is shown only for a submap known from the device's read record, but its value comes
  // from the edited set. If submap 3 was read as served and then toggled, the cell shows
  // not_served with waiting set; toggled back, it shows served and waiting clears.
  if (read.known(submap))
    info.flag = edited.no_service(submap) ? no_service_flag::not_served : no_service_flag::served;
  info.waiting = edited.no_service(submap) != read.no_service(submap);
  return info;
}

bool map_tables_view_on_device_list::toggle_no_service(int32_t device_address, int submap) {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d = no_service_device(list, device_address);
  if (!d) return false;
  // Starting from the waiting edit lets toggles add up: submap 2 and then submap 5 leaves both
  // changed. Starting from the read record each time would lose the first one.
  std::optional<no_service_record> record = no_service_record_edited(*d);
  if (!record) record = no_service_record_read(*d);
  tNoServiceSubmaps edited = no_service_set(record);
  edited.toggle(submap);
  edit_no_service_record(*d, edited.pack());
  // The commit is queued after the edit is stored, so the changed set is already in place when the
  // write is made.
  list->queue_commit(*d);
  return true;
}

submap_rows_view_on_device_list::submap_rows_view_on_device_list(trobots_list* (*list)(),
                                                                 Tvodudoduz_graph_form* (*form)())
    : submap_rows_view(main_submaps(), main_range_matrix(), current_supermap()), list_(list), form_(form) {}

// The setting alone isn't enough: the bar stays hidden until device 0 is a modem or a tarnex.
bool submap_rows_view_on_device_list::submap_bar_shown() {
  return gparams().view_submap_buttons && modem_device0(list_()) != nullptr;
}

bool submap_rows_view_on_device_list::tarnex_modem() {
  const trobot_vodudoduz_parameters* d0 = modem_device0(list_());
  return d0 && device_type_is_tarnex(d0->type_code);
}

void submap_rows_view_on_device_list::post_submap_message(const std::string& text) {
  device_links().map_view->left_panel_message(text, 5, 0x0040FF);
}

// Does nothing when device 0 is missing or of another type.
void submap_rows_view_on_device_list::select_modem() {
  if (trobot_vodudoduz_parameters* d0 = modem_device0(list_())) d0->select(false);
}

int submap_rows_view_on_device_list::window_page_left(bool maps) {
  return map_window_page_left(form_(), maps);
}

service_zones_view_on_device_list::service_zones_view_on_device_list(trobots_list* (*list)())
    : service_zones_view(main_submaps(), floors_list(), screen_transform()), list_(list) {}

// The edit goes out through device 0; without a modem or tarnex there, nothing is written and the
// caller isn't told.
void service_zones_view_on_device_list::write_submap_params() {
  if (trobot_vodudoduz_parameters* d0 = modem_device0(list_())) vz::write_submap_params(*d0, 0, false, 0);
}

void service_zones_view_on_device_list::journal(const std::string& line) { vz::journal(line); }

// Follows the same window state that turns the distance table off.
bool service_zones_view_on_device_list::assistant_visible() { return auto_map_build_visible(); }

}  // namespace vz
