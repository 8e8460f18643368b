// What the kubrel and Kubrel-2 payload handlers need of the rest of the program besides the
// robot control window: the map window (its controlled robot, its message list, its robot
// panel), the device list's power state of a robot, the map's items and robot path, the
// IMU windows and the CSV log, and the robot test bench. The wiring plugs what the program
// has; until it does, and in tests, each link is a named stand-in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"

namespace vz {

// The map window and the device list as the handlers reach them.
class kubrel_map_link {
 public:
  virtual ~kubrel_map_link() = default;
  // The robot the map window's robot panel controls; -1 for none.
  virtual int32_t controlled_robot() = 0;
  virtual void set_controlled_robot(int32_t robot_address) = 0;
  // A line of the map window's message list, shown for the seconds in the colour (0x00BBGGRR).
  virtual void post_message(const std::string& text, int seconds, uint32_t colour) = 0;
  // The robot's power rows and status bits (capacity in %).
  virtual void set_robot_power_state(int32_t address, double voltage, double current, double capacity,
                                     uint8_t bits) = 0;
  // The map window is the active window and the robot control window is hidden: the robot
  // panel shows what the status pages brought.
  virtual bool robot_panel_due() = 0;
  virtual void refresh_robot_panel(int32_t address) = 0;
};

// One segment of the robot's uploaded path, metres and degrees.
struct robot_path_segment {
  float x = 0, y = 0;
  float angle = 0;
  float length = 0;
};

// The map items, the map view's robot path and the CSV log.
class kubrel_map_extras {
 public:
  virtual ~kubrel_map_extras() = default;
  // The IMU lock tracker of the mobile beacon the robot carries takes the robot's level.
  virtual void update_imu_lock(int32_t beacon_address, int32_t level) = 0;
  // Both beacons have items on the map; the size a beacon is drawn at (m); the robot size
  // the map gives the robot's footprint; an item moved (x, y, height in metres).
  virtual bool beacon_items_exist(int32_t first, int32_t second) = 0;
  virtual float drawn_beacon_size() = 0;
  virtual float footprint_scale() = 0;
  virtual void place_beacon_item(int32_t address, float x, float y, float z) = 0;
  virtual void redraw_map() = 0;
  // Whether the map view's robot path is marked built; set_robot_path replaces it and marks it.
  virtual bool robot_path_built() = 0;
  virtual void set_robot_path(const std::vector<robot_path_segment>& segments) = 0;
  // The map window takes its positions from an outside source (mode 2).
  virtual bool position_source_external() = 0;
  // A network status line (code, value, two texts) of the robot into the CSV log.
  virtual void log_network_status(int32_t address, uint16_t code, uint8_t value, const std::string& first,
                                  const std::string& second) = 0;
};

// The robot test bench window.
class kubrel_bench {
 public:
  virtual ~kubrel_bench() = default;
  virtual bool visible() = 0;
  virtual void sensor_states(int32_t address, const std::array<uint8_t, 12>& states) = 0;
  virtual void power_sample(int32_t address, const std::array<float, 3>& volts, const std::array<int16_t, 3>& values) = 0;
  virtual void live_values(int32_t address, const std::array<uint16_t, 3>& values) = 0;
  virtual void test_step(int32_t address, uint8_t step, const std::array<uint32_t, 6>& values,
                         const std::array<uint8_t, 12>& states, uint8_t last) = 0;
  virtual void test_text(int32_t address, uint8_t code, const std::string& text) = 0;
  // The component identifiers of a robot changed.
  virtual void refresh() = 0;
};

class kubrel_map_link_stand_in : public kubrel_map_link, public stand_in {
 public:
  kubrel_map_link_stand_in() : stand_in("kubrel handlers -> map window and device list") {}
  int32_t controlled_robot() override { return -1; }
  void set_controlled_robot(int32_t) override {}
  void post_message(const std::string&, int, uint32_t) override {}
  void set_robot_power_state(int32_t, double, double, double, uint8_t) override {}
  bool robot_panel_due() override { return false; }
  void refresh_robot_panel(int32_t) override {}
};

class kubrel_map_extras_stand_in : public kubrel_map_extras, public stand_in {
 public:
  kubrel_map_extras_stand_in() : stand_in("kubrel handlers -> map items, robot path, CSV log") {}
  void update_imu_lock(int32_t, int32_t) override {}
  bool beacon_items_exist(int32_t, int32_t) override { return false; }
  float drawn_beacon_size() override { return 0; }
  float footprint_scale() override { return 1; }
  void place_beacon_item(int32_t, float, float, float) override {}
  void redraw_map() override {}
  bool robot_path_built() override { return true; }
  void set_robot_path(const std::vector<robot_path_segment>&) override {}
  bool position_source_external() override { return false; }
  void log_network_status(int32_t, uint16_t, uint8_t, const std::string&, const std::string&) override {}
};

class kubrel_bench_stand_in : public kubrel_bench, public stand_in {
 public:
  kubrel_bench_stand_in() : stand_in("kubrel handlers -> robot test bench") {}
  bool visible() override { return false; }
  void sensor_states(int32_t, const std::array<uint8_t, 12>&) override {}
  void power_sample(int32_t, const std::array<float, 3>&, const std::array<int16_t, 3>&) override {}
  void live_values(int32_t, const std::array<uint16_t, 3>&) override {}
  void test_step(int32_t, uint8_t, const std::array<uint32_t, 6>&, const std::array<uint8_t, 12>&, uint8_t) override {}
  void test_text(int32_t, uint8_t, const std::string&) override {}
  void refresh() override {}
};

struct kubrel_link_set {
  kubrel_map_link* map;
  kubrel_map_extras* extras;
  kubrel_bench* bench;
};

kubrel_link_set& kubrel_links();
// Every link back to its stand-in.
void reset_kubrel_links();

}  // namespace vz
