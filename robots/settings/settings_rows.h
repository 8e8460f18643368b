// A robot's motion settings as rows of its record's parameter tree: motor powers, speed,
// rotation and angle control, odometry scales, the IMU noise filter, buttons, lights,
// charging and UART, and per model its range-sensor alarms and voice rows. The payload
// handler builds them once into the record's existing groups (the tree owns them; this
// struct only names them), shows the rows that the chosen control modes use, and sets up
// the record's other robot rows for its model.
#pragma once

#include <array>

#include "devices/params/choice_rows.h"
#include "devices/params/group_rows.h"
#include "devices/params/number_rows.h"
#include "robots/payload/user_payload.h"

namespace vz {

class trobot_vodudoduz_parameters;

// A control-mode row: choosing another mode shows the rows that mode uses at once, by the
// rules of the model that set the rows up.
class trobot_mode_row : public tvodudoduz_parameter_enum {
 public:
  using tvodudoduz_parameter_enum::tvodudoduz_parameter_enum;
  void set_value(int32_t new_index) override;
};

struct trobot_settings_rows {
  // "Motors"
  tvodudoduz_parameter_int* max_power = nullptr;
  tvodudoduz_parameter_int* min_power = nullptr;
  tvodudoduz_parameter_enum* power_apply_rate = nullptr;
  tvodudoduz_parameter_int* target_point_distance = nullptr;
  tvodudoduz_parameter_int* timeout_of_stucking = nullptr;
  trobot_mode_row* move_mode = nullptr;
  trobot_mode_row* rotate_mode = nullptr;
  trobot_mode_row* angle_mode = nullptr;
  // "Speed control settings"
  tvodudoduz_parameter_int* move_start_power = nullptr;
  tvodudoduz_parameter_float* move_time_quantum = nullptr;
  tvodudoduz_parameter_float* move_power_up = nullptr;
  tvodudoduz_parameter_float* move_power_down = nullptr;
  tvodudoduz_parameter_float* move_hysteresis = nullptr;
  tvodudoduz_parameter_enabling* move_linear_start = nullptr;
  tvodudoduz_parameter_float* move_stop_distance = nullptr;
  // "Rotation control settings"
  tvodudoduz_parameter_int* rotation_speed = nullptr;
  tvodudoduz_parameter_int* rotate_start_power = nullptr;
  tvodudoduz_parameter_int* rotate_n1 = nullptr;
  tvodudoduz_parameter_int* rotate_power_p2 = nullptr;
  tvodudoduz_parameter_int* rotate_n2 = nullptr;
  tvodudoduz_parameter_float* rotate_k2 = nullptr;
  tvodudoduz_parameter_float* rotate_time_quantum = nullptr;
  tvodudoduz_parameter_int* rotate_n3 = nullptr;
  tvodudoduz_parameter_float* rotate_k3 = nullptr;
  tvodudoduz_parameter_int* rotate_delta3 = nullptr;
  tvodudoduz_parameter_int* rotate_delta4 = nullptr;
  tvodudoduz_parameter_enabling* auto_brake = nullptr;
  // "Angle control settings"
  tvodudoduz_parameter_float* angle_correction_time = nullptr;
  tvodudoduz_parameter_int* angle_correction_power = nullptr;
  tvodudoduz_parameter_int* min_angle_error = nullptr;
  tvodudoduz_parameter_float* road_width = nullptr;
  tvodudoduz_parameter_int* high_angle_error = nullptr;
  tvodudoduz_parameter_float* high_angle_time = nullptr;
  tvodudoduz_parameter_int* high_angle_power = nullptr;
  tvodudoduz_parameter_enabling* lock_zero_speed = nullptr;
  // "EKF"
  tvodudoduz_parameter_enabling* extra_correction = nullptr;
  tvodudoduz_parameter_float* odo_scale_x = nullptr;
  tvodudoduz_parameter_float* odo_scale_y = nullptr;
  tvodudoduz_parameter_float* odo_shift = nullptr;
  // "Odometry"
  tvodudoduz_parameter_enabling* realtime_motors_log = nullptr;
  tvodudoduz_parameter_int* charging_long = nullptr;
  tvodudoduz_parameter_int* charging_short = nullptr;
  tvodudoduz_parameter_int* charging_threshold = nullptr;
  tvodudoduz_parameter_enum* uart_speed = nullptr;
  tvodudoduz_parameter_enabling* virtual_ram = nullptr;
  // "IMU": the noise the robot reports (read-only, hidden until reported) and its filter
  std::array<tvodudoduz_parameter_int*, 3> noise{};
  std::array<tvodudoduz_parameter_int*, 3> median_short{};
  tvodudoduz_parameter_int* filter_window = nullptr;
  tvodudoduz_parameter_int* filter_sample_window = nullptr;
  tvodudoduz_parameter_int* filter_low_threshold = nullptr;
  tvodudoduz_parameter_float* filter_hysteresis = nullptr;
  tvodudoduz_parameter_int* max_static_noise = nullptr;
  std::array<tvodudoduz_parameter_enabling*, 3> filter_axis{};  // X, Y, Z
  // "Buttons", "LED's", "Main computer"
  tvodudoduz_parameter_enum* fn1_action = nullptr;
  tvodudoduz_parameter_enum* fn2_action = nullptr;
  tvodudoduz_parameter_enum* wake_led = nullptr;
  tvodudoduz_parameter_enum* light1_up = nullptr;
  tvodudoduz_parameter_enum* light2_up = nullptr;
  tvodudoduz_parameter_enabling* aruco = nullptr;

