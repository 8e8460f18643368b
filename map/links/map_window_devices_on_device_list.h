// The device list as the map window and the map view read it: the device the window looks
// at (the selected one, else device 0), the robots' sleep, the units of the test
// shortcuts, device 0's modem and mobile-beacon states, and each address's record as the
// device items draw it. The list is looked up at every call: it is made after the map.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "map/view/map_view.h"
#include "map/window/map_window_links.h"

namespace vz {

class trobots_list;
class trobot_vodudoduz_parameters;

// What the map window reads of the device list and asks of it.
class map_window_devices_on_device_list final : public map_window_devices {
 public:
  explicit map_window_devices_on_device_list(trobots_list* (*list)()) : list_(list) {}
  bool exists() override;
  reference_device reference() override;
  // The delayed single click: the device the drag service holds as pressed is selected.
  void select_pressed_device() override;
  // Nothing of the list's own: the track dots and marks are the map view's items', which the
  // window clears.
  void clear_device_tracks() override;
  // Each robot record with the device at the robot's own radio address.
  std::vector<robot_sleep_facts> robots() override;
  bool modem_active() override;
  void write_robots_sleeping(const std::array<uint8_t, 32>& bits) override;
  std::optional<test_unit> selected_unit() override;
  std::vector<test_unit> test_units() override;
  void select_unit(const test_unit& unit) override;
  std::optional<bool> device0_modem() override;
  bool selected_frequency_modified() override;
  std::optional<int32_t> device0_rovik_ready() override;
  std::optional<double> device0_uptime_s() override;
  void load_distance_grad_file(const std::string& file) override;
  // The window has no robot demo panels option: a modem in robot mode 1 or 2 locks them.
  bool side_panels_locked() override;
  device_hint_facts hint_facts(int32_t address) override;

 private:
  static test_unit unit_of(const trobot_vodudoduz_parameters& d, bool robot, int32_t address);
  trobots_list* (*list_)();
};

// What the map view's device items read of the device list: the record of an address as
// the drawing and the position updates look at it. The rows the record does not carry yet
// keep the neutral values of map_device_state.
class map_device_list_on_device_list final : public map_device_list {
 public:
  explicit map_device_list_on_device_list(trobots_list* (*list)()) : list_(list) {}
  bool exists() override;
  bool device_state(int32_t address, map_device_state& out) override;
  void set_fail_marks(int32_t address, bool first_good, int second_good) override;
  bool selected_is_modem() override;
  // The device's button belongs to the device list's bars, which hide it themselves.
  void device_left_map(int32_t) override;
  bool grid_visible() override;
  bool axes_visible() override;

 private:
  // The rows of pairs, the virtual pen and the dot size, the readiness of a mobile beacon.
  static void fill_pair_and_drawing_rows(trobot_vodudoduz_parameters& d, map_device_state& out);
  trobots_list* (*list_)();
};
}  // namespace vz
