// A device's parameter tree: every row the record keeps, one member each, and the
// builder that creates them from the group tables, places the devices list's shared rows
// and leaves every row showing "No data" until the device answers. The tree is the same
// for every device type; the applicability rules decide later what a device shows.
#pragma once

#include <array>
#include <memory>

#include "devices/params/radio_register_rows.h"
#include "devices/params/row_table.h"

namespace vz {

struct tlist_rows;

struct tdevice_rows {
  // ---- Top level, in display order ----
  tvodudoduz_parameters_cpu_id* cpu_id = nullptr;
  tvodudoduz_parameter_text* firmware_version = nullptr;
  tvodudoduz_parameter_text* high_level_software_version = nullptr;
  tvodudoduz_parameter_enum* architecture = nullptr;
  tvodudoduz_parameter_enabling* imu_sensor_fusion = nullptr;
  tvodudoduz_parameter_enabling* advanced_nia_mode = nullptr;
  tvodudoduz_parameter_int* max_deviation_for_case = nullptr;
  tvodudoduz_parameter_int* max_conditional_deviation = nullptr;
  tvodudoduz_parameter_int* max_triangle_deviation = nullptr;
  tvodudoduz_parameter_enum* location_update_mode = nullptr;
  tvodudoduz_parameter_enum* location_update_rate = nullptr;
  tvodudoduz_parameter_enabling* auto_update_rate = nullptr;
  tvodudoduz_parameter_float* location_update_rate_hz = nullptr;
  tvodudoduz_parameter_float* rovik_update_rate = nullptr;
  tvodudoduz_parameter_float* system_update_rate = nullptr;
  tvodudoduz_parameter_enabling* update_rate_boost = nullptr;
  tvodudoduz_parameter_float* sensor_fusion_rate = nullptr;
  tvodudoduz_parameter_int* tracking_quality_threshold = nullptr;
  tvodudoduz_parameter_enum* track_show_mode = nullptr;
  tvodudoduz_parameter_enabling* power_save_functions = nullptr;
  tvodudoduz_parameter_enabling* rovik_mode = nullptr;
  tvodudoduz_parameter_enabling* imu_sensor_fusion_master = nullptr;  // switches the "Sensor fusion" group
  tvodudoduz_parameter_float* supply_voltage = nullptr;
  tvodudoduz_parameter_float* power_voltage_3v3 = nullptr;
  tvodudoduz_parameter_float* supply_current = nullptr;
  tvodudoduz_parameter_float* battery_capacity = nullptr;
  tvodudoduz_parameter_text* coordinates = nullptr;
  tvodudoduz_parameter_float* robot_speed = nullptr;
  tvodudoduz_parameter_float* acceleration_time = nullptr;
  tvodudoduz_parameters_group* main_computer = nullptr;
  tvodudoduz_parameters_group* odometry = nullptr;
  tvodudoduz_parameters_group* master_beacon = nullptr;
  tvodudoduz_parameters_group* slave_beacon = nullptr;
  tvodudoduz_parameters_group_with_checkbox* lidars = nullptr;
  tvodudoduz_parameters_group* motors = nullptr;
  tvodudoduz_parameters_group* robot_imu = nullptr;
  tvodudoduz_parameters_group* ekf = nullptr;
  tvodudoduz_parameters_group_with_checkbox* sound = nullptr;
  tvodudoduz_parameters_group* leds = nullptr;
  tvodudoduz_parameters_group* buttons = nullptr;
  tvodudoduz_parameter_text* time_from_reset = nullptr;
  tvodudoduz_parameter_int* rssi = nullptr;
  tvodudoduz_parameter_int* rssi_to = nullptr;
  tvodudoduz_parameter_int* rssi_to_rhu = nullptr;
  std::array<tvodudoduz_parameter_int*, 4> rssi_from_beacon{};  // beacon slots 0..3
  tvodudoduz_parameter_enum* system_profile = nullptr;
  tvodudoduz_parameter_int* device_address = nullptr;
  tvodudoduz_parameter_enabling* long_time_sleep = nullptr;
  tvodudoduz_parameter_int* window_of_averaging = nullptr;
  tvodudoduz_parameter_int* distance_filter = nullptr;
  tvodudoduz_parameter_int* max_roviks_readout = nullptr;
  tvodudoduz_parameter_enabling* high_resolution_mode = nullptr;
  tvodudoduz_parameter_enabling* detect_new_beacons = nullptr;
  tvodudoduz_parameter_enabling* beacons_auto_join = nullptr;
  tvodudoduz_parameter_float* beacon_submap_height = nullptr;
  tvodudoduz_parameter_float* height = nullptr;
  tvodudoduz_parameter_int* air_temperature = nullptr;
  tvodudoduz_parameter_int* measured_temperature = nullptr;
  tvodudoduz_parameter_enabling* submaps_islands = nullptr;
  tvodudoduz_parameter_enabling* all_roviks_every_cycle = nullptr;
  tvodudoduz_parameter_int* address_of_rovik_on_robot = nullptr;
  tvodudoduz_parameter_int* imu_sensor = nullptr;
  tvodudoduz_parameter_int* ultrasonic_frequency = nullptr;
  tvodudoduz_parameters_group* advanced_settings = nullptr;
  tvodudoduz_parameters_group* realtime_player = nullptr;
  tvodudoduz_parameters_group_with_checkbox* spot_filtering = nullptr;
  tvodudoduz_parameters_group* map_settings = nullptr;
  tvodudoduz_parameters_group* automatic_map_build = nullptr;
  tvodudoduz_parameters_group* imu = nullptr;
  tvodudoduz_parameters_group* sensor_fusion = nullptr;
  tvodudoduz_parameters_group* rhu_post_processing = nullptr;
  tvodudoduz_parameters_group* radio = nullptr;
  tvodudoduz_parameters_group* radio_stream = nullptr;
  tvodudoduz_parameters_group* ultrasound = nullptr;
  tvodudoduz_parameters_group* ultrasound2 = nullptr;
  tvodudoduz_parameters_group* turn_off_functions = nullptr;
  tvodudoduz_parameters_group* interfaces = nullptr;
  tvodudoduz_parameters_group* georeferencing = nullptr;
  tvodudoduz_parameters_group* sleep = nullptr;
  tvodudoduz_parameters_group* misc_settings = nullptr;
  tvodudoduz_parameters_group* rovik_location_shift = nullptr;
  tvodudoduz_parameters_group* roviks_pairing = nullptr;
  tvodudoduz_parameters_group* alarm_settings = nullptr;
  tvodudoduz_parameters_group* wifi_udp = nullptr;
  tvodudoduz_parameters_group* debugging = nullptr;

