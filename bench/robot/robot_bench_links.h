// What the robot test bench needs of the rest of the program: the robot under test and the
// devices around it (the device list, the robot's payload handler, the movement commands
// that start and stop the robot's own tests), the receive oscilloscope that runs the sound
// and omni stages, the map window's real-time player, and the copy dialog. The wiring plugs
// the program's own; until it does, and in tests, each link is a named stand-in.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/state/stand_ins.h"

namespace vz {

// A CPU-id row of the robot under test or of one of its devices: found (the device exists),
// has_data (the row received a value), number (six hexadecimal digits).
struct robot_id_row {
  bool found = false;
  bool has_data = false;
  uint32_t number = 0;
};

// What the bench reads of the selected device when it refreshes.
struct robot_facts {
  bool selected_is_robot = false;
  bool awake = false;             // the selected robot is awake: it becomes the robot under test
  std::string cpu_text;           // short CPU-id text ("000000" while unidentified)
  int32_t address = 255;          // the address its record is filed under
  int32_t model = 0;              // 0 none, 1 Kubrel-2
  uint8_t fault_flags = 0;        // identification fault flags (bit 0 lidars CPU, bit 1 odometry CPU)
  robot_id_row main_computer, odometry, lidars;
  robot_id_row master_rovik, slave_rovik;  // found: the device at the rovik address exists
  std::optional<std::string> device0_text;  // the unit on the main port when it is not the robot
  bool kubrel2_payload = false;             // the voltages below come from its telemetry
  double battery_volts = 0, bus_volts = 0, cpu_volts = 0;
};

class robot_bench_devices {
 public:
  virtual ~robot_bench_devices() = default;
  virtual robot_facts selected() = 0;
  // The robot under test becomes the selected device.
  virtual void select(int32_t address) = 0;
  // The robot under test is the unit on the main port (connected by USB).
  virtual bool on_usb(int32_t address) = 0;
  // The "Device address" value of the first awake beacon; none without one.
  virtual std::optional<int32_t> first_beacon_address() = 0;
  // The short CPU-id text of the device at an address; none when there is none.
  virtual std::optional<std::string> cpu_text_at(int32_t address) = 0;
  // The robot's bench-test command (code 0 stops); false when no device is at the address.
  virtual bool send_test_command(int32_t address, uint8_t code) = 0;
  // The robot's payload handler forgets its lidar statuses (all 255, marker cleared), or
  // only clears its marker.
  virtual void reset_lidar_statuses(int32_t address) = 0;
  virtual void clear_lidar_marker(int32_t address) = 0;
  // The ultrasound set-up of a stage's device (and its paired device): 1, 2 omni, 4, 5 sonar,
  // 6, 7, 8 speaker. The amplifier it set, or none.
  virtual std::optional<int32_t> set_up_stage(int32_t stage, int32_t robot_address) = 0;
  // The device the oscilloscope reads in a stage (stage 2: the paired rovik); -1 none.
  virtual int32_t stage_device(int32_t stage, int32_t robot_address) = 0;
};

class robot_bench_devices_stand_in : public robot_bench_devices, public stand_in {
 public:
  robot_bench_devices_stand_in() : stand_in("robot bench -> device list and robot payloads") {}
  robot_facts selected() override { return {}; }
  void select(int32_t) override {}
  bool on_usb(int32_t) override { return false; }
  std::optional<int32_t> first_beacon_address() override { return std::nullopt; }
  std::optional<std::string> cpu_text_at(int32_t) override { return std::nullopt; }
  bool send_test_command(int32_t, uint8_t) override { return false; }
  void reset_lidar_statuses(int32_t) override {}
  void clear_lidar_marker(int32_t) override {}
  std::optional<int32_t> set_up_stage(int32_t, int32_t) override { return std::nullopt; }
  int32_t stage_device(int32_t, int32_t) override { return -1; }
};

// How a stage opens the receive oscilloscope.
struct robot_oscilloscope_stage {
  int32_t stage = 0;
  int32_t kind = 0;           // 0 single receiver, 2 receiver n-channel
  std::string title;          // "robot_<ID> LEFT OMNI"
  std::string picture_prefix; // "robot_<ID>_omni_left_"
  int32_t direction = 0;      // 0 as the kind sets it, 1 signal from the robot
  bool single_tx = false;
  bool channel_test = false;
  std::optional<int32_t> amplifier;  // shown in the oscilloscope's amplifier edit
};

// What the oscilloscope measured in its last bench run.
struct robot_oscilloscope_reading {
  std::string result_text;
  int32_t rssi = 0;
};

class robot_bench_windows {
 public:
  virtual ~robot_bench_windows() = default;
  virtual void open_oscilloscope(const robot_oscilloscope_stage& stage) = 0;
  virtual robot_oscilloscope_reading oscilloscope() = 0;
  virtual void set_single_tx(bool on) = 0;
  virtual int32_t reference_address() = 0;
  virtual void set_reference_address(int32_t address) = 0;
  // The map window's real-time player stops while the bench tests.
  virtual void realtime_player_off() = 0;
};

class robot_bench_windows_stand_in : public robot_bench_windows, public stand_in {
 public:
  robot_bench_windows_stand_in() : stand_in("robot bench -> receive oscilloscope, map player") {}
  void open_oscilloscope(const robot_oscilloscope_stage&) override {}
  robot_oscilloscope_reading oscilloscope() override { return {}; }
  void set_single_tx(bool) override {}
  int32_t reference_address() override { return -1; }
  void set_reference_address(int32_t) override {}
  void realtime_player_off() override {}
};

struct robot_bench_link_set {
  robot_bench_devices* devices = &shared_stand_in<robot_bench_devices_stand_in>();
  robot_bench_windows* windows = &shared_stand_in<robot_bench_windows_stand_in>();
  // The setup copy dialog: shows the bits, calls back with the chosen option (-1 none).
  std::function<void(int32_t bits, std::function<void(int32_t)> answer)> copy_dialog;
};
robot_bench_link_set& robot_bench_links();
void reset_robot_bench_links();

}  // namespace vz
