// What the automatic submap build window asks of the device list, the device requests
// and the coordinates dialog; the wiring plugs the program's own, the stand-in answers
// with an empty network.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/state/stand_ins.h"
#include "map/data/auto_build_submap.h"

namespace vz {

class auto_build_links {
 public:
  virtual ~auto_build_links() = default;
  // Radio addresses (as their address rows show them) of the awake mobile beacons, from
  // address 1 upward.
  virtual std::vector<int32_t> awake_roviks() = 0;
  // The awake stationary beacons from address 0 upward, each with its height row.
  virtual std::vector<auto_build_beacon_input> awake_beacons() = 0;
  // The height row of the device at that radio address; none when there is no such device.
  virtual std::optional<double> device_height(int32_t address) = 0;
  // While the window is shown the beacons offer their plain height row (every active
  // device from address 1 re-evaluates its height rows).
  virtual void switch_height_rows(bool shown) = 0;
  // Queues a read of the routed parameters of every awake beacon from address 1.
  virtual void read_beacon_params() = 0;
  // The beacon's manual location, through the coordinates dialog (height as given, the
  // frozen-submap check off).
  virtual void apply_location(int32_t address, double x, double y, double z) = 0;
  // Local day-based date-time.
  virtual double now_days() = 0;
};

class auto_build_links_stand_in : public auto_build_links, public stand_in {
 public:
  auto_build_links_stand_in() : stand_in("auto build map window -> device list, coordinates dialog") {}
  std::vector<int32_t> awake_roviks() override { return {}; }
  std::vector<auto_build_beacon_input> awake_beacons() override { return {}; }
  std::optional<double> device_height(int32_t) override { return std::nullopt; }
  void switch_height_rows(bool) override {}
  void read_beacon_params() override {}
  void apply_location(int32_t, double, double, double) override {}
  double now_days() override { return 0; }
};

}  // namespace vz
