/*
 * Turns the coordinates dialog's requests into calls on the submap list, the map view and the map
 * window. Submap questions need only the list held by reference, so they are answered even before
 * a window or view exists.
 */
#include "map/links/coord_enter_map_on_map_window.h"

#include "map/data/submap_model.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "map/window/map_window.h"

namespace vz {

std::vector<int32_t> coord_enter_map_on_map_window::frozen_submaps_with(int32_t address) {
  std::vector<int32_t> ids;
  // The range test comes before the cast to a byte: 256 would otherwise wrap to 0 and return the
  // frozen submaps of beacon 0.
  if (address < 0 || address > 255) return ids;
  for (int32_t i = 0; i < submaps_.count(); ++i) {
    const tsubmap* s = submaps_.at(i);
    if (s->frozen() && s->has_beacon(uint8_t(address))) ids.push_back(s->id());
  }
  return ids;
}

void coord_enter_map_on_map_window::post_message(const std::string& text, double seconds, tcolor colour) {
  if (Tvodudoduz_graph_form* f = form_()) f->messages_left().post_message(&slot_, text, seconds, colour);
}

std::optional<double> coord_enter_map_on_map_window::beacon_height(int32_t address) {
  trobot_map_view* view = view_();
  const tdrawitem_ultrasound_beacon_calc* item = view ? view->find_device_item(address) : nullptr;
  if (!item) return std::nullopt;
  return item->map_position().z;
}

void coord_enter_map_on_map_window::apply_waypoint(double x, double y, double z) {
  if (Tvodudoduz_graph_form* f = form_()) f->apply_coordinates_to_waypoint(x, y, z);
}

}  // namespace vz
