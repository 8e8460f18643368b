// The device list as the small windows beside the map use it (the robot popup's rows, the
// forced beacon search and its wake-up, button 1's clear of the map), and the automatic
// beacon detection's tick on device 0. The list and the map window are looked up at every
// call: both are made after these.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "map/window/map_side_windows.h"

namespace vz {

class trobots_list;
class Tvodudoduz_graph_form;

class map_side_devices_on_device_list final : public map_side_devices {
 public:
  map_side_devices_on_device_list(trobots_list* (*list)(), Tvodudoduz_graph_form* (*form)()) : list_(list), form_(form) {}
  bool robot_info(int32_t address, std::string& rssi_caption, std::string& rssi, std::string& address_caption,
                  std::string& address_text) override;
  void clear_map() override;
  bool devices_exist() override;
  bool wake_in_progress() override;
  void send_beacon_search() override;
  std::vector<found_beacon> connected_beacons() override;
  void wake_beacons(const std::vector<found_beacon>& beacons) override;

 private:
  trobots_list* (*list_)();
  Tvodudoduz_graph_form* (*form_)();
};

// Every 500 ms, while device 0 is an active resilient modem (not a HW v2.7 one), the build
// profile allows it and the setting asks for it: on one tick in two at random device 0 is
// told to search for beacons.
class list_beacons_autodetect {
 public:
  // `coin` draws 0 or 1; the search goes out on 0. Without one a random draw is made.
  explicit list_beacons_autodetect(trobots_list* (*list)(), std::function<int()> coin = {});
  void tick();
  // The detection ran at the last tick.
  bool running() const { return running_; }
  // "Auto detecting beacons" while the detection runs; false (text untouched) otherwise.
  bool status_text(std::string& text) const;

 private:
  trobots_list* (*list_)();
  std::function<int()> coin_;
  bool running_ = false;
};

}  // namespace vz
