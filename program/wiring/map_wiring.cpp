#include "base/state/stand_ins.h"
#include "devices/links/map_links.h"
#include "map/view/map_view.h"
#include "map/view/polled_positions.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

// The device code's link to the map view: the coordinates packs reach the map's device
// items; what the map window answers still comes from its stand-in, until that window
// is plugged.
class map_view_for_devices : public map_view_stand_in {
 public:
  void apply_devices_coordinates_pack(const devices_coordinates_pack& pack) override {
    if (trobot_map_view* view = current_map_view()) vz::apply_devices_coordinates_pack(*view, pack);
  }
};

}  // namespace

map_view_link& devices_map_view_link() {
  static map_view_for_devices link;
  return link;
}

}  // namespace vz
