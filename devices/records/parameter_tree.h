// A device's parameter tree: every row the record keeps, one member each, and the
// builder that creates them from the group tables, places the devices list's shared rows
// and leaves every row showing "No data" until the device answers. The tree is the same
// for every device type; the applicability rules decide later what a device shows.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "devices/params/identity_rows.h"
#include "devices/params/radio_register_rows.h"
#include "devices/params/row_table.h"
#include "devices/params/specialised_rows.h"
#include "devices/params/submap_rows.h"
#include "devices/records/rssi_rows.h"

namespace vz {

// Gives one device record direct, by-name access to its parameter rows, while other objects own
// them. build_device_tree creates the rows and stores their addresses in tdevice_rows; the caller
// passes in a stored_calibration if the address has one. Code can then reach a row through its
// member instead of searching the tree by caption. dump_tree works from a group instead and needs
// no tdevice_rows. The pointers stay valid only while the owners live: the device for the root,
// `holder` for the hidden rows, the radio blocks for theirs. Build first, then dereference,
// because the members start out null.
struct tlist_rows;

// The members are raw, non-owning pointers: copying the struct copies addresses, not rows, and
// destroying it frees nothing. Each one starts null, and {} does the same for the arrays. The
// declared type is the row's own class, so callers need no cast, and a row that changes class
// needs its member type changed too. A nested group is declared in its parent's section, and its
// rows, where they have members, follow in a section of their own.
struct tdevice_rows {
  // ---- Top level, in display order ----
  tvodudoduz_parameters_cpu_id* cpu_id = nullptr;
  tvodudoduz_parameters_version* firmware_version = nullptr;
  // Has a class of its own, not the one firmware_version uses, so a helper meant to fill both
  // version rows has to deal with two types.
  tvodudoduz_parameters_version_rpi* high_level_software_version = nullptr;
  tvodudoduz_parameters_architecture* architecture = nullptr;
  // Easy to confuse with two others: imu_sensor_fusion_master, which is also an enabling row, and
  // sensor_fusion, which is the group. Using the master in place of this one compiles without
  // complaint, so check which switch a request really means.
  tvodudoduz_parameter_enabling* imu_sensor_fusion = nullptr;
  tvodudoduz_parameter_enabling* advanced_nia_mode = nullptr;
  // Three deviation rows of the same type stand side by side here. The compiler can't catch a swap
  // between them, so match the member name, not the position, when wiring a register to a row.
  tvodudoduz_parameter_int* max_deviation_for_case = nullptr;
  tvodudoduz_parameter_int* max_conditional_deviation = nullptr;
  tvodudoduz_parameter_int* max_triangle_deviation = nullptr;
  tvodudoduz_parameter_enum* location_update_mode = nullptr;
  // The update rate appears twice: here as a choice from a list, and in location_update_rate_hz as
  // a float. The value of an enum row identifies a choice, so it can't be compared directly with
  // the number in the Hz row.
  tvodudoduz_parameter_enum* location_update_rate = nullptr;
  tvodudoduz_parameter_enabling* auto_update_rate = nullptr;
  tvodudoduz_parameter_float* location_update_rate_hz = nullptr;
  tvodudoduz_parameter_float* rovik_update_rate = nullptr;
  tvodudoduz_parameter_float* system_update_rate = nullptr;
  tvodudoduz_parameter_enabling* update_rate_boost = nullptr;
  tvodudoduz_parameter_float* sensor_fusion_rate = nullptr;
  tvodudoduz_parameter_int* tracking_quality_threshold = nullptr;
  tvodudoduz_parameter_enum* track_show_mode = nullptr;
  tvodudoduz_parameter_power_save* power_save_functions = nullptr;
  tvodudoduz_parameter_rovik* rovik_mode = nullptr;
  tvodudoduz_parameter_enabling* imu_sensor_fusion_master = nullptr;  // switches the "Sensor fusion" group
  tvodudoduz_parameter_float* supply_voltage = nullptr;
  tvodudoduz_parameter_float* power_voltage_3v3 = nullptr;
  tvodudoduz_parameter_float* supply_current = nullptr;
  tvodudoduz_parameter_float* battery_capacity = nullptr;
  // One row of a special class stands for the whole position. There are no per-axis members to
  // write instead, unlike shift_x, shift_y and shift_z in "Rovik location shift".
  tvodudoduz_parameter_coordinates_m2* coordinates = nullptr;
  tvodudoduz_parameter_float* robot_speed = nullptr;
  tvodudoduz_parameter_float* acceleration_time = nullptr;
  // For this group, as for master_beacon, slave_beacon, lidars, robot_imu and buttons, the struct
  // holds the group pointer but no members for rows inside it. Code that needs such a row by name
  // needs a new member here, set when the tree is built.
  tvodudoduz_parameters_group* main_computer = nullptr;
  tvodudoduz_parameters_group* odometry = nullptr;
  tvodudoduz_parameters_group* master_beacon = nullptr;
  tvodudoduz_parameters_group* slave_beacon = nullptr;
  // lidars, sound and spot_filtering share this class. None of them has a separate enabling member
  // for the group as a whole, unlike automatic_map_build, which is paired with
  // automatic_map_build_enabled.
  tvodudoduz_parameters_group_with_checkbox* lidars = nullptr;
  tvodudoduz_parameters_group* motors = nullptr;
  tvodudoduz_parameters_group* robot_imu = nullptr;
  // The robot's group. The caption "EKF" is used again for position_filter inside "Advanced
  // settings", so a lookup by caption is ambiguous where the member name is not.
  tvodudoduz_parameters_group* ekf = nullptr;
  tvodudoduz_parameters_group_with_checkbox* sound = nullptr;
  tvodudoduz_parameters_group* leds = nullptr;
  tvodudoduz_parameters_group* buttons = nullptr;
  tvodudoduz_parameter_time* time_from_reset = nullptr;
  tvodudoduz_parameter_rssi* rssi = nullptr;
  tvodudoduz_parameter_rssi_to* rssi_to = nullptr;
  tvodudoduz_parameter_rssi_to_rhu* rssi_to_rhu = nullptr;
  // The last valid index is 3, and operator[] of std::array does not check it. A slot number that
  // comes from a device reply has to be compared with size() before it is used here.
  std::array<tvodudoduz_parameter_rssi_from_beacon*, 4> rssi_from_beacon{};  // beacon slots 0..3
  tvodudoduz_parameter_system_profile* system_profile = nullptr;
  // Holds the address as soon as the tree is built, so a value in this row does not show that the
  // device has answered. main_device_address and stream_device_address are separate rows in the
  // radio groups.
  tvodudoduz_parameter_int* device_address = nullptr;
  tvodudoduz_parameter_enabling* long_time_sleep = nullptr;
  tvodudoduz_parameter_int* window_of_averaging = nullptr;
  tvodudoduz_parameter_int* distance_filter = nullptr;
  tvodudoduz_parameter_int* max_roviks_readout = nullptr;
  tvodudoduz_parameter_enabling* high_resolution_mode = nullptr;
  tvodudoduz_parameter_enabling* detect_new_beacons = nullptr;
  tvodudoduz_parameter_enabling* beacons_auto_join = nullptr;
  tvodudoduz_parameter_beacon_submap_height* beacon_submap_height = nullptr;
  tvodudoduz_parameter_float* height = nullptr;
  tvodudoduz_parameter_int* air_temperature = nullptr;
  tvodudoduz_parameter_int* measured_temperature = nullptr;
  tvodudoduz_parameter_enabling* submaps_islands = nullptr;
  tvodudoduz_parameter_enabling* all_roviks_every_cycle = nullptr;
  tvodudoduz_parameter_int* address_of_rovik_on_robot = nullptr;
  tvodudoduz_parameter_int* imu_sensor = nullptr;
  // Same class as ultrasound_frequency in the device's "Ultrasound" group, and nearly the same
  // name. They are two distinct rows, and passing one where the other is meant compiles.
  tvodudoduz_parameter_usound_frequency* ultrasonic_frequency = nullptr;
  tvodudoduz_parameters_group* advanced_settings = nullptr;
  tvodudoduz_parameters_group* realtime_player = nullptr;
  tvodudoduz_parameters_group_with_checkbox* spot_filtering = nullptr;
  // This group and rhu_post_processing have no row section below either, so through this struct
  // only the groups themselves can be reached.
  tvodudoduz_parameters_group* map_settings = nullptr;
  tvodudoduz_parameters_group* automatic_map_build = nullptr;
  tvodudoduz_parameters_group* imu = nullptr;
  tvodudoduz_parameters_group* sensor_fusion = nullptr;
  tvodudoduz_parameters_group* rhu_post_processing = nullptr;
  tvodudoduz_parameters_group* radio = nullptr;
  tvodudoduz_parameters_group* radio_stream = nullptr;
  tvodudoduz_parameters_group* ultrasound = nullptr;
  // Two sections below carry the caption "Ultrasound", one for the device and one for the system.
  // Keep the two pointers apart by member, since the caption does not tell them apart.
  tvodudoduz_parameters_group* ultrasound2 = nullptr;
  tvodudoduz_parameters_group* turn_off_functions = nullptr;
  tvodudoduz_parameters_group* interfaces = nullptr;
  tvodudoduz_parameters_group* georeferencing = nullptr;
  // Its section below has a single row. Other rows about sleep sit elsewhere: long_time_sleep at
  // the top level, analog_power_in_sleep under "Ultrasound", and sleep_by_timeout and
  // sleep_with_external_power under "Misc. settings".
  tvodudoduz_parameters_group* sleep = nullptr;
  tvodudoduz_parameters_group* misc_settings = nullptr;
  tvodudoduz_parameters_group* rovik_location_shift = nullptr;
  tvodudoduz_parameters_group* roviks_pairing = nullptr;
  tvodudoduz_parameters_group* alarm_settings = nullptr;
  tvodudoduz_parameters_group_wifi_udp* wifi_udp = nullptr;
  tvodudoduz_parameters_group* debugging = nullptr;

