/*
 * Carries out submap moves and beacon drags on the map window's form and view, both held by
 * reference, so they must outlive this object. Points pass through the view's transform, items are
 * moved in the view, and notices and repaint requests go to the form. Device records are looked up
 * at each call and may be missing. Moving an item changes the picture alone; place_beacon is the
 * path that first gives the place to the beacon and then to the map.
 */
#include "map/links/submap_moves_links_on_map_window.h"

#include "app/tools/coord_enter_form.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/device_record.h"
#include "devices/records/radio_change_journal.h"
#include "devices/records/robots_list.h"
#include "map/assistant/abm_assistant.h"
#include "map/assistant/abm_geometry.h"
#include "map/data/submap_model.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "map/window/map_window.h"

namespace vz {

namespace {

trobot_vodudoduz_parameters* record(uint8_t address) {
  trobots_list* list = robots_list();
  return list ? list->device(address) : nullptr;
}

}  // namespace

// A screen point has no height, so it goes into the inverse transform with z 0; map_to_screen is
// the forward direction.
tvector_3d submap_moves_links_on_map_window::screen_to_map(double x, double y) {
  return view_.transform().back_point({x, y, 0});
}

tvector_3d submap_moves_links_on_map_window::map_to_screen(const tvector_3d& p) {
  return view_.transform().forward_point(p);
}

double submap_moves_links_on_map_window::view_scale() { return view_.transform().scale(); }

// Both positions are set together, so the drawn place and the map place of the item agree after a
// move. An address without an item is skipped, and no repaint is requested here.
void submap_moves_links_on_map_window::set_item_position(uint8_t address, const tvector_3d& p) {
  if (tdrawitem_ultrasound_beacon_calc* item = view_.find_device_item(address)) {
    item->set_position(p);
    item->set_map_position(p);
  }
}

void submap_moves_links_on_map_window::shift_items(const std::array<bool, 256>& marked, float dx, float dy) {
  view_.shift_marked_device_items(marked, dx, dy);
}

bool submap_moves_links_on_map_window::z_visible(int32_t z_mm) {
  return view_.links().floors->z_range_visible(z_mm);
}

// Only a flag is raised, so several moves before the form handles it ask for a single repaint.
void submap_moves_links_on_map_window::repaint() { form_.repaint_requested = true; }

// The two nails are separate bits: a beacon held by both gives kNailFloorPlan | kNailEther. A
// missing record gives 0, the same as a beacon with no nail.
int32_t submap_moves_links_on_map_window::nail_kinds(uint8_t address) {
  trobot_vodudoduz_parameters* d = record(address);
  if (!d) return 0;
  return (d->is_nailed_to_floorplan() ? tsubmaps_list::kNailFloorPlan : 0) |
         (d->fixed_location ? tsubmaps_list::kNailEther : 0);
}

int32_t submap_moves_links_on_map_window::frequency_hz(uint8_t address) {
  trobot_vodudoduz_parameters* d = record(address);
  // -1 stands for both a missing record and a record without the frequency row.
  return d && d->rows.ultrasonic_frequency ? d->rows.ultrasonic_frequency->value() : -1;
}

void submap_moves_links_on_map_window::write_submap_params() {
  // Every submap of a moved chain goes to the modem, one after the other.
  trobots_list* list = robots_list();
  if (trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr) vz::write_submap_params(*d0, 1, true, 1);
}

bool submap_moves_links_on_map_window::ctrl_held() { return form_.ctrl_at_press(); }

void submap_moves_links_on_map_window::show_notice(const std::string& text, int seconds, color_t colour,
                                                   int size) {
  form_.show_notice(text, seconds, colour, size);
}

void submap_moves_links_on_map_window::post_drag_message(const std::string& text, int seconds,
                                                         color_t colour) {
  form_.post_command_message(false, command_message::beacon_drag, text, seconds, colour);
}

bool submap_moves_links_on_map_window::assistant_running() { return auto_map_build_running(); }
bool submap_moves_links_on_map_window::assistant_in_setup() { return auto_map_build_in_setup(); }
void submap_moves_links_on_map_window::assistant_set_beacon_position(uint8_t address, double x, double y) {
  auto_map_build_set_beacon_position(address, x, y);
}

void submap_moves_links_on_map_window::place_beacon(uint8_t address, double x, double y) {
  tdrawitem_ultrasound_beacon_calc* item = view_.find_device_item(address);
  if (!item) return;
  // The beacon takes its new place as the coordinates dialog sets one: its location block
  // in millimetres, the actions log line, and the refusal of a beacon in a frozen submap.
  // The map shows the place only when the beacon took it.
  Tcoord_enter_form* dialog = coord_enter_form();
  // The item was looked up first, so a beacon not on the map is not written either. When apply
  // refuses, the method ends before the item is touched and the old place stays on the map.
  if (!dialog || !dialog->apply(address, x, y, 0, false, true)) return;
  // Only x and y are new; the height comes from the item. A beacon at (1, 2, 3) placed at (4, 5)
  // is drawn at (4, 5, 3).
  const tvector_3d at = item->map_position();
  set_item_position(address, {x, y, at.z});
  repaint();
}

}  // namespace vz
