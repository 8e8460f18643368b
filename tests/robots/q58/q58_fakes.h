// What the q58 handler hands out, caught: the device list's power states, the map window's
// controlled robot and the robot control window's calls.
#pragma once

#include <string>
#include <vector>

#include "robots/config/motors_log.h"
#include "robots/control/robot_window_feed.h"
#include "robots/payload/q58/q58_links.h"

namespace testsupport {

// One caught call of set_robot_power_state. The fake fills it by position from a braced list, so
// the members must keep the order of the call's arguments; swapping two doubles would still
// compile and mix up the values.
struct power_state {
  int32_t address;
  double voltage, current, capacity;
  uint8_t bits;
};

class q58_host_fake : public vz::q58_robot_host_stand_in {
 public:
  void set_robot_power_state(int32_t address, double voltage, double current, double capacity,
                             uint8_t bits) override {
    powers.push_back({address, voltage, current, capacity, bits});
  }
  int32_t controlled_robot() override { return controlled; }
  // Only the controlled address has a version here, so a test that sets controlled also decides
  // whose firmware text is answered; any other address gets an empty string.
  std::string robot_firmware_text(int32_t address) override {
    return address == controlled ? firmware : std::string();
  }
  std::vector<power_state> powers;
  int32_t controlled = -1;
  std::string firmware = "v3.02.5";
};

class window_feed_fake : public vz::robot_window_feed_stand_in {
 public:
  void set_robot_status(const vz::robot_status_report& s) override { statuses.push_back(s); }
  void add_telemetry_sample(const vz::robot_telemetry_sample& s) override { samples.push_back(s); }
  void set_log_state(bool running) override { log_states.push_back(running); }
  // Keeps just the size of the log at the moment of the call, so later growth or clearing of the
  // handler's log does not change what was caught.
  void show_motor_log(const vz::tmotors_log& log) override { motor_log_counts.push_back(log.count()); }
  void show_robot_parameters() override { ++parameters_shown; }
  std::vector<vz::robot_status_report> statuses;
  std::vector<vz::robot_telemetry_sample> samples;
  std::vector<bool> log_states;
  std::vector<size_t> motor_log_counts;
  int parameters_shown = 0;
};

// Plugs both fakes for a test's life.
struct q58_links_caught {
  q58_links_caught() {
    vz::q58_host_link() = &host;
    vz::robot_window_feed_link() = &window;
  }
  ~q58_links_caught() {
    vz::q58_host_link() = &vz::shared_stand_in<vz::q58_robot_host_stand_in>();
    vz::robot_window_feed_link() = &vz::shared_stand_in<vz::robot_window_feed_stand_in>();
  }
  q58_host_fake host;
  window_feed_fake window;
};

}  // namespace testsupport
