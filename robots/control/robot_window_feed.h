// What the robot payload handlers hand to the robot control window: the robot's status,
// its telemetry samples, its log state, its motors log and the request to show its
// parameters. Every call is made on the GUI thread for the robot the window shows. The
// wiring plugs the window; until it does, and in tests, a named stand-in takes the calls.
#pragma once

#include <cstdint>
#include <string>

#include "base/device_helpers/robot_telemetry_sample.h"
#include "base/state/stand_ins.h"

namespace vz {

class tmotors_log;

struct robot_status_report {
  std::string firmware;   // empty: shown as "n/d"
  std::string firmware2;  // empty: shown as "n/d"
  float supply_voltage = 0;
  float supply_current = 0;
  uint8_t status_flags = 0;  // bit 2 running, bit 3 paused
  int32_t left_power = 0, right_power = 0;
  bool lidars_stopped = false;
};

class robot_window_feed {
 public:
  virtual ~robot_window_feed() = default;
  virtual void set_robot_status(const robot_status_report& status) = 0;
  virtual void add_telemetry_sample(const robot_telemetry_sample& sample) = 0;
  // The window's own status arrived less than 3 s ago: a handler's sample would repeat it.
  virtual bool telemetry_fresh() = 0;
  virtual void set_log_state(bool running) = 0;
  virtual void show_motor_log(const tmotors_log& log) = 0;
  virtual void show_robot_parameters() = 0;
  // The labels of the robot's 12 V supply (V, one decimal), motor powers (%) and speeds
  // (cm/s) that the robot's status records bring.
  virtual void show_power_labels(float supply_voltage, int32_t left_power, int32_t right_power, int32_t left_speed,
                                 int32_t right_speed) {
    (void)supply_voltage, (void)left_power, (void)right_power, (void)left_speed, (void)right_speed;
  }
};

class robot_window_feed_stand_in : public robot_window_feed, public stand_in {
 public:
  robot_window_feed_stand_in() : stand_in("robot payload handlers -> robot control window") {}
  void set_robot_status(const robot_status_report&) override {}
  void add_telemetry_sample(const robot_telemetry_sample&) override {}
  bool telemetry_fresh() override { return false; }
  void set_log_state(bool) override {}
  void show_motor_log(const tmotors_log&) override {}
  void show_robot_parameters() override {}
  void show_power_labels(float, int32_t, int32_t, int32_t, int32_t) override {}
};

// The program's link; starts at the shared stand-in.
robot_window_feed*& robot_window_feed_link();

}  // namespace vz
