// What the device list asks of the map data, and what the parameter panel's row controls
// start: plugged once the list exists.
#include "app/panel/main_presenter.h"
#include "devices/records/location_update.h"
#include "devices/records/robots_list.h"
#include "map/data/range_matrix.h"
#include "map/data/submap_model.h"
#include "map/links/list_map_data_on_submaps_list.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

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
  static list_map_data_on_submaps_list map_data(main_submaps(), main_range_matrix());
  static panel_location_update location_update;
  list.map_data = &map_data;
  main_panel_link() = &location_update;
}

}  // namespace vz
