// A Kubrel-2 robot running its own bench tests: the workstation's bench-test command
// (movement command 30 with the test code, a 1 and the mode byte 255) starts a test, and
// the robot reports it in payload records through the modem: ten IMU samples, the motors
// steps with their currents and the wheels' last turn, its Wi-Fi scan. A code of 0 stops
// the test; the robot counts the stops. Its lidars report in movement records whenever
// asked. Faults to switch on: a frozen accelerometer axis, an all-zero motors record, a
// camera command the robot refuses.
//
// The robot's own packing of the records (little-endian after the 16-bit type code),
// written from the record layouts, not from the workstation's decoder.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "tools/devsim/register_behaviour.h"

namespace devsim {

class map_registers;
class sim_network;

struct robot_selftest_values {
  // The last turn of the motors test: angles in degrees, odometer ticks.
  int32_t angle1 = 360, left1 = -4477, right1 = 4477;
  int32_t angle2 = -360, left2 = 4477, right2 = -4477;
  // The motor currents of every step before the last: minimum, maximum, average (mA).
  int16_t current_min = 120, current_max = 1800, current_avg = 640;
  // The twelve lidars' readings: status << 12 | distance (cm); 500 is a good reading.
  std::array<uint16_t, 12> lidar_words = {500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500};
  int8_t wifi_rssi = -48;
  std::string wifi_name = "bench-ap";
  // The accelerometer's base (mg) and the gyroscope's (degrees per second) of the samples.
  std::array<int16_t, 3> accel = {12, -7, 1003};
  std::array<float, 3> gyro = {0.6f, -0.4f, 35.0f};
  // The voltages its status and extended records report (V): the battery and the 5 V bus
  // in tenths, the CPU supply in 10 mV steps above 1.5 V.
  float battery = 12.4f, bus = 5.0f, cpu = 3.3f;
};

struct robot_selftest_faults {
  bool frozen_axis = false;   // accelerometer x the same in every sample
  bool zero_motors = false;   // the motors' last record all zero
  bool refuse_camera = false; // the camera command is refused (exception 4)
};

class robot_selftest : public register_behaviour {
 public:
  // The robot's rovik at robot_address; its records go out through the modem at
  // modem_address (255: the unit on the port).
  robot_selftest(map_registers& modem_maps, uint8_t modem_address, uint8_t robot_address);

  std::optional<write_outcome> write(sim_device& dev, const request_info& rq) override;

  // Lidar movement records, as the robot sends them on its own.
  void send_lidar_records(int count);
  // One status record and one extended record, as the robot sends them on its own.
  void send_status_records();
  // What the robot reports on its own every second or so: a lidar record, a status and an
  // extended record. A modem still holding a few of its records gets none until they were
  // fetched, as its queue is short; false then.
  bool send_own_reports();

  void set_values(const robot_selftest_values& v);
  void set_faults(const robot_selftest_faults& f);
  // Bench-test commands taken: stops (code 0), and those of one code.
  int stops() const;
  int commands(uint8_t code) const;

 private:
  void send(const std::vector<uint8_t>& record);
  void run_test(uint8_t code);
  void send_lidar_records_locked(int count);
  void send_status_records_locked();

  map_registers& maps_;
  uint8_t modem_address_;
  uint8_t robot_address_;
  mutable std::mutex lock_;
  robot_selftest_values values_;
  robot_selftest_faults faults_;
  std::array<int, 256> counts_{};
  int last_code_ = 0;
};

// Makes the rovik listed at the address the one on a Kubrel-2 robot: its general settings
// hand it the robot's control ("General robot control"), the robot status block answers
// its two pages (the second with the identifiers of the robot's computers; the robot's own
// shows as 4B32 and the address in hexadecimal), the robot takes the bench-test commands,
// and its records go out through the modem on the port. Null when no rovik is listed at the
// address.
std::shared_ptr<robot_selftest> install_kubrel2_robot(sim_network& net, uint8_t address);

}  // namespace devsim
