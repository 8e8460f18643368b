// The robot window's direct commands and the robot settings it edits: the motors command,
// the power outputs repeated on the 100 ms tick, the two lights sent a second after the
// last click, the LIDARs and sound switches, the robot's own log, calibration, and the
// speed, motor power, PID and EKF values written into the robot's rows, sent to the robot
// and kept in its configuration file. The robot is the map window's current robot; every
// command needs one and does nothing without it. GUI thread only; times are mono seconds.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "devices/requests/control_requests.h"

namespace vz {

class trobot_vodudoduz_parameters;
class trobot_vodudoduz_parameters_robot;

// The settings the window edits, as the rows hold them.
struct robot_edit_values {
  float speed = 0.2f;  // m/s
  int32_t power_left = 0, power_right = 0;
  std::array<int32_t, 3> pid_speed{};  // P, I, D
  std::array<int32_t, 3> pid_angle{};
  int32_t ekf_mode = 0;
  float odo_weight = 1.0f, us_weight = 1.0f;
};

struct motors_command_input {
  int32_t power_left = 0, power_right = 0;  // %
  int32_t ticks_left = 1000, ticks_right = 1000;
  bool use_pid = false, stop_same_time = false;
};

// The motors item of a robot program run at once: powers, ticks and the two flags.
movement_control_command motors_command(const motors_command_input& in);

// The power-output bits: +12V, +5V, switched ground, +5V of the main computer, charge LED.
struct power_outputs {
  bool out_12v = false, out_5v = false, switch_gnd = false, out_5v_pi = false, charge_led = false;
};
uint8_t power_output_bits(const power_outputs& outputs);
movement_control_command power_output_command(uint8_t bits);

// Light modes as the rows list them.
constexpr uint8_t kLightAuto = 0, kLightOff = 1, kLightOn = 2;
// "Light1 up off" and the like; light is 0 or 1.
std::string light_caption(int light, uint8_t mode);

// Which PID panels the robot's control modes use.
struct pid_panels {
  bool speed = false, angle = false;
};

class robot_commands {
 public:
  static constexpr int32_t kPowerOutputRepeats = 5;
  static constexpr double kLightDelay = 1.0;
  static constexpr uint8_t kCodeCalibrate = 25, kCodeLogStart = 27, kCodeLogStop = 28;

  // The map window's current robot, or nullptr.
  trobot_vodudoduz_parameters_robot* robot();

  // ---- Edited settings ----
  // The rows into the values; false without a robot.
  bool read_values(robot_edit_values& out);
  // The values into the rows, then the parameter write and the configuration file; false
  // (nothing done) without a robot.
  bool apply_values(const robot_edit_values& values);
  // By the robot's speed and angle control modes; both off without a robot or its rows.
  pid_panels pid_enablement();

  // ---- Commands ----
  // To the device the map drives, when it is active and awake; on success the window's
  // start request is raised. False when nothing was sent.
  bool send_motors_command(const motors_command_input& in);
  // The outputs changed: their bits go out on the next five 100 ms ticks.
  void power_outputs_changed(const power_outputs& outputs);
  // One 100 ms tick: one power-output command while the count lasts. robot_address is
  // the window's (255: the unit on the port).
  void tick_power_outputs(int32_t robot_address);
  int32_t power_countdown() const { return power_countdown_; }

  // Log start or stop by the state the robot last reported; calibration. False when
  // nothing was sent.
  bool start_stop_log();
  bool calibrate();
  void set_log_state(bool running) { log_running_ = running; }
  bool log_running() const { return log_running_; }

  // ---- Lights ----
  // The next mode (auto, off, on, ...), sent a second after this click.
  void light_click(int light);
  uint8_t light_mode(int light) const { return lights_[light].mode; }
  bool light_pending(int light) const { return lights_[light].send_at != 0; }
  // 500 ms tick: once either light is due, both modes go into the rows and the robot's
  // settings files go to it. True when they were sent.
  bool tick_lights();
  // The rows' modes into the lights not waiting to be sent; true when one changed.
  bool follow_light_rows();

  // ---- Switches ----
  // The row's state, false without a robot or row.
  bool lidars_on();
  bool sound_on();
  // The group's box takes the state, then the parameter write and the configuration file.
  bool set_lidars(bool on);
  bool set_sound(bool on);
  // The robot's track on the map; false without a robot.
  bool show_track();
  void set_show_track(bool on);

 private:
  bool set_group_box(bool lidars, bool on);
  // The rows as they are now go to the robot and into its configuration file.
  void send_and_store(trobot_vodudoduz_parameters_robot& robot);
  bool robot_command(uint8_t code);

  struct light {
    uint8_t mode = kLightAuto;
    double send_at = 0;
  };
  std::array<light, 2> lights_{};
  int32_t power_countdown_ = 0;
  uint8_t power_bits_ = 0;
  bool log_running_ = false;
};

}  // namespace vz