  // ---- Created but never shown (the request code reaches them here) ----
  tvodudoduz_parameter_enabling* extrapolation = nullptr;
  // The rows of this section, extrapolation included, belong to `holder` and not to the root.
  // Resetting that unique_ptr leaves these pointers dangling even while the device still exists. A
  // dump that starts at the device's root does not reach them; dump_tree would have to be given
  // *holder.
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
  // The speed and angle loops each have their own p, i and d rows, six in all and all of the
  // integer class. A fractional gain therefore has to be scaled to a whole number before it can go
  // into one of them.
  tvodudoduz_parameter_int* pid_speed_p = nullptr;
  tvodudoduz_parameter_int* pid_speed_i = nullptr;
  tvodudoduz_parameter_int* pid_speed_d = nullptr;
  tvodudoduz_parameters_group* angle_control_settings = nullptr;
  tvodudoduz_parameter_int* pid_angle_p = nullptr;
  tvodudoduz_parameter_int* pid_angle_i = nullptr;
  tvodudoduz_parameter_int* pid_angle_d = nullptr;

  // ---- Rows of the groups, group by group in display order ----
  // "Odometry"
  tvodudoduz_parameter_int* odometry_update_rate = nullptr;
  tvodudoduz_parameter_float* time_of_move_without_radio = nullptr;
  tvodudoduz_parameter_float* time_of_move_without_tracking = nullptr;
  // Three separate stop conditions, one integer row for each cause. The two time limits above are
  // float rows, so the section can't be handled with one row type.
  tvodudoduz_parameter_int* stop_by_rotation = nullptr;
  tvodudoduz_parameter_int* stop_by_odometry = nullptr;
  tvodudoduz_parameter_int* stop_by_acceleration = nullptr;
  // "Motors"
  tvodudoduz_parameter_enum* motors_type = nullptr;
  tvodudoduz_parameter_float* delay_between_commands = nullptr;
  // "EKF" (robot)
  tvodudoduz_parameter_enum* ekf_use_mode = nullptr;
  // The odometry and ultrasound weights are independent rows. Nothing in the struct makes them add
  // up to 1, so code that relies on a fixed sum has to normalise the two values itself.
  tvodudoduz_parameter_float* ekf_odometry_weight = nullptr;
  tvodudoduz_parameter_float* ekf_ultrasound_weight = nullptr;
  // "Sound"
  tvodudoduz_parameter_enabling* sound_of_motors_power = nullptr;
  tvodudoduz_parameter_enabling* sound_of_regular_beeps = nullptr;
  tvodudoduz_parameter_enabling* sound_of_alarms = nullptr;
  // "LED's"
  tvodudoduz_parameter_enabling* forward_leds = nullptr;
  // "Advanced settings"
  tvodudoduz_parameter_enabling* auto_upload_map_to_roviks = nullptr;
  // A single row of the checkbox class, as is wifi_reconnect_timeout. Other timeouts are split
  // over two members, for example restart_if_modem_is_disconnected with
  // timeout_of_restart_without_modem, where the switch and the number have to be handled one by
  // one.
  tvodudoduz_parameter_int_with_checkbox* reset_timeout_without_program = nullptr;
  tvodudoduz_parameter_int* roviks_timing_correction = nullptr;
  tvodudoduz_parameter_enabling* fast_submaps_search = nullptr;
  // parameter_a is a float row, while parameter_b and parameter_c are integer rows. Despite the
  // common name pattern, the three can't share one typed array or loop.
  tvodudoduz_parameter_float* parameter_a = nullptr;
  tvodudoduz_parameter_int* parameter_b = nullptr;
  tvodudoduz_parameter_int* parameter_c = nullptr;
  tvodudoduz_parameter_enum* approach_control = nullptr;
  // The on/off row that goes with approach_control, which is an enum row. Reading the enum alone
  // does not tell whether this switch is on.
  tvodudoduz_parameter_enabling* approach_control_enabled = nullptr;
  tvodudoduz_parameter_enabling* quality_dependent_track_dots_size = nullptr;
  tvodudoduz_parameter_int* maximum_track_dot_radius = nullptr;
  tvodudoduz_parameter_float* track_dot_size_change_coef = nullptr;
  tvodudoduz_parameter_float* track_dot_color_change_coef = nullptr;
  tvodudoduz_parameter_enabling* virtual_pen_drawing = nullptr;
  tvodudoduz_parameter_enum* virtual_pen_mode_selection = nullptr;
  tvodudoduz_parameter_int* virtual_pen_draw_diameter = nullptr;
  tvodudoduz_parameter_int* virtual_pen_erase_diameter = nullptr;
  // Separate from us_handover_mode in the "Handover" group, though both are enum rows. In the same
  // way, no_position_cycles_before_hard_handover below is not the same row as
  // updates_for_hard_handover.
  tvodudoduz_parameter_enum* advanced_handover_mode = nullptr;
  tvodudoduz_parameter_enabling* resiliency_mode = nullptr;
  tvodudoduz_parameter_int* resiliency_timeout_after_disconnect = nullptr;
  tvodudoduz_parameter_enum* ultrasonic_frequencies_measure_mode = nullptr;
  // One of three extrapolation switches of the same type. `extrapolation` is among the rows that
  // are never shown, and extrapolate_us_position belongs to "Ultrasonic fusion".
  tvodudoduz_parameter_enabling* high_rate_extrapolation = nullptr;
  // This row and the next count samples, not time, so the span they cover depends on the update
  // rate. Eight samples last 1 s at 8 Hz but only 0.5 s at 16 Hz.
  tvodudoduz_parameter_int* extrapolation_backward_us_samples = nullptr;
  tvodudoduz_parameter_int* extrapolation_timeout_samples = nullptr;
  tvodudoduz_parameter_float* extrapolation_error_correction = nullptr;
  tvodudoduz_parameter_enabling* advanced_map_build = nullptr;
  tvodudoduz_parameter_int* map_build_candidate_live_time = nullptr;
  tvodudoduz_parameter_float* map_build_location_hysteresis = nullptr;
  tvodudoduz_parameter_int* map_build_location_time_hysteresys = nullptr;
  // The switch is a row of "Advanced settings", whereas the automatic_map_build group is a member
  // of the top level. Hiding or moving one does not by itself affect where the other is placed.
  tvodudoduz_parameter_enabling* automatic_map_build_enabled = nullptr;
  tvodudoduz_parameter_enabling* use_service_zones_bottom_limit = nullptr;
  tvodudoduz_parameter_int* no_position_cycles_before_hard_handover = nullptr;
  tvodudoduz_parameter_float* hard_handover_speed_margin = nullptr;
  // Alarm and beacon removal have separate timeouts. The struct does not order them, so code that
  // expects the alarm to come before the removal has to compare the two values.
  tvodudoduz_parameter_int* no_data_alarm_timeout = nullptr;
  tvodudoduz_parameter_int* no_data_beacon_remove_timeout = nullptr;
  tvodudoduz_parameter_int* cc1200_distance_offset = nullptr;
  tvodudoduz_parameter_int* duplicated_address_timeout = nullptr;
  // This and advanced_max_speed are not the IMU limits: those are imu_max_acceleration and
  // imu_max_speed. ultrasound_max_speed is yet another float row, in the "Ultrasound" group.
  tvodudoduz_parameter_float* advanced_max_acceleration = nullptr;
  tvodudoduz_parameter_float* advanced_max_speed = nullptr;
  // The group is nested here, but its rows start only at ekf_feature, after the sections of the
  // map build groups. A new filter row belongs in that later section.
  tvodudoduz_parameters_group* position_filter = nullptr;
  // "Real-time player"
  tvodudoduz_parameter_enabling* real_time_player_streaming = nullptr;
  tvodudoduz_parameter_enabling* real_time_player_for_gaps = nullptr;
  tvodudoduz_parameter_enabling* real_time_player_for_speed = nullptr;
  // As with the extrapolation rows, the backward and forward lengths are sample counts. A higher
  // update rate makes the same numbers cover a shorter time.
  tvodudoduz_parameter_int* real_time_player_backward_us_samples = nullptr;
  tvodudoduz_parameter_int* real_time_player_forward_us_samples = nullptr;
  // "Spot filtering"
  tvodudoduz_parameter_int* samples_number = nullptr;
  tvodudoduz_parameter_float* max_distance_between_updates = nullptr;
  tvodudoduz_parameter_enabling* filtering_during_tracking = nullptr;
  // "Automatic map build"
  tvodudoduz_parameters_group* map_verification = nullptr;
  // The struct keeps pointers to map_verification, visualization and cluster_build_settings
  // themselves. Their three headings below have no members, so no row inside these groups can be
  // reached by name from here.
  tvodudoduz_parameters_group* visualization = nullptr;
  tvodudoduz_parameters_group* cluster_build_settings = nullptr;
  // "Map verification"
  // "Visualization"
  // "Cluster build settings"
  // "EKF" (the position filter, in "Advanced settings")
  tvodudoduz_parameter_enabling* ekf_feature = nullptr;
  tvodudoduz_parameter_float* acceleration_coefficient = nullptr;
  tvodudoduz_parameter_float* ultrasound_sigma = nullptr;
  tvodudoduz_parameter_float* vertical_accel_scale = nullptr;
  tvodudoduz_parameter_float* gate_accept_sigma_2 = nullptr;
  tvodudoduz_parameter_float* gate_soft_sigma_2 = nullptr;
  tvodudoduz_parameter_float* measurement_gap_factor = nullptr;
  tvodudoduz_parameter_float* trust_floor = nullptr;
  tvodudoduz_parameter_int* quality_maximum = nullptr;
  tvodudoduz_parameter_float* initial_velocity_sigma = nullptr;
  // Prediction is bounded in two different units: a whole number of cycles here and a float sigma
  // in predict_sigma_max. Raising one limit leaves the other as it was.
  tvodudoduz_parameter_int* predict_max_cycles = nullptr;
  tvodudoduz_parameter_float* predict_sigma_max = nullptr;
  tvodudoduz_parameter_int* reacquisition_cycles = nullptr;
  tvodudoduz_parameter_float* reacquisition_jump = nullptr;
  tvodudoduz_parameter_float* reacquisition_speed = nullptr;
  tvodudoduz_parameter_enabling* suppress_output_while_lost = nullptr;
  tvodudoduz_parameter_enabling* service_zone_gate = nullptr;
  tvodudoduz_parameter_int* zone_gate_lost_cycles = nullptr;
  tvodudoduz_parameter_float* divergence_distance = nullptr;
  // The static case has a distance of its own, so a change to divergence_distance does not carry
  // over to it. divergence_cycles, in contrast, has no static counterpart.
  tvodudoduz_parameter_float* divergence_distance_static = nullptr;
  tvodudoduz_parameter_float* divergence_ref_speed = nullptr;
  tvodudoduz_parameter_int* divergence_cycles = nullptr;
  tvodudoduz_parameter_float* reinit_guard_sigma = nullptr;
  tvodudoduz_parameter_int* reference_support_min_beacons = nullptr;
  tvodudoduz_parameter_float* reference_support_innovation = nullptr;
  tvodudoduz_parameter_int* reference_support_min_quality = nullptr;
  tvodudoduz_parameter_float* static_speed = nullptr;
  tvodudoduz_parameter_int* static_cycles = nullptr;
  tvodudoduz_parameter_float* static_accel_scale = nullptr;
  tvodudoduz_parameter_float* static_exit_innovation = nullptr;
  tvodudoduz_parameter_float* static_gate_scale = nullptr;
  tvodudoduz_parameter_int* static_all_reject_cycles = nullptr;
  tvodudoduz_parameter_enabling* imu_static_pin = nullptr;
  tvodudoduz_parameter_float* static_pin_noise = nullptr;
  tvodudoduz_parameter_enabling* beacon_quarantine = nullptr;
  // Quarantine and return are tuned by separate rows: the quarantine_ rows here, and the rehab_
  // rows with their own innovation, cycle count and quality. Changing one side does not adjust the
  // other.
  tvodudoduz_parameter_int* quarantine_bad_streak = nullptr;
  tvodudoduz_parameter_int* quarantine_min_hold = nullptr;
  tvodudoduz_parameter_float* rehab_innovation = nullptr;
  tvodudoduz_parameter_int* rehab_cycles = nullptr;
  tvodudoduz_parameter_int* rehab_min_quality = nullptr;
  tvodudoduz_parameter_int* quarantine_min_healthy = nullptr;
  tvodudoduz_parameter_float* mirror_margin = nullptr;
  tvodudoduz_parameter_enabling* mirror_recovery = nullptr;
  tvodudoduz_parameter_int* mirror_vote_min_quality = nullptr;
  tvodudoduz_parameter_int* mirror_pair_timeout = nullptr;
  tvodudoduz_parameter_float* mirror_min_innovation = nullptr;
  tvodudoduz_parameter_float* mirror_innovation_ratio = nullptr;
  tvodudoduz_parameter_enabling* static_consensus_check = nullptr;
  tvodudoduz_parameter_int* consensus_ref_frames = nullptr;
  tvodudoduz_parameter_float* consensus_ref_radius = nullptr;
  tvodudoduz_parameter_float* consensus_fit = nullptr;
  tvodudoduz_parameter_float* consensus_outlier = nullptr;
  // An integer row, while consensus_fit, whose name is very close, is a float row. The two are
  // different quantities, not two views of one setting.
  tvodudoduz_parameter_int* consensus_min_fit = nullptr;
  tvodudoduz_parameter_int* consensus_cycles = nullptr;
  tvodudoduz_parameter_int* consensus_stale_cycles = nullptr;
  tvodudoduz_parameter_float* consensus_move = nullptr;
  // "IMU"
  tvodudoduz_parameter_enum* imu_mode = nullptr;
  tvodudoduz_parameter_enum* imu_type = nullptr;
  // The data rate of the accelerometer and the streaming rate of the IMU are separate enum rows. A
  // choice number taken from one list has no meaning in the other.
  tvodudoduz_parameter_enum* accelerometer_output_data_rate = nullptr;
  tvodudoduz_parameter_enum* imu_streaming_rate = nullptr;
  tvodudoduz_parameter_float* acceleration_x = nullptr;
  tvodudoduz_parameter_float* acceleration_y = nullptr;
  tvodudoduz_parameter_float* acceleration_z = nullptr;
  // Each axis has three rows: the acceleration and the _k value as floats, and the _zero value as
  // an integer. Going through the axes needs three typed passes, not one loop over nine pointers.
  tvodudoduz_parameter_int* ax_zero = nullptr;
  tvodudoduz_parameter_int* ay_zero = nullptr;
  tvodudoduz_parameter_int* az_zero = nullptr;
  tvodudoduz_parameter_float* ax_k = nullptr;
  tvodudoduz_parameter_float* ay_k = nullptr;
  tvodudoduz_parameter_float* az_k = nullptr;
  tvodudoduz_parameter_int* imu_pid_settling_time = nullptr;
  tvodudoduz_parameter_enabling* imu_lock = nullptr;
  tvodudoduz_parameter_int* imu_filter_samples = nullptr;
  tvodudoduz_parameter_float* imu_max_acceleration = nullptr;
  tvodudoduz_parameter_float* imu_max_speed = nullptr;
  tvodudoduz_parameter_enabling* imu_static_filter = nullptr;
  tvodudoduz_parameter_enabling* auto_zero_imu_in_static = nullptr;
  tvodudoduz_parameter_int* imu_static_max_noise = nullptr;
  // "Sensor fusion"
  tvodudoduz_parameter_enum* sensor_fusion_core = nullptr;
  tvodudoduz_parameter_enum* ultrasound_prefilter_before_fusion = nullptr;
  tvodudoduz_parameter_enum* fusion_loop_profile = nullptr;
  tvodudoduz_parameter_float* trust_time_imu_ultrasound = nullptr;
  // The name suggests a switch, but this is an enum row. Its value has to be compared with the
  // choices in its list and not treated as a plain true or false.
  tvodudoduz_parameter_enum* imu_recorder_on = nullptr;
  tvodudoduz_parameter_enum* imu_recorder_mode = nullptr;
  // There is no row section for this group, unlike ultrasonic_fusion, angle_fusion and
  // static_settings, whose rows follow in that order after the rows of "Sensor fusion".
  tvodudoduz_parameters_group* profiles = nullptr;
  tvodudoduz_parameter_enum* initial_heading = nullptr;
  tvodudoduz_parameter_float* calibration_movement_length = nullptr;
  tvodudoduz_parameter_float* predefined_yaw_offset = nullptr;
  tvodudoduz_parameter_float* rovik_mount_offset = nullptr;
  tvodudoduz_parameter_enum* imu_fusion_profile = nullptr;
  // A float row for the fusion settings. "Roviks pairing" has its own pairing_pair_base, also a
  // float row, so a pair base read from the device has to go to the member of the group it was
  // requested for.
  tvodudoduz_parameter_float* fusion_pair_base = nullptr;
  tvodudoduz_parameter_enabling* imu_fusion_transmit_via_spi = nullptr;
  tvodudoduz_parameters_group* ultrasonic_fusion = nullptr;
  tvodudoduz_parameters_group* angle_fusion = nullptr;
  tvodudoduz_parameters_group* static_settings = nullptr;
  // "Ultrasonic fusion"
  tvodudoduz_parameter_float* decay_rate_of_drift_toward_zero = nullptr;
  tvodudoduz_parameter_float* velocity_blending_weight = nullptr;
  tvodudoduz_parameter_float* velocity_correction_weight_thresh = nullptr;
  tvodudoduz_parameter_float* us_jump_alpha_for_outlier_suppress = nullptr;
  tvodudoduz_parameter_enabling* extrapolate_us_position = nullptr;
  tvodudoduz_parameter_enabling* velocity_overshoot_fix = nullptr;
  tvodudoduz_parameter_enabling* velocity_undershot_fix = nullptr;
  tvodudoduz_parameter_int* drift_velocity_smooth_rate = nullptr;
  tvodudoduz_parameter_float* velocity_decay_rate = nullptr;
  tvodudoduz_parameter_float* ultrasound_stale = nullptr;
  tvodudoduz_parameter_int* minimum_ultrasound_quality = nullptr;
  tvodudoduz_parameter_float* us_sigma_for_outlier_suppress = nullptr;
  tvodudoduz_parameter_float* us_min_weight_for_outlier_suppress = nullptr;
  tvodudoduz_parameter_enabling* use_us_trust_weights = nullptr;
  tvodudoduz_parameter_float* us_trust_ref_residual = nullptr;
  // Base, minimum and maximum are three independent integer rows. Nothing here keeps the minimum
  // at or below the maximum, so code that uses the range should read the values together and check
  // their order.
  tvodudoduz_parameter_int* us_trust_n_base = nullptr;
  tvodudoduz_parameter_int* us_trust_n_min = nullptr;
  tvodudoduz_parameter_int* us_trust_n_max = nullptr;
  tvodudoduz_parameter_int* us_stuck_n = nullptr;
  tvodudoduz_parameter_float* us_stuck_jump_scale = nullptr;
  tvodudoduz_parameter_float* us_stuck_weight_floor = nullptr;
  tvodudoduz_parameter_float* pos_error_for_velocity_damp = nullptr;
  tvodudoduz_parameter_int* velocity_damp_max_rate = nullptr;
  // An integer row, while accel_gate_threshold below is a float row. Don't pass a raw value from
  // one to the other on the strength of the similar names.
  tvodudoduz_parameter_int* accel_linear_threshold = nullptr;
  tvodudoduz_parameter_enabling* use_velocity_accel_gate = nullptr;
  tvodudoduz_parameter_float* accel_gate_threshold = nullptr;
  tvodudoduz_parameter_float* snap_min_us_speed = nullptr;
  tvodudoduz_parameter_enabling* velocity_per_component_snap = nullptr;
  tvodudoduz_parameter_enabling* diverge_recovery = nullptr;
  // "Angle fusion"
  tvodudoduz_parameter_float* kp_tilt_correction = nullptr;
  tvodudoduz_parameter_float* ki_gyro_bias_removal = nullptr;
  tvodudoduz_parameter_float* yaw_minimum_hor_displacement = nullptr;
  tvodudoduz_parameter_int* maximum_yaw_correction = nullptr;
  tvodudoduz_parameter_float* yaw_error_gain = nullptr;
  tvodudoduz_parameter_float* yaw_correction_gain_for_pair = nullptr;
  tvodudoduz_parameter_enabling* use_gyro_rate_for_accel_gate = nullptr;
  tvodudoduz_parameter_float* gyro_rate_for_accel_gate = nullptr;
  tvodudoduz_parameter_float* gyro_rate_for_accel_gate_freeze = nullptr;
  tvodudoduz_parameter_int* yaw_pll_filter_time = nullptr;
  // "Static settings"
  tvodudoduz_parameter_int* static_enter_accel_threshold = nullptr;
  tvodudoduz_parameter_int* static_enter_imu_samples = nullptr;
  // Entering and leaving the static state have separate thresholds and sample counts, which leaves
  // room for a dead band. With 10 for entry and 30 for exit, a reading of 20 crosses neither.
  // Setting both to one number removes that band.
  tvodudoduz_parameter_int* static_exit_accel_threshold = nullptr;
  tvodudoduz_parameter_int* static_exit_imu_samples = nullptr;
  // "Parameters of radio": the record's own rows; the others belong to the radio blocks
  tvodudoduz_parameter_enum* radio_profile = nullptr;
  tvodudoduz_parameter_int* main_device_address = nullptr;
  tvodudoduz_parameter_enum* hopping_mode = nullptr;
  // Exists alongside the power row of the radio set. Code that needs the power the operator sees
  // has to follow the same rules first, since this pointer may lead to a row that is not on
  // display.
  tvodudoduz_parameter_int* own_tx_power_db = nullptr;  // shown instead of the set's where the rules say
  // "Parameters of radio: stream": the record's own rows
  tvodudoduz_parameter_enum* radio_profile_stream = nullptr;
  // Belongs to the stream radio. It is a row of its own beside main_device_address, so an address
  // change that concerns both radios has to deal with both rows.
  tvodudoduz_parameter_int* stream_device_address = nullptr;
  // "Ultrasound" (the device group)
  tvodudoduz_parameter_enum* mode_of_work = nullptr;
  tvodudoduz_parameter_enum* analog_power = nullptr;
  tvodudoduz_parameter_enabling* analog_power_in_sleep = nullptr;
  tvodudoduz_parameter_usound_frequency* ultrasound_frequency = nullptr;
  tvodudoduz_parameter_int* duty = nullptr;
  tvodudoduz_parameter_int* number_of_periods = nullptr;
  tvodudoduz_parameter_enabling* use_distance_correction = nullptr;
  tvodudoduz_parameter_enum* tdma_mode = nullptr;
  tvodudoduz_parameter_int* number_of_tdma_slots = nullptr;
  // Only makes sense together with number_of_tdma_slots, but the two are separate rows. If the
  // count goes from 4 to 2 while this holds 3, the slot is out of range whether slots are counted
  // from 0 or from 1.
  tvodudoduz_parameter_int* tdma_slot = nullptr;
  tvodudoduz_parameters_group* handover = nullptr;
  tvodudoduz_parameters_amplifier_limit* amplifier_limitation_calibrated = nullptr;
  tvodudoduz_parameter_int* receiver_amplifier = nullptr;
  tvodudoduz_parameter_int* minimum_signal_level = nullptr;
  tvodudoduz_parameter_int* periods_for_detector = nullptr;
  tvodudoduz_parameter_float* min_speed_of_raise = nullptr;
  tvodudoduz_parameter_int* min_over_raise_for_new_front = nullptr;
  tvodudoduz_parameter_float* min_signal_noise_ratio_for_front = nullptr;
  tvodudoduz_parameter_int* min_front_power = nullptr;
  tvodudoduz_parameter_int* prefiltration_coefficient = nullptr;
  tvodudoduz_parameter_int* digital_amplification = nullptr;
  tvodudoduz_parameter_int* coef_of_estimated_front_quality = nullptr;
  tvodudoduz_parameter_int* maximum_line_gradient_down = nullptr;
  tvodudoduz_parameter_int* maximum_points_to_skip = nullptr;
  tvodudoduz_parameter_int* agc_low_threshold_raise_speed = nullptr;
  tvodudoduz_parameter_float* ultrasound_max_speed = nullptr;
  tvodudoduz_parameter_int* speed_of_amplification_increase = nullptr;
  tvodudoduz_parameter_int* agc_high_threshold_raise_speed = nullptr;
  tvodudoduz_parameter_int* speed_of_amplification_decrease = nullptr;
  tvodudoduz_parameter_enabling* expand_trigger_search_area = nullptr;
  tvodudoduz_parameter_enabling* dont_show_filtered_location = nullptr;
  tvodudoduz_parameters_group* candidate_filters = nullptr;
  tvodudoduz_parameter_enabling* toggle_tx4 = nullptr;
  // The receive window is given by two plain integer rows. The struct does not stop the low end
  // from passing the high end, which would leave an empty window, so compare the two whenever
  // either changes.
  tvodudoduz_parameter_int* receive_window_low = nullptr;
  tvodudoduz_parameter_int* receive_window_high = nullptr;
  tvodudoduz_parameter_enabling* minimum_distance_limitation = nullptr;
  tvodudoduz_parameter_float* minimum_distance = nullptr;
  tvodudoduz_parameter_enabling* auto_measurements_when_radio_gaps = nullptr;
  tvodudoduz_parameter_enum* filter_selection = nullptr;
  tvodudoduz_parameter_float* spot_size = nullptr;
  tvodudoduz_parameter_int* max_distance_disperce = nullptr;
  tvodudoduz_parameters_group* plateau = nullptr;
  tvodudoduz_parameters_group* quality_hysteresis = nullptr;
  tvodudoduz_parameters_group* absolute_calibration = nullptr;
  tvodudoduz_parameters_group* filters_of_frequencies = nullptr;
  tvodudoduz_parameters_group* sunset_features = nullptr;
  // "Handover"
  tvodudoduz_parameter_enum* us_handover_mode = nullptr;
  tvodudoduz_parameter_int* updates_for_hard_handover = nullptr;
  tvodudoduz_parameter_enabling* special_hard_handover_zones = nullptr;
  tvodudoduz_parameter_int* special_hard_handover_t1 = nullptr;
  tvodudoduz_parameter_int* special_hard_handover_t2 = nullptr;
  tvodudoduz_parameter_int* special_hard_handover_n = nullptr;
  tvodudoduz_parameter_float* special_hard_handover_sigma = nullptr;
  tvodudoduz_parameter_float* width_of_special_handover_zone = nullptr;
  tvodudoduz_parameter_float* length_of_special_handover_zone = nullptr;
  // "Candidate filters"
  tvodudoduz_parameter_enabling* filter_of_out_of_filter_signal = nullptr;
  // These rows are independent switches of one type and can be on in any combination. That differs
  // from filter_selection, an enum row in which one choice excludes the others.
  tvodudoduz_parameter_enabling* second_candidate_needed = nullptr;
  tvodudoduz_parameter_enabling* high_transition_of_close_frequencies = nullptr;
  tvodudoduz_parameter_enabling* near_zone_filter = nullptr;
  tvodudoduz_parameter_enabling* reflections_filter = nullptr;
  tvodudoduz_parameter_enabling* near_zone_filter_for_submap = nullptr;
  tvodudoduz_parameter_enabling* filter_by_maximum_level = nullptr;
  tvodudoduz_parameter_enabling* use_only_main_candidate = nullptr;
  tvodudoduz_parameter_enabling* use_beacons_relatives = nullptr;
  // "Plateau"
  tvodudoduz_parameter_float* plateau_coefficient = nullptr;
  // Each frequency has its own member instead of an array slot, and the steps are uneven. 19 + 3 *
  // i gives the right number for i from 0 to 6, ending at 37, but i = 7 would give 40 where the
  // last one is 45. An index therefore can't be turned into a frequency by that formula alone.
  tvodudoduz_parameter_int* minimum_level_for_19 = nullptr;
  tvodudoduz_parameter_int* minimum_level_for_22 = nullptr;
  tvodudoduz_parameter_int* minimum_level_for_25 = nullptr;
  tvodudoduz_parameter_int* minimum_level_for_28 = nullptr;
  tvodudoduz_parameter_int* minimum_level_for_31 = nullptr;
  tvodudoduz_parameter_int* minimum_level_for_34 = nullptr;
  tvodudoduz_parameter_int* minimum_level_for_37 = nullptr;
  tvodudoduz_parameter_int* minimum_level_for_45 = nullptr;
  // "Quality hysteresis"
  tvodudoduz_parameter_int* quality_threshold = nullptr;
  tvodudoduz_parameter_int* window_size = nullptr;
  // "Absolute calibration"
  tvodudoduz_parameter_enabling* abs_calibration_on = nullptr;
  // Like abs_calibration_on, this row can be set while the tree is being built:
  // stored_calibration::sliding_window supplies it, and abs_calibration supplies the switch.
  // Without stored settings neither gets a value that way.
  tvodudoduz_parameter_int* distance_sliding_window = nullptr;
  // "Filters of frequencies"
  tvodudoduz_parameter_enum* frequency_filters_mode = nullptr;
  // The filters cover the same eight frequencies as the minimum_level_for_ rows in "Plateau". If a
  // frequency is added or dropped in one group, check the other as well.
  tvodudoduz_parameter_enabling* filter_19khz = nullptr;
  tvodudoduz_parameter_enabling* filter_22khz = nullptr;
  tvodudoduz_parameter_enabling* filter_25khz = nullptr;
  tvodudoduz_parameter_enabling* filter_28khz = nullptr;
  tvodudoduz_parameter_enabling* filter_31khz = nullptr;
  tvodudoduz_parameter_enabling* filter_34khz = nullptr;
  tvodudoduz_parameter_enabling* filter_37khz = nullptr;
  tvodudoduz_parameter_enabling* filter_45khz = nullptr;
  // "Sunset features"
  tvodudoduz_parameter_enum* power_after_transmission = nullptr;
  // This row and `amplification` have classes of their own, while power_after_transmission and
  // signal_detection are plain enum rows. Generic enum code can't be assumed to cover the whole
  // group.
  tvodudoduz_parameter_usound_threshold_mode* mode_of_threshold = nullptr;
  tvodudoduz_parameter_enum* signal_detection = nullptr;
  tvodudoduz_parameter_usound_amplifier_mode* amplification = nullptr;
  // "Ultrasound" (the system group)
  tvodudoduz_parameter_enum* us_frequencies_count = nullptr;
  // Not the same as tdma_mode, which is a row of the device's "Ultrasound" group. This one belongs
  // to the system group.
  tvodudoduz_parameter_enum* tdma_type = nullptr;
  // "Turn off functions"
  tvodudoduz_parameter_enabling* radio_cc1101 = nullptr;
  // The group caption speaks of turning off, while the rows are enabling rows named after the part
  // itself. The member does not say which state switches the part off, so check the meaning of the
  // value before writing to it.
  tvodudoduz_parameter_enabling* gyroscope = nullptr;
  tvodudoduz_parameter_enabling* compass_accelerometer = nullptr;
  // "Interfaces"
  tvodudoduz_parameter_enum* streaming_output = nullptr;
  tvodudoduz_parameter_enum* uart_speed = nullptr;
  tvodudoduz_parameter_serial_mode* protocol_on_uart_usb_output = nullptr;
  tvodudoduz_parameter_enum* rx_state = nullptr;
  tvodudoduz_parameter_int* rovik_for_streaming = nullptr;
  tvodudoduz_parameter_enabling* rovik_address_in_gpgga = nullptr;
  // Each NMEA 0183 sentence type has its own switch, so any mix can be selected. RMC, GGA, VTG,
  // ZDA, GSA and HDT carry different data: heading, for instance, comes from HDT, while VTG gives
  // course and speed over ground.
  tvodudoduz_parameter_enabling* nmea_message_gprmc = nullptr;
  tvodudoduz_parameter_enabling* nmea_message_gpgga = nullptr;
  tvodudoduz_parameter_enabling* nmea_message_gpvtg = nullptr;
  tvodudoduz_parameter_enabling* nmea_message_gpzda = nullptr;
  tvodudoduz_parameter_enabling* nmea_message_gpgsa = nullptr;
  tvodudoduz_parameter_enabling* nmea_message_gphdt = nullptr;
  tvodudoduz_parameter_enabling* nmea_fusion_location = nullptr;
  tvodudoduz_parameter_enabling* nmea_fusion_speed = nullptr;
  tvodudoduz_parameter_enum* external_device_control = nullptr;
  tvodudoduz_parameter_enum* pa15_pin_function = nullptr;
  tvodudoduz_parameter_enum* pb4_pin_function = nullptr;
  tvodudoduz_parameter_enabling* stream_location_data = nullptr;
  tvodudoduz_parameter_enabling* calc_and_stream_speed = nullptr;
  tvodudoduz_parameter_enabling* raw_inertial_sensors_data = nullptr;
  tvodudoduz_parameter_enabling* processed_imu_data = nullptr;
  tvodudoduz_parameter_enabling* raw_distances_data = nullptr;
  tvodudoduz_parameter_enabling* quality_and_extended_location_data = nullptr;
  tvodudoduz_parameter_stream_telemetry* telemetry_stream = nullptr;
  // An integer row, unlike stationary_beacons_interval, which is a float row. A helper that
  // handles intervals needs both types, and a fractional value fits only the second.
  tvodudoduz_parameter_int* telemetry_interval = nullptr;
  tvodudoduz_parameter_stationary_stream* stationary_beacons_location_stream = nullptr;
  tvodudoduz_parameter_float* stationary_beacons_interval = nullptr;
  tvodudoduz_parameter_enabling* locations_of_other_roviks = nullptr;
  tvodudoduz_parameters_group* imu_via_modem = nullptr;
  tvodudoduz_parameter_int* user_payload_packets_from_device = nullptr;
  // The two payload rows differ only in direction, from the device or to it, and have the same
  // type. Swapping them compiles and would report each count under the wrong direction.
  tvodudoduz_parameter_int* user_payload_packets_to_device = nullptr;
  tvodudoduz_parameter_enum* alarm_pin_function = nullptr;
  tvodudoduz_parameter_enum* alarm_pin_mode = nullptr;
  tvodudoduz_parameter_enum* pb5_pin_function = nullptr;
  tvodudoduz_parameter_enum* streaming_mode = nullptr;
  tvodudoduz_parameter_enabling* debugging_data = nullptr;
  tvodudoduz_parameter_enabling* spi_slave_data_output = nullptr;
  tvodudoduz_parameter_enabling* stream_realtime_timestamps = nullptr;
  tvodudoduz_parameter_enabling* use_rs485 = nullptr;
  tvodudoduz_parameter_enabling* discrete_input_instead_of_uart_tx = nullptr;
  // "IMU via modem"
  tvodudoduz_parameter_imu2mode_mode* output_mode = nullptr;
  tvodudoduz_parameter_enabling* imu_fusion_location = nullptr;
  // Fused results and raw readings have separate switches in this group. They are also distinct
  // from processed_imu_data and raw_inertial_sensors_data in "Interfaces", so switching on one
  // output does not set the rows of the other.
  tvodudoduz_parameter_enabling* imu_fusion_quaternion = nullptr;
  tvodudoduz_parameter_enabling* imu_fusion_velocity = nullptr;
  tvodudoduz_parameter_enabling* imu_fusion_acceleration = nullptr;
  tvodudoduz_parameter_enabling* imu_raw_acceleration = nullptr;
  tvodudoduz_parameter_enabling* imu_raw_gyroscope = nullptr;
  tvodudoduz_parameter_enabling* imu_raw_compass = nullptr;
  // "Georeferencing"
  tvodudoduz_parameter_geopos* latitude = nullptr;
  // Latitude and longitude share one class, so swapped pointers compile. Latitude runs from -90 to
  // 90 and longitude from -180 to 180; a value of 120 can therefore only be a longitude.
  tvodudoduz_parameter_geopos* longitude = nullptr;
  // "Sleep"
  tvodudoduz_parameter_enabling* sleep_with_usb_host_connected = nullptr;
  // "Misc. settings"
  tvodudoduz_parameter_sleep_timeout* sleep_by_timeout = nullptr;
  tvodudoduz_parameter_enum* sleep_with_external_power = nullptr;
  tvodudoduz_parameter_enabling* monitor_external_power = nullptr;
  tvodudoduz_parameter_enabling* status_led = nullptr;
  tvodudoduz_parameter_enabling* restart_if_modem_is_disconnected = nullptr;
  tvodudoduz_parameter_int* timeout_of_restart_without_modem = nullptr;
  tvodudoduz_parameter_enabling* usb_is_directed_to_floor = nullptr;
  tvodudoduz_parameter_enabling* variable_cpu_frequency = nullptr;
  // "Rovik location shift"
  tvodudoduz_parameter_float* shift_x = nullptr;
  tvodudoduz_parameter_float* shift_y = nullptr;
  tvodudoduz_parameter_float* shift_z = nullptr;
  // Remapping is set per axis: each of x, y and z has a mode and the address of a beacon. An axis
  // can use a different mode and beacon from the others, so update the rows in pairs.
  tvodudoduz_parameter_enum* x_remapping_mode = nullptr;
  tvodudoduz_parameter_int* address_of_beacon_for_x = nullptr;
  tvodudoduz_parameter_enum* y_remapping_mode = nullptr;
  tvodudoduz_parameter_int* address_of_beacon_for_y = nullptr;
  tvodudoduz_parameter_enum* z_remapping_mode = nullptr;
  tvodudoduz_parameter_int* address_of_beacon_for_z = nullptr;
  tvodudoduz_parameter_enabling* show_location_before_remapping = nullptr;
  // "Roviks pairing"
  tvodudoduz_parameter_rovik_pairing_mode* pairing_mode = nullptr;
  tvodudoduz_parameter_int* address_of_paired_rovik = nullptr;
  tvodudoduz_parameter_enum* location_against_center = nullptr;
  tvodudoduz_parameter_float* pairing_pair_base = nullptr;
  tvodudoduz_parameter_int* heading_shift = nullptr;
  tvodudoduz_parameter_enabling* imu_fusion_for_angle = nullptr;
  tvodudoduz_parameter_enabling* send_location_of_center = nullptr;
  tvodudoduz_parameter_enum* communication_in_pair = nullptr;
  tvodudoduz_parameter_enabling* handovers_right_follows_left = nullptr;
  // The shift of the pair, separate from shift_x, shift_y and shift_z in "Rovik location shift".
  // Both sets are float rows, so only the member name shows which shift is meant.
  tvodudoduz_parameter_float* pairing_shift_x = nullptr;
  tvodudoduz_parameter_float* pairing_shift_y = nullptr;
  tvodudoduz_parameter_float* pairing_shift_z = nullptr;
  // "Alarm settings"
  tvodudoduz_parameter_float* turn_on_alarm_distance = nullptr;
  // With separate distances for on and off, an alarm need not flicker at the border. If it turns
  // on at 1.0 and off at 1.5, a distance of 1.2 leaves it as it is. Equal values give up that
  // margin.
  tvodudoduz_parameter_float* turn_off_alarm_distance = nullptr;
  tvodudoduz_parameter_float* turn_on_alarm_time = nullptr;
  tvodudoduz_parameter_float* turn_off_alarm_time = nullptr;
  // "Wi-Fi/UDP settings"
  tvodudoduz_parameter_wifi_enabled* wifi = nullptr;
  tvodudoduz_parameter_text* wifi_network_name = nullptr;
  // Has its own masked class, while the network name and the IP addresses use the ordinary text
  // class. show_password is a separate row, so whether the text is shown is kept apart from the
  // text itself.
  tvodudoduz_parameter_wifi_pwd_masked_text* wifi_password = nullptr;
  tvodudoduz_parameter_enabling* show_password = nullptr;
  tvodudoduz_parameter_int_with_checkbox* wifi_reconnect_timeout = nullptr;
  tvodudoduz_parameter_enabling* static_ip = nullptr;
  tvodudoduz_parameter_text* static_ip_address = nullptr;
  tvodudoduz_parameter_text* router_ip_address = nullptr;
  // An integer row for the Wi-Fi signal, unrelated in type to the `rssi` rows of the top level,
  // which have classes of their own.
  tvodudoduz_parameter_int* wifi_rssi = nullptr;
  tvodudoduz_parameter_text* own_ip_address = nullptr;
  tvodudoduz_parameter_text* udp_destination_ip_address = nullptr;
  tvodudoduz_parameter_int* udp_destination_port = nullptr;
  // Separate from udp_destination_port: one is the port data is sent to, the other serves the API.
  // UDP port numbers have 16 bits, so 65535 is the highest value either can usefully hold.
  tvodudoduz_parameter_int* udp_port_for_api = nullptr;
  // "Debugging"
  tvodudoduz_parameter_enabling* read_registers = nullptr;
  tvodudoduz_parameter_debug_regs_log_enabled* save_debug_regs_log = nullptr;
  tvodudoduz_parameter_enum* debugging_payload = nullptr;
  // Eight group pointers, in pairs ending in _0 and _1. The register rows are not named here; they
  // are reached by number through the four arrays at the end of the struct.
  tvodudoduz_parameters_group* rf_group_0 = nullptr;
  tvodudoduz_parameters_group* rf_group_1 = nullptr;
  tvodudoduz_parameters_group* ri_group_0 = nullptr;
  tvodudoduz_parameters_group* ri_group_1 = nullptr;
  tvodudoduz_parameters_group* wf_group_0 = nullptr;
  tvodudoduz_parameters_group* wf_group_1 = nullptr;
  tvodudoduz_parameters_group* wi_group_0 = nullptr;
  tvodudoduz_parameters_group* wi_group_1 = nullptr;
  tvodudoduz_parameter_int* state_on_iwdg_reset = nullptr;
  tvodudoduz_parameter_int* state_on_other_reset = nullptr;
  // The debug registers by number: read floating-point, read integer, write floating-point,
  // write integer.
  std::array<tvodudoduz_parameter_float*, 8> read_float_regs{};
  // A register number alone does not identify a row. Number 3 exists four times, as
  // read_float_regs[3], read_int_regs[3], write_float_regs[3] and write_int_regs[3], so direction
  // and value type have to be known first. Indexes run from 0 to 7 in each array.
  std::array<tvodudoduz_parameter_int*, 8> read_int_regs{};
  std::array<tvodudoduz_parameter_float*, 8> write_float_regs{};
  std::array<tvodudoduz_parameter_int*, 8> write_int_regs{};

