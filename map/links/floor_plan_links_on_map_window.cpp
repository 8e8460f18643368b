/*
 * Joins the floor-plan layers to the map window, the submap list and the device list. The host
 * makes each layer and hands it its own links_ object, through which the layer asks about nailed
 * beacons and moves their submaps. Messages from either side end in the same left panel, and the
 * top plan is read from the floors list.
 */
#include "map/links/floor_plan_links_on_map_window.h"

#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/data/submap_model.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "map/window/map_window.h"

namespace vz {

// Inactive devices are left out even while nailed.
std::vector<int> nailed_beacon_addresses(trobots_list* list) {
  std::vector<int> out;
  if (list)
    list->for_each_device([&](const trobot_vodudoduz_parameters& d) {
      if (d.active && d.is_nailed_to_floorplan()) out.push_back(d.radio_address);
    });
  return out;
}

// On false, out is left as the caller set it.
bool floor_plan_links_on_map_view::device_map_position(int address, tvector_3d& out) {
  tdrawitem_ultrasound_beacon_calc* item = view_.find_device_item(address);
  if (!item) return false;
  out = item->map_position();
  return true;
}

// A nailed beacon's submap chain follows the picture.
void floor_plan_links_on_map_view::shift_submap_of_beacon(int address, int dx, int dy) {
  // Address 0 is refused along with values that do not fit a byte, so 1 to 255 pass and the cast
  // keeps the number.
  if (address > 0 && address < 256) submaps_.move_chain(uint8_t(address), dx, dy);
}

void floor_plan_links_on_map_view::post_message(const std::string& text, int seconds, color_t colour) {
  device_links().map_view->left_panel_message(text, seconds, colour);
}

std::unique_ptr<tdrawitem_raster_layer> floor_plan_host_on_map_window::make_layer(QImage picture,
                                                                                  int version) {
  return std::make_unique<tdrawitem_raster_layer>(&view_, view_.transform(), &form_, links_, std::move(picture),
                                                  version, form_.background_colour());
}

// Two equal keys mean the same scale, offset and view plane. The plane's number is widened to
// double only to share the array.
std::array<double, 4> floor_plan_host_on_map_window::view_key() {
  const taffine_transform_screen& t = view_.transform();
  return {t.scale(), t.offset().x, t.offset().y, double(t.view_plane())};
}

// This only raises a flag, so several calls before the form reads it ask for a single repaint.
void floor_plan_host_on_map_window::redraw() { form_.repaint_requested = true; }

void floor_plan_host_on_map_window::report(const std::string& text) {
  device_links().map_view->left_panel_message(text, 10, 0x0000FF);
}

void floor_plan_host_on_map_window::deselect_submap() { submaps_.deselect_submap(); }

// Asking for the top plan also writes its outline flag, so the border catches up with a changed
// selection at the next call.
map_floor_plan* map_floors_on_floors_list::top_floor_plan() {
  tfloorplan_item* top = floors_.top_floorplan();
  if (!top) return nullptr;
  // A selected floor plan is being moved or scaled: its border shows.
  top->layer()->outline = top->selected;
  return top->layer();
}

}  // namespace vz
