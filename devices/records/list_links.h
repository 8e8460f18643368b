// What the device list asks of other areas for the rows it owns and for the panel's
// controls that sit on rows: the map's submaps (the selected submap's shape, the frozen
// map, the submap writes that hold the modem's verdict back, the submap that follows a
// selected device) and the parameter panel's row controls. Until the map plugs its
// submaps the stand-in knows no submap and no frozen map.
#pragma once

#include <cstdint>
#include <vector>

#include "base/state/stand_ins.h"

namespace vz {

// The selected submap as the list's rows need it; present false without a selection.
struct selected_submap_facts {
  bool present = false;
  int32_t members = 0;
  bool beacons_on_top = false;
  bool locked = false;
  int32_t limitation_mode = 0;      // 2: the distances are limited by the service zone
  int32_t service_zone_points = 0;  // corners of the service-zone polygon
  bool plane_vertical = false;
};

class list_map_data {
 public:
  virtual ~list_map_data() = default;
  virtual selected_submap_facts selected_submap() = 0;
  virtual bool map_frozen() = 0;
  // Submap heights still wait to be written to the devices.
  virtual bool height_writes_pending() = 0;
  // The modem no longer lists the beacon: no submap keeps it.
  virtual void remove_beacon_everywhere(int32_t address) = 0;
  // The beacon-pair distance table keeps rows for the devices the modem lists (robots
  // flagged) and drops the others.
  struct listed_device {
    uint8_t address = 0;
    bool robot = false;
  };
  virtual void devices_listed(const std::vector<listed_device>& devices) = 0;
};

class list_map_data_stand_in : public list_map_data, public stand_in {
 public:
  list_map_data_stand_in() : stand_in("device list -> map data (selected submap, frozen map, distance table rows)") {}
  selected_submap_facts selected_submap() override { return {}; }
  bool map_frozen() override { return false; }
  bool height_writes_pending() override { return false; }
  void remove_beacon_everywhere(int32_t) override {}
  void devices_listed(const std::vector<listed_device>&) override {}
};

// The parameter panel's controls that sit on a row of the shown tree: the list says on
// which grid row each goes (-1 hides it); the panel places it at the caption column's
// right edge of that row.
enum class row_control { wifi_write, location_trigger, boost_activate };

class panel_row_controls {
 public:
  virtual ~panel_row_controls() = default;
  virtual void place_row_control(row_control control, int32_t grid_row) = 0;
};

}  // namespace vz
