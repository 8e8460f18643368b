/*
 * Carries settings between a robot's record and its configuration file, by a table that binds each
 * key to a row of the record. Appending a group lays out its items and comments in the file,
 * storing copies the record's values into those items, and applying runs the other way, checking
 * each value against its row and collecting the refusals. Group lists and binding table meet
 * through the key's text alone, so a key must be spelt alike in both. Rows are looked up anew for
 * the device at hand, and a row it lacks is skipped.
 */
#include "robots/settings/robot_config_gen.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <variant>

#include "devices/blocks/row_fields.h"
#include "devices/records/device_record.h"
#include "robots/settings/settings_rows.h"

namespace vz {

namespace {

using R = trobot_settings_rows;
using row_fn = tvodudoduz_parameter* (*)(trobot_vodudoduz_parameters&);

// A key bound to a row of the robot record: its value, or with box its check box (an
// integer row's or a group's).
struct config_binding {
  // The name in the file, compared letter by letter with the names in the group lists.
  const char* key;
  // Decides how an enum row is treated: as on or off, or as the index of its entry. Number rows go
  // by their own kind.
  robot_config_type type;
  // Finds the row in a given device; may return nullptr, which callers take as nothing to store or
  // apply.
  row_fn row;
  // Lets two keys share one row: Lidar03_alarm_cm takes the number and Lidar03_enable the check
  // box of the same row.
  bool box = false;
};

// An item a group appends: a key, or a comment (blank without text).
struct config_line {
  // A key from the binding table, or the comment's own text.
  const char* name;
  robot_config_type type;
};

// The row's member pointer is a template argument, so each row gets a plain function that fits
// row_fn and can stand in a constant table. This one reads the rows held directly in the device
// record.
template <auto M>
tvodudoduz_parameter* dev(trobot_vodudoduz_parameters& d) {
  return d.rows.*M;
}
// The same for rows of the settings set, which a device may lack: the answer is then nullptr.
template <auto M>
tvodudoduz_parameter* set(trobot_vodudoduz_parameters& d) {
  const trobot_settings_rows* s = settings_rows_of(d);
  return s ? s->*M : nullptr;
}
// For rows kept in an array. The index counts from 0 and the keys from 1, so Lidar01 uses element
// 0 and Lidar12 element 11.
template <auto M, size_t I>
tvodudoduz_parameter* set_at(trobot_vodudoduz_parameters& d) {
  const trobot_settings_rows* s = settings_rows_of(d);
  return s ? (s->*M)[I] : nullptr;
}

// Every bound key, in the order apply takes them.
const config_binding kBindings[] = {
    {"Robot_speed", config_float, dev<&tdevice_rows::robot_speed>},
    {"Accel_time", config_float, dev<&tdevice_rows::acceleration_time>},
    {"Sound_enabled", config_on_off, dev<&tdevice_rows::sound>, true},
    {"Sound_voice_volume", config_integer, set<&R::voice_volume>},
    {"Sound_motors_power", config_on_off, dev<&tdevice_rows::sound_of_motors_power>},
    {"Sound_regular_beeps", config_on_off, dev<&tdevice_rows::sound_of_regular_beeps>},
    {"Sound_alarms", config_on_off, dev<&tdevice_rows::sound_of_alarms>},
    {"Sound_random_voice", config_on_off, set<&R::random_voice>},
    {"Sound_IMU_fusion_voice", config_on_off, set<&R::fusion_voice>},
    {"Sound_no_tracking_voice", config_on_off, set<&R::no_tracking_voice>},
    {"Sound_image_recognition", config_on_off, set<&R::image_recognition_sound>},
    {"Forward_leds_enabled", config_on_off, dev<&tdevice_rows::forward_leds>},
    {"Lidars_enabled", config_on_off, dev<&tdevice_rows::lidars>, true},
    {"Lidars_filter_size", config_integer, set<&R::alarm_filter_size>},
    {"Lidars_sensor_bottom_row", config_integer, set<&R::sensor_bottom_row>},
    {"Lidars_sensor_top_row", config_integer, set<&R::sensor_top_row>},
    {"Lidars_sensor_left_col", config_integer, set<&R::sensor_left_column>},
    {"Lidars_sensor_right_col", config_integer, set<&R::sensor_right_column>},
    {"Lidars_timing_budget", config_integer, set<&R::timing_budget>},
    {"Lidars_intermeasurement_time", config_integer, set<&R::intermeasurement>},
    {"Lidar01_alarm_cm", config_integer, set_at<&R::lidar_alarm, 0>},
    {"Lidar01_enable", config_on_off, set_at<&R::lidar_alarm, 0>, true},
    {"Lidar02_alarm_cm", config_integer, set_at<&R::lidar_alarm, 1>},
    {"Lidar02_enable", config_on_off, set_at<&R::lidar_alarm, 1>, true},
    {"Lidar03_alarm_cm", config_integer, set_at<&R::lidar_alarm, 2>},
    {"Lidar03_enable", config_on_off, set_at<&R::lidar_alarm, 2>, true},
    {"Lidar04_alarm_cm", config_integer, set_at<&R::lidar_alarm, 3>},
    {"Lidar04_enable", config_on_off, set_at<&R::lidar_alarm, 3>, true},
    {"Lidar05_alarm_cm", config_integer, set_at<&R::lidar_alarm, 4>},
    {"Lidar05_enable", config_on_off, set_at<&R::lidar_alarm, 4>, true},
    {"Lidar06_alarm_cm", config_integer, set_at<&R::lidar_alarm, 5>},
    {"Lidar06_enable", config_on_off, set_at<&R::lidar_alarm, 5>, true},
    {"Lidar07_alarm_cm", config_integer, set_at<&R::lidar_alarm, 6>},
    {"Lidar07_enable", config_on_off, set_at<&R::lidar_alarm, 6>, true},
    {"Lidar08_alarm_cm", config_integer, set_at<&R::lidar_alarm, 7>},
    {"Lidar08_enable", config_on_off, set_at<&R::lidar_alarm, 7>, true},
    {"Lidar09_alarm_cm", config_integer, set_at<&R::lidar_alarm, 8>},
    {"Lidar09_enable", config_on_off, set_at<&R::lidar_alarm, 8>, true},
    {"Lidar10_alarm_cm", config_integer, set_at<&R::lidar_alarm, 9>},
    {"Lidar10_enable", config_on_off, set_at<&R::lidar_alarm, 9>, true},
    {"Lidar11_alarm_cm", config_integer, set_at<&R::lidar_alarm, 10>},
    {"Lidar11_enable", config_on_off, set_at<&R::lidar_alarm, 10>, true},
    {"Lidar12_alarm_cm", config_integer, set_at<&R::lidar_alarm, 11>},
    {"Lidar12_enable", config_on_off, set_at<&R::lidar_alarm, 11>, true},
    {"Delay_between_commands", config_float, dev<&tdevice_rows::delay_between_commands>},
    {"Max_power_percents", config_integer, set<&R::max_power>},
    {"Min_power_percents", config_integer, set<&R::min_power>},
    {"Left_motor_power_percents", config_integer, dev<&tdevice_rows::left_motor_power>},
    {"Right_motor_power_percents", config_integer, dev<&tdevice_rows::right_motor_power>},
    {"Power_apply_rate", config_integer, set<&R::power_apply_rate>},
    {"Speed_control_mode", config_integer, set<&R::move_mode>},
    {"Speed_control_start_power_percents", config_integer, set<&R::move_start_power>},
    {"Speed_control_power_time_quantum", config_float, set<&R::move_time_quantum>},
    {"Speed_control_power_up_coefficient", config_float, set<&R::move_power_up>},
    {"Speed_control_power_down_coefficient", config_float, set<&R::move_power_down>},
    {"Speed_control_speed_hysteresys", config_float, set<&R::move_hysteresis>},
    {"Speed_control_PID_P", config_integer, dev<&tdevice_rows::pid_speed_p>},
    {"Speed_control_PID_I", config_integer, dev<&tdevice_rows::pid_speed_i>},
    {"Speed_control_PID_D", config_integer, dev<&tdevice_rows::pid_speed_d>},
    {"Linear_start", config_on_off, set<&R::move_linear_start>},
    {"Stop_distance", config_float, set<&R::move_stop_distance>},
    {"Rotation_speed_control_mode", config_integer, set<&R::rotate_mode>},
    {"Rotation_speed_degrees_per_second", config_integer, set<&R::rotation_speed>},
    {"Rotation_start_power_percents", config_integer, set<&R::rotate_start_power>},
    {"Rotation_time_n1", config_integer, set<&R::rotate_n1>},
    {"Rotation_power_P2_percents", config_integer, set<&R::rotate_power_p2>},
    {"Rotation_time_n2", config_integer, set<&R::rotate_n2>},
    {"Rotation_k2_coefficient", config_float, set<&R::rotate_k2>},
    {"Rotation_control_power_time_quantum", config_float, set<&R::rotate_time_quantum>},
    {"Rotation_time_n3", config_integer, set<&R::rotate_n3>},
    {"Rotation_k3_coefficient", config_float, set<&R::rotate_k3>},
    {"Rotation_angle_delta3", config_integer, set<&R::rotate_delta3>},
    {"Rotation_angle_delta4", config_integer, set<&R::rotate_delta4>},
    {"Adjust_rotation_acceleration", config_on_off, set<&R::auto_brake>},
    {"Angle_control_mode", config_integer, set<&R::angle_mode>},
    {"Angle_control_power_time_quantum", config_float, set<&R::angle_correction_time>},
    {"Power_of_angle_correction", config_integer, set<&R::angle_correction_power>},
    {"Min_angle_error", config_integer, set<&R::min_angle_error>},
    {"Road_width_meters", config_float, set<&R::road_width>},
    {"High_angle_error", config_integer, set<&R::high_angle_error>},
    {"High_angle_correction_time", config_float, set<&R::high_angle_time>},
    {"High_angle_correction_power", config_integer, set<&R::high_angle_power>},
    {"Angle_PID_P", config_integer, dev<&tdevice_rows::pid_angle_p>},
    {"Angle_PID_I", config_integer, dev<&tdevice_rows::pid_angle_i>},
    {"Angle_PID_D", config_integer, dev<&tdevice_rows::pid_angle_d>},
    {"EKF_use_mode", config_integer, dev<&tdevice_rows::ekf_use_mode>},
    {"EKF_odometry_weight", config_float, dev<&tdevice_rows::ekf_odometry_weight>},
    {"EKF_oultrasound_weight", config_float, dev<&tdevice_rows::ekf_ultrasound_weight>},
    {"EKF_extra_correction", config_on_off, set<&R::extra_correction>},
    {"EKF_odo_scale_x", config_float, set<&R::odo_scale_x>},
    {"EKF_odo_scale_y", config_float, set<&R::odo_scale_y>},
    {"EKF_odo_shift", config_float, set<&R::odo_shift>},
    {"IMU_filter_winsize", config_integer, set<&R::filter_window>},
    {"IMU_filter_sample_winsize", config_integer, set<&R::filter_sample_window>},
    {"IMU_filter_low_threshold", config_integer, set<&R::filter_low_threshold>},
    {"IMU_filter_hysteresys_coef", config_float, set<&R::filter_hysteresis>},
    {"IMU_filter_max_static_noise", config_integer, set<&R::max_static_noise>},
    {"IMU_filter_x_enable", config_on_off, set_at<&R::filter_axis, 0>},
    {"IMU_filter_y_enable", config_on_off, set_at<&R::filter_axis, 1>},
    {"IMU_filter_z_enable", config_on_off, set_at<&R::filter_axis, 2>},
    {"Move_time_without_radio", config_float, dev<&tdevice_rows::time_of_move_without_radio>},
    {"Move_path_without_tracking", config_float, dev<&tdevice_rows::time_of_move_without_tracking>},
    {"Motors_log_realtime", config_on_off, set<&R::realtime_motors_log>},
    {"ARUCO_enable", config_on_off, set<&R::aruco>},
    {"Charging_av_long", config_integer, set<&R::charging_long>},
    {"Charging_av_short", config_integer, set<&R::charging_short>},
    {"Charging_threshold", config_integer, set<&R::charging_threshold>},
    {"Timeout_of_stucking", config_integer, set<&R::timeout_of_stucking>},
    {"Odo_UART_baudrate_index", config_integer, set<&R::uart_speed>},
    {"Odo_I2C_virtual_RAM", config_on_off, set<&R::virtual_ram>},
    {"LED_1_up_mode", config_integer, set<&R::light1_up>},
    {"LED_2_up_mode", config_integer, set<&R::light2_up>},
};

// The group lists fix the order of lines in the file; the binding table has an order of its own
// for applying.
const config_line kSpeed[] = {
    {"Robot_speed", config_float},
    {"Accel_time", config_float},
};

// The empty comment puts a blank line before the heading.
const config_line kSound[] = {
    {"", config_comment},
    {"Sound settings", config_comment},
    {"Sound_enabled", config_on_off},
    {"Sound_motors_power", config_on_off},
    {"Sound_regular_beeps", config_on_off},
    {"Sound_alarms", config_on_off},
};

// Follows kSound in the full group, so it has neither blank line nor heading of its own.
const config_line kSoundVoice[] = {
    {"Sound_random_voice", config_on_off},      {"Sound_IMU_fusion_voice", config_on_off},
    {"Sound_no_tracking_voice", config_on_off}, {"Sound_image_recognition", config_on_off},
    {"Sound_voice_volume", config_integer},
};

// A group by itself, so that a caller can follow it with either the short or the full lidar group.
const config_line kLidarsHeader[] = {
    {"", config_comment},
    {"Lidars settings", config_comment},
    {"Lidars_enabled", config_on_off},
};

// Here the enable key precedes the distance, while applying goes by the binding table and sets the
// distance first. The two don't disturb each other, as one sets the number and the other the check
// box.
const config_line kLidars[] = {
    {"Lidar01_enable", config_on_off}, {"Lidar01_alarm_cm", config_integer},
    {"Lidar02_enable", config_on_off}, {"Lidar02_alarm_cm", config_integer},
    {"Lidar03_enable", config_on_off}, {"Lidar03_alarm_cm", config_integer},
    {"Lidar04_enable", config_on_off}, {"Lidar04_alarm_cm", config_integer},
    {"Lidar05_enable", config_on_off}, {"Lidar05_alarm_cm", config_integer},
    {"Lidar06_enable", config_on_off}, {"Lidar06_alarm_cm", config_integer},
    {"Lidar07_enable", config_on_off}, {"Lidar07_alarm_cm", config_integer},
    {"Lidar08_enable", config_on_off}, {"Lidar08_alarm_cm", config_integer},
    {"Lidar09_enable", config_on_off}, {"Lidar09_alarm_cm", config_integer},
    {"Lidar10_enable", config_on_off}, {"Lidar10_alarm_cm", config_integer},
    {"Lidar11_enable", config_on_off}, {"Lidar11_alarm_cm", config_integer},
    {"Lidar12_enable", config_on_off}, {"Lidar12_alarm_cm", config_integer},
};

// Settings common to the lidars; the full group puts them ahead of the items for each lidar.
const config_line kLidarsCounts[] = {
    {"Lidars_filter_size", config_integer},           {"Lidars_sensor_bottom_row", config_integer},
    {"Lidars_sensor_top_row", config_integer},        {"Lidars_sensor_left_col", config_integer},
    {"Lidars_sensor_right_col", config_integer},      {"Lidars_timing_budget", config_integer},
    {"Lidars_intermeasurement_time", config_integer},
};

// Starts without a blank line or heading; the empty comment inside sets the apply rate apart.
const config_line kPower[] = {
    {"Max_power_percents", config_integer},
    {"Min_power_percents", config_integer},
    {"Left_motor_power_percents", config_integer},
    {"Right_motor_power_percents", config_integer},
    {"", config_comment},
    {"Power_apply_rate", config_integer},
};

// Holds Stop_distance, the one key that store can be told to leave out.
const config_line kSpeedControl[] = {
    {"", config_comment},
    {"Speed control", config_comment},
    {"Speed_control_mode", config_integer},
    {"Speed_control_start_power_percents", config_integer},
    {"Speed_control_power_time_quantum", config_float},
    {"Speed_control_power_up_coefficient", config_float},
    {"Speed_control_power_down_coefficient", config_float},
    {"Speed_control_speed_hysteresys", config_float},
    {"Speed_control_PID_P", config_integer},
    {"Speed_control_PID_I", config_integer},
    {"Speed_control_PID_D", config_integer},
    {"Linear_start", config_on_off},
    {"Stop_distance", config_float},
};

// These keys are all bound through the settings rows, so without that set none of them is stored
// or applied.
const config_line kRotationControl[] = {
    {"", config_comment},
    {"Rotation control", config_comment},
    {"Rotation_speed_control_mode", config_integer},
    {"Rotation_speed_degrees_per_second", config_integer},
    {"Rotation_start_power_percents", config_integer},
    {"Rotation_time_n1", config_integer},
    {"Rotation_power_P2_percents", config_integer},
    {"Rotation_time_n2", config_integer},
    {"Rotation_k2_coefficient", config_float},
    {"Rotation_control_power_time_quantum", config_float},
    {"Rotation_time_n3", config_integer},
    {"Rotation_k3_coefficient", config_float},
    {"Rotation_angle_delta3", config_integer},
    {"Rotation_angle_delta4", config_integer},
    {"Adjust_rotation_acceleration", config_on_off},
};

// The three PID keys come from the device's own rows and the others from the settings set, so the
// group can be stored in part.
const config_line kAngleControl[] = {
    {"", config_comment},
    {"Angle control", config_comment},
    {"Angle_control_mode", config_integer},
    {"Angle_control_power_time_quantum", config_float},
    {"Power_of_angle_correction", config_integer},
    {"Min_angle_error", config_integer},
    {"Road_width_meters", config_float},
    {"High_angle_error", config_integer},
    {"High_angle_correction_time", config_float},
    {"High_angle_correction_power", config_integer},
    {"Angle_PID_P", config_integer},
    {"Angle_PID_I", config_integer},
    {"Angle_PID_D", config_integer},
};

// A key respelt here but not in the binding table would still be written as an item, yet would
// find no row and get no value from the record.
const config_line kEkf[] = {
    {"", config_comment},
    {"EKF control", config_comment},
    {"EKF_use_mode", config_integer},
    {"EKF_odometry_weight", config_float},
    {"EKF_oultrasound_weight", config_float},
};

// Continues kEkf in the full group, under the heading given there.
const config_line kEkfMore[] = {
    {"EKF_extra_correction", config_on_off},
    {"EKF_odo_scale_x", config_float},
    {"EKF_odo_scale_y", config_float},
    {"EKF_odo_shift", config_float},
};

// Set off by a blank line alone, without a heading.
const config_line kMotionLimits[] = {
    {"", config_comment},
    {"Move_time_without_radio", config_float},
    {"Move_path_without_tracking", config_float},
};

// The empty comments split the list into unrelated blocks.
const config_line kMiscellaneous[] = {
    {"", config_comment},
    {"Motors_log_realtime", config_on_off},
    {"", config_comment},
    {"ARUCO_enable", config_on_off},
    {"", config_comment},
    {"Charging_av_long", config_integer},
    {"Charging_av_short", config_integer},
    {"Charging_threshold", config_integer},
    {"Timeout_of_stucking", config_integer},
    {"Odo_UART_baudrate_index", config_integer},
    {"Odo_I2C_virtual_RAM", config_on_off},
};

const config_line kLeds[] = {
    {"", config_comment},
    {"LED_1_up_mode", config_integer},
    {"LED_2_up_mode", config_integer},
};

// Belongs to no group, so append does not lay these items out; store_extras copies their values.
// Applying covers them all the same, because they are in the binding table.
const config_line kExtras[] = {
    {"Forward_leds_enabled", config_on_off},         {"Delay_between_commands", config_float},
    {"IMU_filter_winsize", config_integer},          {"IMU_filter_sample_winsize", config_integer},
    {"IMU_filter_low_threshold", config_integer},    {"IMU_filter_hysteresys_coef", config_float},
    {"IMU_filter_max_static_noise", config_integer}, {"IMU_filter_x_enable", config_on_off},
    {"IMU_filter_y_enable", config_on_off},          {"IMU_filter_z_enable", config_on_off},
};

using config_lines = std::span<const config_line>;

// A group's items: a full group is its short form with more items before or after.
std::vector<config_lines> parts_of(config_key_group group) {
  // The spans point into the constant tables above, which last for the whole run, so returning
  // them copies no items.
  switch (group) {
    case config_key_group::speed:
      return {kSpeed};
    case config_key_group::sound:
      return {kSound};
    case config_key_group::sound_full:
      return {kSound, kSoundVoice};
    case config_key_group::lidars_header:
      return {kLidarsHeader};
    case config_key_group::lidars:
      return {kLidars};
    case config_key_group::lidars_full:
      // The order of the parts is the order in the file: common settings first, then the single
      // lidars.
      return {kLidarsCounts, kLidars};
    case config_key_group::power:
      return {kPower};
    case config_key_group::speed_control:
      return {kSpeedControl};
    case config_key_group::rotation_control:
      return {kRotationControl};
    case config_key_group::angle_control:
      return {kAngleControl};
    case config_key_group::ekf:
      return {kEkf};
    case config_key_group::ekf_full:
      return {kEkf, kEkfMore};
    case config_key_group::motion_limits:
      return {kMotionLimits};
    case config_key_group::miscellaneous:
      return {kMiscellaneous};
    case config_key_group::leds:
      return {kLeds};
  }
  // A value that matches no case yields no parts, so append and store then do nothing.
  return {};
}

// Compares the text, not the pointers, and takes the first match. An unbound key gives nullptr,
// which store_lines skips.
const config_binding* binding_of(std::string_view key) {
  for (const config_binding& b : kBindings)
    if (key == b.key) return &b;
  return nullptr;
}

// The cast gives nullptr for a device that is not a robot; store_lines and apply_to_robot use that
// as their test.
trobot_vodudoduz_parameters_robot* robot_record(trobot_vodudoduz_parameters& device) {
  return dynamic_cast<trobot_vodudoduz_parameters_robot*>(&device);
}

// The row's value as the key's item holds it; nothing for a row of another kind.
std::optional<robot_config_value> row_value(const config_binding& b, tvodudoduz_parameter& row) {
  // Comes before the tests on the value, since a row with a check box holds a number too and the
  // key wants the tick. A row with no check box of either kind gives nothing.
  if (b.box) {
    if (auto* boxed = dynamic_cast<tvodudoduz_parameter_int_with_checkbox*>(&row)) return boxed->checked();
    if (auto* group = dynamic_cast<tvodudoduz_parameters_group_with_checkbox*>(&row)) return group->checked();
    return std::nullopt;
  }
  if (auto* choice = dynamic_cast<tvodudoduz_parameter_enum*>(&row)) {
    // Entry 0 is off and any other entry is on; with another key type the entry's index itself is
    // stored.
    if (b.type == config_on_off) return choice->value() != 0;
    return choice->value();
  }
  if (auto* real = dynamic_cast<tvodudoduz_parameter_float_abstract*>(&row)) return real->value();
  if (auto* whole = dynamic_cast<tvodudoduz_parameter_int_abstract*>(&row)) return whole->value();
  return std::nullopt;
}

// Brings the three kinds of file value to one, so that the range checks need no cases: true
// becomes 1 and the integer 7 becomes 7.0. A double holds each 32-bit integer exactly.
double number_of(const robot_config_value& v) {
  if (const auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (const auto* i = std::get_if<int32_t>(&v)) return *i;
  return std::get<double>(v);
}

// Sets the row from the file's value; the reason when the row cannot hold it.
std::string apply_value(const config_binding& b, tvodudoduz_parameter& row, const robot_config_value& v) {
  // The row is changed only after its checks pass, so a refused value leaves the row as it was. An
  // empty string means no refusal.
  const double x = number_of(v);
  // Touches the tick alone and leaves the row's number to the key without box. Any number but 0
  // ticks it, so there is nothing to refuse by range.
  if (b.box) {
    if (auto* boxed = dynamic_cast<tvodudoduz_parameter_int_with_checkbox*>(&row)) {
      boxed->set_checked(x != 0);
    } else if (auto* group = dynamic_cast<tvodudoduz_parameters_group_with_checkbox*>(&row)) {
      group->set_checked(x != 0);
    }
    return {};
  }
  if (auto* choice = dynamic_cast<tvodudoduz_parameter_enum*>(&row)) {
    // An on/off key needs no entry check: it asks just whether the value differs from 0.
    if (b.type == config_on_off) {
      rowf::put_on(choice, x != 0);
      return {};
    }
    // The index has to be whole and name an existing entry: with 4 entries 3 passes, while 4, -1
    // and 1.5 are refused. Not-a-number is refused as well, since it differs from its own floor.
    // The cast below therefore stays in range.
    if (x != std::floor(x) || x < 0 || x >= choice->entry_count())
      return "no entry " + std::to_string(x) + " of " + std::to_string(choice->entry_count());
    rowf::put(choice, int32_t(x));
    return {};
  }
  if (auto* real = dynamic_cast<tvodudoduz_parameter_float_abstract*>(&row)) {
    // The file keeps two decimals in single precision: a bound written there still fits.
    const double slack = 1e-6 * std::max(1.0, std::fabs(x));
    // The slack grows with the value: 0.000001 up to 1, and 0.0005 at 500. A bound of 0.1 read
    // back from single precision is about 0.1000000015, which would otherwise be refused. The
    // finite test is needed on its own: not-a-number fails both comparisons, and an infinity would
    // make the slack infinite too.
    if (!std::isfinite(x) || x < real->min - slack || x > real->max + slack)
      return "outside " + std::to_string(real->min) + " .. " + std::to_string(real->max);
    rowf::put(real, x);
    return {};
  }
  if (auto* whole = dynamic_cast<tvodudoduz_parameter_int_abstract*>(&row)) {
    // Whole numbers come through the file exactly, so the bounds are strict and need no slack. A
    // fraction such as 30.5 is refused rather than rounded.
    if (x != std::floor(x) || x < whole->min || x > whole->max)
      return "outside " + std::to_string(whole->min) + " .. " + std::to_string(whole->max);
    rowf::put(whole, int64_t(x));
    return {};
  }
  // Reached when the row is of none of the kinds above; row_value likewise finds nothing to store
  // for such a row.
  return "the row takes no such value";
}

// Copies the bound rows' values into the file's items of these lines.
void store_lines(trobot_config_file& file, config_lines lines, trobot_vodudoduz_parameters& device,
                 bool with_stop_distance) {
  // For a device that is not a robot the file's items stay as they are.
  if (!robot_record(device)) return;
  for (const config_line& line : lines) {
    if (line.type == config_comment) continue;
    // Compared as text, since comparing two char pointers would test addresses instead of names.
    if (!with_stop_distance && std::string_view(line.name) == "Stop_distance") continue;
    const config_binding* b = binding_of(line.name);
    // The lookup has two ways to fail, an unbound key and a row this device lacks; either leaves
    // the item as it was and goes on with the next line.
    tvodudoduz_parameter* row = b ? b->row(device) : nullptr;
    if (!row) continue;
    // Writes the value as the row has it, with no range check: the checks belong to the way back,
    // in apply_value.
    if (const std::optional<robot_config_value> v = row_value(*b, *row)) file.set_value(b->key, *v);
  }
}

}  // namespace

// Lays out names and types without reading a device; the values come from store or store_extras.
void trobot_config_file_gen::append(config_key_group group) {
  for (config_lines part : parts_of(group))
    for (const config_line& line : part) add_item(line.name, line.type);
}

// The flag matters for the speed control group alone, the one that lists Stop_distance. When it is
// false, that item keeps what the file already holds.
void trobot_config_file_gen::store(config_key_group group, trobot_vodudoduz_parameters& device,
                                   bool with_stop_distance) {
  for (config_lines part : parts_of(group)) store_lines(*this, part, device, with_stop_distance);
}

// The true passed here has no effect, as the list contains no Stop_distance.
void trobot_config_file_gen::store_extras(trobot_vodudoduz_parameters& device) {
  store_lines(*this, kExtras, device, true);
}

// Works key by key and not as a whole: a refused value is noted and the next key is tried, and
// values already set stay set. The result names each refused key with its reason, in the order of
// the binding table, with the tick count last.
std::vector<robot_config_rejection> trobot_config_file_gen::apply_to_robot(
    trobot_vodudoduz_parameters& device) {
  std::vector<robot_config_rejection> refused;
  trobot_vodudoduz_parameters_robot* robot = robot_record(device);
  // For a device that is not a robot, or whose rows are not created yet, the list comes back empty
  // as it does after a full success, so a caller that must tell them apart has to test the device
  // itself.
  if (!robot || !robot_rows_created(device)) return refused;
  for (const config_binding& b : kBindings) {
    bool has_value = false;
    const robot_config_value v = get_value(b.key, has_value);
    tvodudoduz_parameter* row = b.row(device);
    // A key the file lacks leaves its row unchanged, and a key without a row here is passed over;
    // neither counts as a refusal.
    if (!has_value || !row) continue;
    if (std::string reason = apply_value(b, *row, v); !reason.empty()) refused.push_back({b.key, reason});
  }
  // The tick count is a field of the robot record and not a row, so it cannot be in the binding
  // table and is handled apart.
  bool has_ticks = false;
  const robot_config_value ticks = get_value("Odo_ticks_per_meter", has_ticks);
  // Distances are divided by the ticks per metre: a count that is no positive number is
  // refused and the robot keeps its own.
  const double count = has_ticks ? number_of(ticks) : kDefaultOdoTicksPerMeter;
  // The upper limit is the largest 32-bit signed integer, so the cast cannot overflow. It cuts a
  // fraction off: 1000.7 becomes 1000, while 0.5 is refused, as it would become 0. Not-a-number
  // fails the comparison and is refused too.
  if (count >= 1 && count <= 2147483647.0) {
    robot->odo_ticks_per_meter = int32_t(count);
  } else {
    refused.push_back({"Odo_ticks_per_meter", "not a positive count"});
  }
  return refused;
}

}  // namespace vz