  // ---- Model rows ----
  // "LIDARs": one alarm distance per range sensor, its box switching the alarm.
  std::array<tvodudoduz_parameter_int_with_checkbox*, 12> lidar_alarm{};
  tvodudoduz_parameter_int* alarm_filter_size = nullptr;
  tvodudoduz_parameter_int* sensor_top_row = nullptr;
  tvodudoduz_parameter_int* sensor_bottom_row = nullptr;
  tvodudoduz_parameter_int* sensor_left_column = nullptr;
  tvodudoduz_parameter_int* sensor_right_column = nullptr;
  tvodudoduz_parameter_int* timing_budget = nullptr;
  tvodudoduz_parameter_int* intermeasurement = nullptr;
  // "Sound"
  tvodudoduz_parameter_enabling* random_voice = nullptr;
  tvodudoduz_parameter_enabling* fusion_voice = nullptr;
  tvodudoduz_parameter_enabling* no_tracking_voice = nullptr;
  tvodudoduz_parameter_enabling* image_recognition_sound = nullptr;
  tvodudoduz_parameter_int* voice_volume = nullptr;

  // Every settings row exists (the configuration file acts only on such records).
  bool created = false;
  // The model whose handler set the rows up last: its rules show the mode rows.
  payload_class model = payload_class::plain;
};

// The record's robot settings rows, or nullptr before the handler built any.
trobot_settings_rows* settings_rows_of(trobot_vodudoduz_parameters& device);
bool robot_rows_created(const trobot_vodudoduz_parameters& device);

// The rows each model adds (none for kubrel). Built once per record: rows already there
// are kept.
void build_lidar_rows(trobot_vodudoduz_parameters& device, payload_class model);
void build_voice_rows(trobot_vodudoduz_parameters& device);

// Which rows the speed, rotation and angle modes show, by the model's rules.
void show_mode_rows(trobot_vodudoduz_parameters& device, payload_class model);

// Which rotation rows a robot model shows for the rotate mode (the base shows none), and
// their captions: mode 3 renames three of them.
void show_rotation_rows(trobot_vodudoduz_parameters& device, payload_class model, int32_t rotate_mode);

}  // namespace vz
