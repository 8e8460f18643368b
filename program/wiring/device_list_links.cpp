// What the device list asks of the map data (the selected submap for its own rows, the
// frozen map, the submap writes that hold the modem's verdict back, the distance table's
// rows), and what the parameter panel's row controls start: plugged once the list exists.
#include <cmath>

#include "app/panel/main_presenter.h"
#include "devices/records/location_update.h"
#include "devices/records/robots_list.h"
#include "map/data/range_matrix.h"
#include "map/data/submap_model.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

// A plane whose normal lies within about half a degree of the horizontal stands upright.
constexpr double kVerticalNormalZ = 0.01;

class map_data_for_list : public list_map_data {
 public:
  selected_submap_facts selected_submap() override {
    tsubmap* s = main_submaps().selected();
    if (!s) return {};
    const tvector_3d normal = s->plane().back_direction(vector_3d_make(0, 0, 1));
    return {.present = true,
            .members = int32_t(s->members().size()),
            .beacons_on_top = s->beacons_on_top,
            .locked = s->locked(),
            .limitation_mode = s->limitation_distances_mode,
            .service_zone_points = int32_t(s->service_area.size()),
            .plane_vertical = std::fabs(normal.z) < kVerticalNormalZ};
  }
  bool map_frozen() override { return main_submaps().map_frozen(); }
  bool height_writes_pending() override { return main_submaps().height_writes_pending(); }
  void remove_beacon_everywhere(int32_t address) override {
    if (address >= 0 && address <= 254) main_submaps().remove_beacon_everywhere(uint8_t(address));
  }
  void devices_listed(const std::vector<listed_device>& devices) override {
    std::vector<range_matrix::routed_device> rows;
    rows.reserve(devices.size());
    for (const listed_device& d : devices) rows.push_back({d.address, d.robot});
    main_range_matrix().sync_devices(rows);
  }
};

// The panel's trigger button is the device list's manual location update.
class panel_location_update : public main_panel_links {
 public:
  bool location_update_now() override {
    trobots_list* list = robots_list();
    return list && request_location_update(*list);
  }
};

}  // namespace

void plug_device_list_links(trobots_list& list) {
  static map_data_for_list map_data;
  static panel_location_update location_update;
  list.map_data = &map_data;
  main_panel_link() = &location_update;
}

}  // namespace vz
