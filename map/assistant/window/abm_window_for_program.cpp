/*
 * Gives the assistant its hold on the program's device records and on the map. The device half
 * fetches the list at each call, changes or reads single records, and takes a missing list or
 * record as nothing to do. The map half keeps references to one view and one form, sends notices
 * to the form and moves items in the view. Items are held by address, and a new position goes to
 * both the item's position and its map position so that the two agree.
 */
#include "map/assistant/window/abm_window_for_program.h"

#include "base/device_helpers/device_type_helpers.h"
#include "devices/blocks/network_blocks.h"
#include "devices/params/choice_rows.h"
#include "devices/records/device_record.h"
#include "map/data/submap_model.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "map/view/track_dots.h"
#include "map/window/map_window.h"

namespace vz {

namespace {

// The view's ultrasound track path of the clusters' dots.
constexpr int kClusterTrackPath = 0;

}  // namespace

// ---- the device list ----

bool abm_window_devices_on_device_list::modem_active() {
  // The modem is looked for in slot 0 alone; a missing list or record counts as no modem.
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d = list ? list->device(0) : nullptr;
  return d && d->active && device_type_is_modem(d->type_code);
}

// Scans upwards from address 0, so the lowest active one wins. If none is active, the selection
// stays as it was.
void abm_window_devices_on_device_list::select_first_active_rovik() {
  trobots_list* list = list_();
  if (!list) return;
  for (int a = 0; a < trobots_list::kDeviceCount; ++a)
    if (trobot_vodudoduz_parameters* d = list->device_record(a); d && d->active && device_type_is_rovik(d->type_code)) {
      list->set_selected_device(d);
      return;
    }
}

int32_t abm_window_devices_on_device_list::awake_rovik_count() {
  trobots_list* list = list_();
  return list ? list->awake_rovik_count() : 0;
}

void abm_window_devices_on_device_list::refresh_selected_device() {
  trobots_list* list = list_();
  if (trobot_vodudoduz_parameters* d = list ? list->selected_device() : nullptr) d->update_applicability();
}

void abm_window_devices_on_device_list::enable_modem_auto_build() {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d = list ? list->device(0) : nullptr;
  // The row itself may be absent, so it is tested before its state is read.
  if (!d || !device_type_is_modem(d->type_code) || !d->rows.automatic_map_build_enabled) return;
  // An enabled row ends the call here, so repeated calls do not write the parameters again.
  if (d->rows.automatic_map_build_enabled->is_enabled()) return;
  // The row must be set before the write, which works from the record.
  d->rows.automatic_map_build_enabled->set_enabled(true);
  write_router_params(*d, false, false);
}

// An address without a record gives false too, so false does not mean that the device is active.
bool abm_window_devices_on_device_list::device_inactive(int32_t address) {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d = list ? list->device_by_address(address) : nullptr;
  return d && !d->active;
}

// Fills the record so that it passes for a beacon already found and read: version 9.20.0, active,
// identification marked as read and initialisation confirmed. An address without a record is left
// alone.
void abm_window_devices_on_device_list::make_demo_beacon(int32_t address) {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d = list ? list->device_by_address(address) : nullptr;
  if (!d) return;
  d->active = true;
  d->firmware_major = 9, d->firmware_minor = 20, d->firmware_build = 0;
  d->fill_demo_beacon();
  d->set_active(true);
  d->mark_identification_read();
  d->set_init_confirmed(true);
}

// The record stays in the list and is just marked inactive.
void abm_window_devices_on_device_list::set_absent(int32_t address) {
  trobots_list* list = list_();
  if (trobot_vodudoduz_parameters* d = list ? list->device_by_address(address) : nullptr) d->set_active(false);
}

// ---- the map view and window ----

void abm_window_map_on_map_window::show_notice(const std::string& line1, const std::string& line2,
                                               double seconds, int32_t colour, int32_t font_size) {
  // The cast drops the fraction of the seconds: 2.9 becomes 2 and 0.5 becomes 0.
  form_.show_notice2(line1, line2, int(seconds), uint32_t(colour), font_size);
}

// Both parts must hold: the notice is marked as changed and has_seconds(1) agrees.
bool abm_window_map_on_map_window::fresh_notice_running() {
  return form_.notice().changed && form_.notice().has_seconds(1);
}

void abm_window_map_on_map_window::extend_notice(int32_t seconds) { form_.extend_notice(seconds); }

bool abm_window_map_on_map_window::view_animating() { return view_.view_animating(); }

bool abm_window_map_on_map_window::map_frozen() { return main_submaps().map_frozen(); }

// Pairs each address with whether the item is a rovik. Empty entries are skipped, and so is
// address 0, the slot where modem_active looks for the modem.
std::vector<std::pair<int32_t, bool>> abm_window_map_on_map_window::device_items() {
  std::vector<std::pair<int32_t, bool>> out;
  for (const auto& item : view_.device_items)
    if (item && item->address() >= 1 && item->address() <= 255) out.emplace_back(item->address(), item->is_rovik);
  return out;
}

// Takes x and y from the map position and replaces z alone. It does not go through place(), so a
// hidden item stays hidden and a glide is not cancelled.
void abm_window_map_on_map_window::set_item_height(int32_t address, double z) {
  tdrawitem_ultrasound_beacon_calc* item = view_.find_device_item(address);
  if (!item) return;
  tvector_3d p = item->map_position();
  p.z = z;
  item->set_position(p);
  item->set_map_position(p);
}

// Moves an item that already exists and creates none; false tells the caller that the address has
// no item.
bool abm_window_map_on_map_window::place_built_beacon(int32_t address, const tvector_3d& p) {
  tdrawitem_ultrasound_beacon_calc* item = view_.find_device_item(address);
  if (!item) return false;
  place(*item, p);
  return true;
}

void abm_window_map_on_map_window::place_demo_beacon(int32_t address, const tvector_3d& p) {
  // The range is checked first because the next call would create an item for the address. Unlike
  // device_items, 0 is accepted here.
  if (address < 0 || address > 255) return;
  if (tdrawitem_ultrasound_beacon_calc* item = view_.get_or_create_device_item(address, 0)) {
    place(*item, p);
    // An item that already stood for a rovik turns into a beacon, and device_items reports it so
    // from then on.
    item->is_rovik = false;
  }
}

void abm_window_map_on_map_window::remove_device_item(int32_t address) { view_.remove_device_item(address); }

void abm_window_map_on_map_window::clear_cluster_track() {
  // The path may be absent, in which case there is nothing to clear.
  if (tdrawitem_dotted_path* path = view_.track_path(kClusterTrackPath)) path->clear();
}

// Puts the item at p at once: both positions are set, the item is made visible and a glide under
// way is ended, so that it cannot carry the item off again.
void abm_window_map_on_map_window::place(tdrawitem_ultrasound_beacon_calc& item, const tvector_3d& p) {
  item.set_position(p);
  item.set_map_position(p);
  item.position_hidden = false;
  item.glide_end = 0;
  item.gliding = false;
}

}  // namespace vz
