// The robot bench's view of the program's device list: the selected robot record, its
// devices (the rovik at its address that takes the bench-test commands, its paired rovik,
// the reference beacon, the unit on the main port) and the Kubrel-2 payload handler that
// holds its telemetry and lidar statuses.
#pragma once

#include <functional>

#include "bench/robot/robot_bench_links.h"
#include "robots/payload/kubrel/kubrel_links.h"

namespace vz {

class trobot_bench;
class trobots_list;
class trobot_vodudoduz_parameters;

class bench_robot_devices final : public robot_bench_devices {
 public:
  // list: a test's own list; none for the program's.
  explicit bench_robot_devices(trobots_list* list = nullptr) : list_(list) {}
  robot_facts selected() override;
  void select(int32_t address) override;
  bool on_usb(int32_t address) override;
  std::optional<int32_t> first_beacon_address() override;
  std::optional<std::string> cpu_text_at(int32_t address) override;
  bool send_test_command(int32_t address, uint8_t code) override;
  void reset_lidar_statuses(int32_t address) override;
  void clear_lidar_marker(int32_t address) override;
  std::optional<int32_t> set_up_stage(int32_t stage, int32_t robot_address) override;
  int32_t stage_device(int32_t stage, int32_t robot_address) override;

 private:
  trobots_list* list() const;
  trobots_list* list_;
};

// The Kubrel-2 payload handler's bench records, in the bench's terms.
class kubrel_to_robot_bench final : public kubrel_bench {
 public:
  explicit kubrel_to_robot_bench(std::function<trobot_bench*()> bench) : bench_(std::move(bench)) {}
  bool visible() override;
  void sensor_states(int32_t address, const std::array<uint8_t, 12>& states) override;
  // The IMU sample: the gyroscope already in degrees per second, the accelerometer in mg.
  void power_sample(int32_t address, const std::array<float, 3>& gyro, const std::array<int16_t, 3>& accel) override;
  // The motor currents of a motors step: minimum, maximum, average (signed mA).
  void live_values(int32_t address, const std::array<uint16_t, 3>& values) override;
  void test_step(int32_t address, uint8_t step, const std::array<uint32_t, 6>& values,
                 const std::array<uint8_t, 12>& states, uint8_t progress) override;
  // The Wi-Fi record: its code byte is the signed RSSI.
  void test_text(int32_t address, uint8_t rssi, const std::string& name) override;
  void refresh() override;

 private:
  // The bench, when it shows and the record comes from the robot under test.
  trobot_bench* target(int32_t address);
  std::function<trobot_bench*()> bench_;
};

}  // namespace vz
