// One telemetry sample of a robot as its payload or the stream brings it: the paths and
// speeds of its two wheels, the powers, the wanted speed and the yaw controller's state.
// The stream processing decodes it, the robot control window draws it.
#pragma once

#include <cstdint>

namespace vz {

struct robot_telemetry_sample {
  int32_t robot_address = 0;
  float left_path_m = 0, right_path_m = 0;
  float left_speed = 0, right_speed = 0;  // m/s
  float power = 0;
  int32_t left_motor_power = 0, right_motor_power = 0;  // %
  float wanted_speed = 0;                               // m/s
  int32_t imu_acceleration = 0;                         // raw
  uint8_t flags = 0;
  float deviation_yaw = 0;
  float yaw_pid_output = 0;
};

}  // namespace vz