  // The devices list's rows that the tree places (none without a list).
  tlist_rows* list_rows = nullptr;
  // The rows of the main (0) and stream (1) radio blocks, owned by the blocks; the top
  // level places their carrier and channel rows.
  std::array<tradio_set_rows*, 2> radio_rows{};
};

// The operator's absolute calibration and distance sliding window kept for an address.
struct stored_calibration {
  // The false and 0 defaults are ordinary values, not a mark for "nothing stored". That case is an
  // empty std::optional in the call to build_device_tree. A stored_calibration left at its
  // defaults still counts as stored settings, so don't pass one just to fill the argument.
  bool abs_calibration = false;
  // Signed and 0 by default. The type does not exclude negative numbers, so a caller that loads
  // this value should check it before handing it over.
  int32_t sliding_window = 0;
};

// The tree of one device record: rows created with the list and the device given, the
// root kept by the device, the rows that are never shown kept by `holder`, the calibration
// rows set from `stored` when the address has stored settings. Afterwards the top-level
// "Device address" holds the address, the root is open and every row shows "No data"
// (rows that always show their value excepted).
void build_device_tree(trobot_vodudoduz_parameters_basedev& device, tsymb_vodudoduz_devices_list* list,
                       tlist_rows* list_rows, tdevice_rows& rows,
                       std::unique_ptr<tvodudoduz_parameters_group>& holder,
                       const std::optional<stored_calibration>& stored);

// One line per row, in tree order, for golden comparisons and traces: indentation by
// depth, kind, caption, value text, then range and flags where they apply.
std::string dump_tree(tvodudoduz_parameters_group& root);

}  // namespace vz