  // ---- Created but never shown (the request code reaches them here) ----
  tvodudoduz_parameter_enabling* extrapolation = nullptr;
  tvodudoduz_parameter_int* left_motor_power = nullptr;
  tvodudoduz_parameter_int* right_motor_power = nullptr;
  tvodudoduz_parameter_int* max_direction_error = nullptr;
  tvodudoduz_parameter_float* compass_x = nullptr;
  tvodudoduz_parameter_float* compass_y = nullptr;
  tvodudoduz_parameter_float* compass_z = nullptr;
  tvodudoduz_parameter_float* rotation = nullptr;
  tvodudoduz_parameter_enabling* obstacles_probe = nullptr;
  tvodudoduz_parameter_int* threshold_to_noise = nullptr;
  tvodudoduz_parameter_enabling* fill_lost_stream_frames = nullptr;
  tvodudoduz_parameter_enabling* improved_sleep_mode = nullptr;
  tvodudoduz_parameter_int* improved_sleep_period = nullptr;
  tvodudoduz_parameters_group* rotation_control_settings = nullptr;
  tvodudoduz_parameters_group* speed_control_settings = nullptr;
  tvodudoduz_parameter_int* pid_speed_p = nullptr;
  tvodudoduz_parameter_int* pid_speed_i = nullptr;
  tvodudoduz_parameter_int* pid_speed_d = nullptr;
  tvodudoduz_parameters_group* angle_control_settings = nullptr;
  tvodudoduz_parameter_int* pid_angle_p = nullptr;
  tvodudoduz_parameter_int* pid_angle_i = nullptr;
  tvodudoduz_parameter_int* pid_angle_d = nullptr;

  // ---- Rows of groups whose tables are still to come; kept unplaced until then ----
  tvodudoduz_parameter_enum* external_device_control = nullptr;
  tvodudoduz_parameter_enum* pairing_mode = nullptr;
  tvodudoduz_parameter_int* address_of_paired_rovik = nullptr;
  tvodudoduz_parameter_enum* location_against_center = nullptr;
  tvodudoduz_parameter_enum* imu_type = nullptr;
  tvodudoduz_parameter_enum* virtual_pen_mode_selection = nullptr;

  // The devices list's rows that the tree places (none without a list).
  tlist_rows* list_rows = nullptr;
  // The rows of the main (0) and stream (1) radio blocks, owned by the blocks; the top
  // level places their carrier and channel rows.
  std::array<tradio_set_rows*, 2> radio_rows{};
};

// The tree of one device record: rows created with the list and the device given, the
// root kept by the device, the rows that are never shown kept by `holder`. Afterwards the
// top-level "Device address" holds the address, the root is open and every row shows
// "No data" (rows that always show their value excepted).
void build_device_tree(trobot_vodudoduz_parameters_basedev& device, tsymb_vodudoduz_devices_list* list,
                       tlist_rows* list_rows, tdevice_rows& rows,
                       std::unique_ptr<tvodudoduz_parameters_group>& holder);

// One line per row, in tree order, for golden comparisons and traces: indentation by
// depth, kind, caption, value text, then range and flags where they apply.
std::string dump_tree(tvodudoduz_parameters_group& root);

}  // namespace vz
