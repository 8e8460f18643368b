/*
 * Answers the submaps' questions from the device list and the map view, and spreads their changes
 * to the grid, the map, the range matrix and the modem. The widest path is selection_changed,
 * which updates them in turn and lays the grid out last. List and view are reached through lookup
 * functions that may return null, so each use is checked and a missing one gives empty facts, -1,
 * false or no action.
 */
#include "map/links/submaps_links_on_device_list.h"

#include <cmath>

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "base/util/date_time.h"
#include "devices/blocks/network_blocks.h"
#include "devices/links/device_links.h"
#include "devices/links/map_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/data/map_state_history.h"
#include "map/data/range_matrix.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"

namespace vz {

// The modem's router block carries the selected submap; the grid shows its rows.
void submaps_links_on_device_list::selection_changed(tsubmap* submap) {
  // The matrix is refreshed before the list is checked, so it follows the selection even when
  // there is no device list.
  main_range_matrix().show_all();
  trobots_list* list = list_();
  // In the step below, kKeepDevice leaves the selected device as it is, any other negative number
  // clears the selection, and a number from 0 up is the address to select.
  if (!list) return;
  // A member of the submap becomes the selected device; the members come to the front.
  if (const int32_t a = submap ? submap->owner()->member_device_to_select() : tsubmaps_list::kKeepDevice;
      a != tsubmaps_list::kKeepDevice)
    list->set_selected_device(a >= 0 ? list->device(uint8_t(a)) : nullptr);
  if (trobot_map_view* view = view_(); view && submap)
    for (const tsubmap_member& m : submap->members()) view->bring_device_to_front(m.address);
  // A cleared selection arrives as null: the member and caption steps are skipped, but the router
  // block is still written and the grid still laid out.
  if (submap) submap->refresh_pair_captions();
  if (trobot_vodudoduz_parameters* d0 = list->device0(); d0 && device_type_is_modem(d0->type_code))
    write_router_params(*d0, false, false);
  // Laid out last, so that the grid shows the device selected above; a list without a presenter
  // has nothing to lay out.
  if (list->presenter) list->presenter->relayout();
}

void submaps_links_on_device_list::lock_submap_rows() {
  if (trobots_list* list = list_()) list->refresh_geometry_lock();
}

void submaps_links_on_device_list::members_changed() { main_range_matrix().show_all(); }

void submaps_links_on_device_list::save_state_snapshot() { map_state_history().save_state_snapshot(true); }

submaps_links::device_facts submaps_links_on_device_list::device(uint8_t address) {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d = list ? list->device(address) : nullptr;
  // An inactive device gives the same empty facts as an unknown address, while a sleeping one is
  // still present and marked as such.
  if (!d || !d->active) return {};
  return {.present = true,
          .robot = device_type_is_robot(d->type_code) != 0,
          .sleeping = d->sleeping,
          .beacon = device_type_is_beacon(d->type_code) != 0,
          .rovik = device_type_is_rovik(d->type_code) != 0,
          .channel_count = d->channel_count()};
}

// The answer is the device's radio address, not its place in the list; -1 means that no device is
// selected.
int32_t submaps_links_on_device_list::selected_device() {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d = list ? list->selected_device() : nullptr;
  return d ? d->radio_address : -1;
}

bool submaps_links_on_device_list::selected_is_rovik() {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d = list ? list->selected_device() : nullptr;
  return d && device_type_is_rovik(d->type_code);
}

int32_t submaps_links_on_device_list::interface_mode() { return get_interface_mode(); }

double submaps_links_on_device_list::now_days() { return now_local_days(); }

void submaps_links_on_device_list::heights_message(const std::string& text) {
  device_links().map_view->left_panel_message(text, 5, 0x0040FF);
}

// The window keeps no slot per submap or beacon yet: each message goes to its left list,
// where it runs out by itself.
void submaps_links_on_device_list::post_message(submap_message_slot, int32_t, const std::string& text, double seconds,
                                     uint32_t colour) {
  // The list takes whole seconds, so 2.5 becomes 3 and 0.4 becomes 0. An empty text posts nothing,
  // and therefore does not remove a message already shown.
  if (!text.empty()) device_links().map_view->left_panel_message(text, int(std::lround(seconds)), colour);
}

bool submaps_links_on_device_list::startup_read_first() { return gparams().startup_read_first; }

// The calibrating-pair row offers the selected submap's pairs by their beacons.
void submaps_links_on_device_list::calibration_pair_captions(const std::vector<std::string>& captions) {
  trobots_list* list = list_();
  // Empty captions are ignored, so the row keeps the pairs it offered before.
  if (list && !captions.empty()) list->list_rows().calibrating_beacons_values.set_captions(captions);
}

// On false, out is left untouched, so the caller must test the result before using it.
bool submaps_links_on_device_list::map_position(uint8_t address, tvector_3d& out) {
  trobot_map_view* view = view_();
  tdrawitem_ultrasound_beacon_calc* item = view ? view->find_device_item(address) : nullptr;
  if (!item) return false;
  out = item->map_position();
  return true;
}

}  // namespace vz
