/*
 * Describes a device's parameter rows in constant tables and builds the row trees from them. An
 * entry either makes a row, whose pointer is then kept in tdevice_rows, or shares a row owned by
 * the devices list or a radio block. build_device_tree puts kTopLevel under device.root and
 * kUnplaced under a separate holder, then adjusts single rows through the stored pointers, so the
 * adjustments have to follow the building. The list's rows must be attached before it, because
 * shared entries look them up. dump_tree walks a finished tree and writes one text line for each
 * row.
 */
#include "devices/records/parameter_tree.h"

#include <limits>

#include "base/settings/global_params.h"
#include "base/state/build_profile.h"
#include "base/util/text_format.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/records/list_rows.h"

namespace vz {

namespace {

using spec = trow_spec<tdevice_rows>;
// Binds the row set to tdevice_rows so that a table entry names just the member:
// row<&tdevice_rows::cpu_id> is the `make` of the CPU id row.
template <auto M>
constexpr auto row = row_member<M, tdevice_rows>;
// The same shorthand for `.values`: an entry names a member of tvalue_lists, and rows naming the
// same member draw on the same choices.
template <auto M>
constexpr auto list = global_list<M, tdevice_rows>;
template <auto M>
constexpr auto at = row_at<M, tdevice_rows>;

// For members that are arrays of rows. The index is a template argument, so each element needs its
// own table entry, as the four rssi_from_beacon entries show.
template <auto Array, size_t I>
constexpr auto row_in = row_element<Array, I, tdevice_rows>;

// The `shared` of an entry placing one of the devices list's rows.
template <auto M>
tvodudoduz_parameter* list_row(tdevice_rows& rows, const tree_context&) {
  // Gives null when the record has no list rows. build_device_tree therefore sets rows.list_rows
  // before it builds from the tables.
  return rows.list_rows ? rows.list_rows->*M : nullptr;
}

// The `shared` of an entry placing a row of radio block I (0 main, 1 stream).
template <size_t I, auto M>
tvodudoduz_parameter* radio_row(tdevice_rows& rows, const tree_context&) {
  return rows.radio_rows[I] ? rows.radio_rows[I]->*M : nullptr;
}

// The same for the rows a block keeps one per radio chip.
template <size_t I, auto M, size_t C>
tvodudoduz_parameter* radio_row_at(tdevice_rows& rows, const tree_context&) {
  // The parentheses are needed: [C] binds tighter than ->*, so without them the index would apply
  // to the member pointer M and not to the array it selects.
  return rows.radio_rows[I] ? (rows.radio_rows[I]->*M)[C] : nullptr;
}

// The flags are separate bits that can be combined. Entries with .flags = 0, such as
// ultrasonic_frequency, start without this one; build_device_tree may add it later.
constexpr int32_t kEdit = prf_commit_without_write;                                    // 2
// Adds the no-caption-notify bit to read-only. Entries such as cpu_id and firmware_version use
// prf_read_only alone and so leave that bit clear.
constexpr int32_t kShown = prf_read_only | prf_no_caption_notify;                      // 5
constexpr int32_t kNoWriteTest = prf_excluded_from_write_test;                         // 8
// An infinite bound fails the std::isfinite test in range_text, which then prints "unbounded" in
// place of two numbers.
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// Belongs to imu_sensor_fusion. imu_sensor_fusion_master has the same caption but a hint of its
// own, so a change of wording may be needed in both.
constexpr const char* kFusionHint =
    "Sensor fusion of the IMU and the ultrasound: low latency, higher tracking quality and the orientation (angle).\n"
    "Several sensor fusions work together - for the location and for the angle. Default: enabled.\n"
    "Off: ultrasound only.";
constexpr const char* kFusionMasterHint =
    "Master switch of the whole Sensor fusion group\n"
    "On: ultrasound + IMU fusion in the rovik; every row below is editable.\n"
    "Off: ultrasound only; every row below is greyed (nothing lost, still stored).";
// Shown on the rhu_post_processing group itself, which is why it explains how the rows inside
// read.
constexpr const char* kRhuHint =
    "What the RHU does with the rovik's fusion stream (RHU block 0x1120). \"default (X)\" = the RHU firmware value X "
    "is in force.\n"
    "Rows of a mode that is not selected read \"n/a (mode N)\". Read with Read all; a change is written and read back "
    "at once.\n"
    "Headless: rhuparam status | rhuparam <key> <value|default>. Click to expand.";
// Goes with fill_lost_stream_frames, whose default is read from the program settings through
// stream_fill_setting and not from a number in the table.
constexpr const char* kFillHint =
    "VODUDODUZ side (nothing written to the rovik). Far from the RHU, fused frames are lost on the air (80..240 ms "
    "holes).\n"
    "Enabled: a missing slot is FILLED by one smooth law (no straight rays), never further than 500 ms; deep sea blue "
    "dots mark it.\n"
    "Disabled (default): shown exactly as received. Headless: fillstats. See Help: Sensor fusion tooltips.";

constexpr const char* kCoreHint =
    "Which sensor-fusion core computes the position the rovik streams.\n"
    "NIA or IA - both run in parallel inside the rovik, this selects whose result is used.\n"
    "Costs and loses nothing to switch. Click to cycle. See Help: Sensor fusion tooltips.";
constexpr const char* kPrefilterHint =
    "Ultrasound cleaning sub-block INSIDE the rovik: gates impossible jumps before either fusion core.\n"
    "Enabled: gate active (default). Bypassed: every fix goes straight to the fusion.\n"
    "Click to cycle. See Help: Sensor fusion tooltips.";
constexpr const char* kLoopProfileHint =
    "Sensor fusion profile of the rovik (NIA core). Auto (default): slides smoothly between\n"
    "Super slow, Slow and Fast by the ultrasound speed and the IMU acceleration.\n"
    "Applied at once (no reboot). Settings of each profile: the Profiles submenu below.";
// The example follows from the time constant: 1 / 0.5 s = 2 rad/s, and 2 / (2 * pi) = 0.318,
// rounded to 0.32 Hz. A new default would need all three numbers changed together.
constexpr const char* kTrustTimeHint =
    "Complementary profile only: the IMU carries every motion faster than this time, the ultrasound everything "
    "slower.\n"
    "One number: the crossover is 1/tau rad/s (0.5 s = 2 rad/s = 0.32 Hz). Smaller = follows the ultrasound harder, "
    "bigger = smoother.\n"
    "Default 0.5 s. Applied at once. Headless: cftau <addr> <s>.";
constexpr const char* kRecorderOnHint =
    "Module master switch (bit 29): On = armed, Off = no recording, no drain traffic - applied at once.\n"
    "The map's Start rec / Reset rec / DRAIN control a SESSION and turn this ON by themselves at first Start.\n"
    "To turn recording OFF entirely, use THIS row - the map has no \"off\" button by design.";
constexpr const char* kRecorderModeHint =
    "Auto triggers        - 25-s boot dump, every motion roll is dumped by itself (as before)\n"
    "Manual (Start/Reset) - nothing by itself: Start rec / Stop rec, click the big cell to send, Reset rec to "
    "discard\n"
    "Older roviks: auto. Applied at once. Click to cycle.";
constexpr const char* kProfilesHint =
    "Every 8.54.x-8.56.x DEFAULT macro of the rovik as a row. \"default (X)\" = firmware macro X is in force; typing X "
    "back returns it.\n"
    "\"n/a\" = this firmware does not carry the block, OR the blocks are still being read back after selecting the "
    "rovik.\n"
    "Headless: fparam <addr> status | fparam <addr> <key> <value|default>. Click to expand. See Help: Sensor fusion "
    "tooltips.";
// Each of the three choices has a hint of its own below: the calibration length for Auto, the yaw
// offset for Static and the mount offset for Paired beacons. They quote these choice names, so
// renaming a choice means changing its hint too.
constexpr const char* kHeadingHint =
    "How the IMU heading relative to the map is established at start.\n"
    "Static: TX5 transducer toward +Y of the map (default). Auto: captured from the first motion (yaw lock).\n"
    "Paired beacons: yaw from the second rovik of the pair. See Help: Sensor fusion tooltips.";
constexpr const char* kCalibrationLengthHint =
    "Auto heading only: how far the rovik must move from standstill before the heading is captured, m.\n"
    "Recommended 0.5 m; larger = more accurate first capture, longer blind start.";
constexpr const char* kYawOffsetHint =
    "Used only when \"Initial heading\" = Static (a SINGLE rovik, no pair).\n"
    "Map direction the rovik body is placed toward, degrees (90 = +Y).";
constexpr const char* kMountOffsetHint =
    "Used only when \"Initial heading\" = Paired beacons (TWO roviks, heading from the pair).\n"
    "Angle between the IMU body axis and the pair axis, degrees.";
// Names the core choice in words, so it depends on the wording of that row's caption and of its IA
// entry.
constexpr const char* kImuProfileHint =
    "IA core only (\"Sensor fusion core\" = IA): how much the IMU is trusted against the ultrasound.\n"
    "Greyed while the NIA core is active - the value is kept, switch core to IA to edit it.";
constexpr const char* kSpiHint = "Send the fused position out of the rovik over SPI as well.";

// The `make` of a latitude or longitude row: a text row over the axis' letters and limit.
template <auto M, const geo_axis& Axis>
tvodudoduz_parameter* geo_row(const spec& s, tdevice_rows& rows, const tree_context& context) {
  // The axis is a template argument, so latitude and longitude each get a plain function and the
  // table entry carries no extra data. From the spec only the caption is used; a limit or default
  // written in such an entry would have no effect in this function.
  auto* made = new tvodudoduz_parameter_geopos(context.list, context.device, s.caption, Axis);
  // The pointer goes both into rows and back to the caller, so later code reaches the row by name
  // without searching the tree.
  rows.*M = made;
  return made;
}

// The `make` of the device's own RSSI row: it converts by the chip of the main radio block.
template <auto M>
tvodudoduz_parameter* rssi_row(const spec&, tdevice_rows& rows, const tree_context& context) {
  // The chip facts are handed over once, at construction, and are null if the main radio block has
  // no rows by then. Block 0 must be attached before the build for the row to know its chip from
  // the start. The spec is ignored, so the constructor receives no caption from it.
  auto* made = new tvodudoduz_parameter_rssi(context.list, context.device,
                                             rows.radio_rows[0] ? rows.radio_rows[0]->facts : nullptr);
  rows.*M = made;
  return made;
}

// A function and not a constant, so the setting is read when the default is asked for and not when
// the table is set up. The switch becomes 1 or 0 because defaults are numbers.
double stream_fill_setting() { return gparams().stream_fill_enabled ? 1 : 0; }

// The groups' contents, each table before the group that holds it.
#include "devices/records/parameter_tree_groups.inc"

// The children of the root, in display order. The carrier-frequency and radio-channel
// rows of the two radio settings sets join the top level once the sets hold rows.
const spec kTopLevel[] = {
    {.make = row<&tdevice_rows::cpu_id>, .caption = s_dbparam_cpu_id, .flags = prf_read_only,
     .notes = rn_overdue_exempt},
    {.make = row<&tdevice_rows::firmware_version>, .caption = s_dbparam_fw_version, .flags = prf_read_only},
    {.make = row<&tdevice_rows::high_level_software_version>, .caption = s_dbparam_rpi_version,
     .flags = prf_read_only, .notes = rn_hidden},
    {.make = row<&tdevice_rows::architecture>, .caption = s_dbparam_architecture, .flags = kEdit,
     .values = list<&tvalue_lists::architecture_values>},
    {.make = row<&tdevice_rows::imu_sensor_fusion>, .caption = s_dbparam_imu_fusion_func_en, .flags = kEdit, .def = 1,
     .hint = kFusionHint},
    {.make = row<&tdevice_rows::advanced_nia_mode>, .caption = s_dbparam_advanced_nia_mode, .flags = kEdit},
    {.make = row<&tdevice_rows::max_deviation_for_case>, .caption = s_dbparam_router_max_abs_dr, .flags = kEdit,
     .min = 0, .max = 20000, .def = 40, .prompt = s_rp_deviation},
    {.make = row<&tdevice_rows::max_conditional_deviation>, .caption = s_dbparam_router_max_cond_dr, .flags = kEdit,
     .min = 0, .max = 20000, .def = 100, .prompt = s_rp_deviation},
    {.make = row<&tdevice_rows::max_triangle_deviation>, .caption = s_dbparam_router_max_triangle_dr, .flags = kEdit,
     .min = 0, .max = 20000, .def = 30},
    {.make = row<&tdevice_rows::location_update_mode>, .caption = s_dbparam_triggered_location_update,
     .flags = kEdit, .values = list<&tvalue_lists::location_update_mode_values>},
    {.make = row<&tdevice_rows::location_update_rate>, .caption = s_dbparam_router_mobile_scan_f, .flags = kEdit,
     .def = 4, .values = list<&tvalue_lists::update_rate_values>},
    {.make = row<&tdevice_rows::auto_update_rate>, .caption = s_dbparam_update_rate_auto, .flags = kEdit, .def = 1,
     .journal_key = "radio.update_rate_auto", .journal_category = 68},
    {.make = row<&tdevice_rows::location_update_rate_hz>, .caption = s_dbparam_router_mobile_scan_f, .flags = kEdit,
     .min = 0.1, .max = 25.5, .def = 2, .decimals = 1, .journal_key = "radio.update_rate_hz",
     .journal_category = 68},
    {.make = row<&tdevice_rows::rovik_update_rate>, .caption = s_dbparam_resulting_update_rate_rovik,
     .flags = kShown, .min = 0, .max = 1000, .def = 8, .decimals = 1, .notes = rn_no_range_shown},
    {.make = row<&tdevice_rows::system_update_rate>, .caption = s_dbparam_resulting_update_rate_sys,
     .flags = kShown, .min = 0, .max = 1000, .def = 8, .decimals = 1, .notes = rn_no_range_shown},
    {.make = row<&tdevice_rows::update_rate_boost>, .caption = s_dbparam_update_rate_boost, .flags = kEdit, .def = 1,
     .journal_key = "radio.update_rate_boost", .journal_category = 68},
    {.make = row<&tdevice_rows::sensor_fusion_rate>, .caption = s_dbparam_robot_motors_upd_rate_100Hz,
     .flags = kShown, .min = 0, .max = 1000, .decimals = 1, .notes = rn_no_range_shown | rn_hidden,
     .caption_override = "Sensor fusion rate, Hz"},
    {.make = row<&tdevice_rows::tracking_quality_threshold>, .caption = s_dbparam_signal_quality_min,
     .flags = kEdit, .min = 0, .max = 100, .def = 10},
    {.make = row<&tdevice_rows::track_show_mode>, .caption = s_dbparam_bad_track_with_bad_signal, .flags = kEdit,
     .values = list<&tvalue_lists::track_show_mode_values>},
    {.make = row<&tdevice_rows::power_save_functions>, .caption = s_dbparam_power_save_functions, .flags = kEdit,
     .def = 1},
    {.make = row<&tdevice_rows::rovik_mode>, .caption = s_dbparam_ctrl_rovik, .flags = kEdit},
    {.make = row<&tdevice_rows::imu_sensor_fusion_master>, .caption = s_dbparam_imu_fusion_func_en, .flags = kEdit,
     .def = 1, .hint = kFusionMasterHint},
    {.make = row<&tdevice_rows::supply_voltage>, .caption = s_dbparam_power_vsupply, .flags = kShown, .def = 3.9,
     .decimals = 2, .notes = rn_unbounded | rn_value_unknown},
    {.make = row<&tdevice_rows::power_voltage_3v3>, .caption = s_dbparam_power_vsupply_3v3, .flags = kShown,
     .decimals = 3, .notes = rn_unbounded},
    {.make = row<&tdevice_rows::supply_current>, .caption = s_dbparam_power_isupply, .flags = kShown, .decimals = 3,
     .notes = rn_unbounded},
    {.make = row<&tdevice_rows::battery_capacity>, .caption = s_dbparam_battery_capacity_per, .flags = kShown,
     .decimals = 1, .notes = rn_unbounded},
    {.make = row<&tdevice_rows::coordinates>, .caption = s_dbparam_corrdinates_m, .flags = kShown},
    {.make = row<&tdevice_rows::robot_speed>, .caption = s_dbparam_robot_speed, .flags = kEdit, .min = 0, .max = 2,
     .def = 0.5, .decimals = 1},
    {.make = row<&tdevice_rows::acceleration_time>, .caption = s_dpparam_robot_accel_time, .flags = kEdit,
     .min = 0.1, .max = 10, .def = 2, .decimals = 1},
    {.make = row<&tdevice_rows::main_computer>, .caption = s_dbparam_main_computer},
    {.make = row<&tdevice_rows::odometry>, .caption = s_dbparam_odometry, .contents = kOdometry},
    {.make = row<&tdevice_rows::master_beacon>, .caption = s_dbparam_master_beacon},
    {.make = row<&tdevice_rows::slave_beacon>, .caption = s_dbparam_slave_beacon},
    {.make = row<&tdevice_rows::lidars>, .caption = s_dbparam_lidars},
    {.make = row<&tdevice_rows::motors>, .caption = s_dbparam_robot_motors, .contents = kMotors},
    {.make = row<&tdevice_rows::robot_imu>, .caption = s_dbparam_robot_imu},
    {.make = row<&tdevice_rows::ekf>, .caption = s_dbparam_ekf_group, .contents = kRobotEkf},
    {.make = row<&tdevice_rows::sound>, .caption = s_dbparam_robot_sound, .contents = kSound},
    {.make = row<&tdevice_rows::leds>, .caption = s_dbparam_robot_leds_group, .contents = kLeds},
    {.make = row<&tdevice_rows::buttons>, .caption = s_dbparam_robot_buttons},
    {.make = row<&tdevice_rows::time_from_reset>, .caption = s_dbparam_worktime, .flags = kShown,
     .notes = rn_value_unknown},
    {.make = rssi_row<&tdevice_rows::rssi>, .caption = s_dbparam_radio_rssi, .flags = kShown,
     .notes = rn_unbounded | rn_value_unknown},
    {.make = row<&tdevice_rows::rssi_to>, .caption = s_dbparam_radio_rssi, .flags = kShown, .notes = rn_unbounded},
    {.make = row<&tdevice_rows::rssi_to_rhu>, .caption = s_dbparam_radio_rssi, .flags = kShown,
     .notes = rn_unbounded},
    {.make = row_in<&tdevice_rows::rssi_from_beacon, 0>, .caption = s_dbparam_radio_rssi, .flags = kShown,
     .notes = rn_unbounded},
    {.make = row_in<&tdevice_rows::rssi_from_beacon, 1>, .caption = s_dbparam_radio_rssi, .flags = kShown,
     .notes = rn_unbounded},
    {.make = row_in<&tdevice_rows::rssi_from_beacon, 2>, .caption = s_dbparam_radio_rssi, .flags = kShown,
     .notes = rn_unbounded},
    {.make = row_in<&tdevice_rows::rssi_from_beacon, 3>, .caption = s_dbparam_radio_rssi, .flags = kShown,
     .notes = rn_unbounded},
    {.make = row<&tdevice_rows::system_profile>, .caption = s_dbparam_system_profile, .flags = 0,
     .values = [](const tdevice_rows&) { return &system_profile_values(); },
     .notes = rn_no_click_cycles, .journal_key = "radio.system_profile_band", .journal_category = 64},
    {.shared = radio_row<0, &tradio_set_rows::fcarrier>},
    {.shared = radio_row<1, &tradio_set_rows::fcarrier>},
    {.shared = radio_row<0, &tradio_set_rows::channel>},
    {.shared = radio_row<1, &tradio_set_rows::channel>},
    {.make = row<&tdevice_rows::device_address>, .caption = s_dbparam_radio_address,
     .flags = prf_value_before_data, .min = 1, .max = 254, .def = 1, .prompt = s_rp_address,
     .notes = rn_overdue_exempt, .journal_key = "radio.address", .journal_category = 61},
    {.make = row<&tdevice_rows::long_time_sleep>, .caption = s_dbparam_long_time_sleep, .flags = kEdit},
    {.make = row<&tdevice_rows::window_of_averaging>, .caption = s_dbparam_mobile_filter_window_size,
     .flags = kEdit, .min = 0, .max = 16},
    {.make = row<&tdevice_rows::distance_filter>, .caption = s_dbparam_mobile_distance_filter_size, .flags = kEdit,
     .min = 0, .max = 16},
    {.make = row<&tdevice_rows::max_roviks_readout>, .caption = s_dbparam_max_roviks_per_cycle, .flags = kEdit,
     .min = 1, .max = 255, .def = 10},
    {.make = row<&tdevice_rows::high_resolution_mode>, .caption = s_dbparam_highres, .flags = kEdit, .def = 1},
    {.make = row<&tdevice_rows::detect_new_beacons>, .caption = s_dbparam_accept_devices, .flags = kEdit, .def = 1},
    {.make = row<&tdevice_rows::beacons_auto_join>, .caption = s_dbparam_submap_autojoin, .flags = kEdit, .def = 1},
    {.make = row<&tdevice_rows::beacon_submap_height>, .caption = s_dbparam_height_m, .flags = kEdit, .min = -320,
     .max = 320, .decimals = 3},
    {.make = row<&tdevice_rows::height>, .caption = s_dbparam_height_m, .flags = kEdit, .min = -320, .max = 320,
     .decimals = 3},
    {.make = row<&tdevice_rows::air_temperature>, .caption = s_dpbaram_temperature, .flags = kEdit, .min = -20,
     .max = 60, .def = 23, .prompt = s_rp_temperature},
    {.make = row<&tdevice_rows::measured_temperature>, .caption = s_dpbaram_temperature_measured, .flags = kShown,
     .min = -200, .max = 200, .def = 23, .prompt = s_rp_temperature, .notes = rn_no_range_shown | rn_value_unknown},
    {.make = row<&tdevice_rows::submaps_islands>, .caption = s_submap_islands, .flags = kEdit},
    {.make = row<&tdevice_rows::all_roviks_every_cycle>, .caption = s_dbparam_all_roviks_every_cycle,
     .flags = kEdit},
    {.make = row<&tdevice_rows::address_of_rovik_on_robot>, .caption = s_dbparam_robot_rovik, .flags = kEdit,
     .min = 0, .max = 255},
    {.make = row<&tdevice_rows::imu_sensor>, .caption = s_dbparam_worker_imu_sensor, .flags = kEdit, .min = 0,
     .max = 255, .notes = rn_modify_on_set},
    {.make = row<&tdevice_rows::ultrasonic_frequency>, .caption = s_dbparam_usound_freq, .flags = 0, .min = 100,
     .max = 65000, .def = 31000, .prompt = s_rp_usound_freq},
    {.shared = list_row<&tlist_rows::trilat_start_adr>},
    {.shared = list_row<&tlist_rows::tril4first>},
    {.shared = list_row<&tlist_rows::extra_beacons>},
    {.shared = list_row<&tlist_rows::helper_beacon>},
    {.shared = list_row<&tlist_rows::helper_deviation>},
    {.shared = list_row<&tlist_rows::attach_rovik>},
    {.shared = list_row<&tlist_rows::dimension_2d3d>},
    {.shared = list_row<&tlist_rows::dimension_view>},
    {.shared = list_row<&tlist_rows::use_for_z>},
    {.shared = list_row<&tlist_rows::roviks_height>},
    {.shared = list_row<&tlist_rows::max_range_mode>},
    {.shared = list_row<&tlist_rows::max_range_limit>},
    {.shared = list_row<&tlist_rows::thickness_mode>},
    {.shared = list_row<&tlist_rows::zone_top>},
    {.shared = list_row<&tlist_rows::zone_bottom>},
    {.shared = list_row<&tlist_rows::x_shift>},
    {.shared = list_row<&tlist_rows::y_shift>},
    {.shared = list_row<&tlist_rows::z_shift>},
    {.shared = list_row<&tlist_rows::angle_rot>},
    {.shared = list_row<&tlist_rows::plane_rot_x>},
    {.shared = list_row<&tlist_rows::plane_rot_y>},
    {.shared = list_row<&tlist_rows::plane_rot_z>},
    {.shared = list_row<&tlist_rows::measure_temperature>},
    {.shared = list_row<&tlist_rows::measure_interval>},
    {.shared = list_row<&tlist_rows::calibrating_beacons>},
    {.shared = list_row<&tlist_rows::temperature_source>},
    {.shared = list_row<&tlist_rows::temperature_source_submap>},
    {.make = row<&tdevice_rows::advanced_settings>, .caption = s_dbparam_router_advanced_setings,
     .contents = kAdvancedSettings},
    {.make = row<&tdevice_rows::realtime_player>, .caption = s_dbparam_realtime_player, .contents = kRealtimePlayer},
    {.shared = list_row<&tlist_rows::player_group>},
    {.make = row<&tdevice_rows::spot_filtering>, .caption = s_dbparam_router_spot_filtering, .notes = rn_unchecked,
     .contents = kSpotFiltering},
    {.make = row<&tdevice_rows::map_settings>, .caption = s_dbparam_map_settings},
    {.make = row<&tdevice_rows::automatic_map_build>, .caption = s_dbparam_adb_params,
     .contents = kAutomaticMapBuild},
    {.make = row<&tdevice_rows::imu>, .caption = s_dbparam_imu, .contents = kImu},
    {.make = row<&tdevice_rows::sensor_fusion>, .caption = s_dbparam_imu_fusion, .contents = kSensorFusion},
    {.make = row<&tdevice_rows::rhu_post_processing>, .caption = s_dbparam_rhu_pp, .hint = kRhuHint},
    {.make = row<&tdevice_rows::radio>, .caption = s_dbparam_radio, .contents = kRadio},
    {.make = row<&tdevice_rows::radio_stream>, .caption = s_dbparam_radio_stream, .contents = kRadioStream},
    {.make = row<&tdevice_rows::ultrasound>, .caption = s_dbparam_usound, .contents = kUltrasound},
    {.make = row<&tdevice_rows::ultrasound2>, .caption = s_dbparam_usound, .contents = kSystemUltrasound},
    {.make = row<&tdevice_rows::turn_off_functions>, .caption = s_dbparam_turn_off_functions,
     .contents = kTurnOffFunctions},
    {.make = row<&tdevice_rows::interfaces>, .caption = s_dbparam_interfaces, .contents = kInterfaces},
    {.make = row<&tdevice_rows::georeferencing>, .caption = s_dbparam_georeferencing, .contents = kGeoreferencing},
    {.make = row<&tdevice_rows::sleep>, .caption = s_dbparam_sleep_group, .contents = kSleep},
    {.make = row<&tdevice_rows::misc_settings>, .caption = s_dbparam_misc_settings, .contents = kMiscSettings},
    {.make = row<&tdevice_rows::rovik_location_shift>, .caption = s_dbparam_rovik_shift,
     .contents = kRovikLocationShift},
    {.make = row<&tdevice_rows::roviks_pairing>, .caption = s_dbparam_rovik_pairing, .contents = kRoviksPairing},
    {.make = row<&tdevice_rows::alarm_settings>, .caption = s_dbparam_alarm_settings, .contents = kAlarmSettings},
    {.make = row<&tdevice_rows::wifi_udp>, .caption = s_dbparam_wifi_udp_params, .contents = kWifiUdp},
    {.make = row<&tdevice_rows::debugging>, .caption = s_dbparam_debug, .contents = kDebugging},
    {.shared = list_row<&tlist_rows::beacons_visible>},
    {.shared = list_row<&tlist_rows::zones_visible>},
    {.shared = list_row<&tlist_rows::zones_active>},
    {.shared = list_row<&tlist_rows::grid_visible>},
    {.shared = list_row<&tlist_rows::axes_visible>},
    {.shared = list_row<&tlist_rows::pair_angle_visible>},
    {.shared = list_row<&tlist_rows::beacons_view>},
    {.shared = list_row<&tlist_rows::submap_beacons_visible>},
    {.shared = list_row<&tlist_rows::submap_zone_visible>},
};

// Contents of speed_control_settings, so it has to stand before kUnplaced, which refers to it.
// Each gain is limited to 0..255, the range of one unsigned byte.
const spec kSpeedControl[] = {
    {.make = row<&tdevice_rows::pid_speed_p>, .caption = s_dbparam_robot_pid_speed_p, .flags = kEdit, .min = 0,
     .max = 255},
    {.make = row<&tdevice_rows::pid_speed_i>, .caption = s_dbparam_robot_pid_speed_i, .flags = kEdit, .min = 0,
     .max = 255},
    {.make = row<&tdevice_rows::pid_speed_d>, .caption = s_dbparam_robot_pid_speed_d, .flags = kEdit, .min = 0,
     .max = 255},
};

// The angle counterpart, held by angle_control_settings. The rows have the same limits as the
// speed gains but separate members, so the two sets can differ.
const spec kAngleControl[] = {
    {.make = row<&tdevice_rows::pid_angle_p>, .caption = s_dbparam_robot_pid_ang_p, .flags = kEdit, .min = 0,
     .max = 255},
    {.make = row<&tdevice_rows::pid_angle_i>, .caption = s_dbparam_robot_pid_ang_i, .flags = kEdit, .min = 0,
     .max = 255},
    {.make = row<&tdevice_rows::pid_angle_d>, .caption = s_dbparam_robot_pid_ang_d, .flags = kEdit, .min = 0,
     .max = 255},
};

// Rows the record keeps but the panel never shows.
const spec kUnplaced[] = {
    {.make = row<&tdevice_rows::extrapolation>, .caption = s_dbparam_router_extrapolation, .flags = kEdit, .def = 1},
    {.make = row<&tdevice_rows::left_motor_power>, .caption = s_dbparam_robot_left_motor_power, .flags = kEdit,
     .min = 0, .max = 100},
    {.make = row<&tdevice_rows::right_motor_power>, .caption = s_dbparam_robot_right_motor_power, .flags = kEdit,
     .min = 0, .max = 100},
    {.make = row<&tdevice_rows::max_direction_error>, .caption = s_dbparam_robot_angle_no_cor, .flags = kEdit,
     .min = 0, .max = 100, .def = 100},
    {.make = row<&tdevice_rows::compass_x>, .caption = s_dbparam_inert_compass_x, .flags = kShown, .decimals = 3,
     .notes = rn_unbounded},
    {.make = row<&tdevice_rows::compass_y>, .caption = s_dbparam_inert_compass_y, .flags = kShown, .decimals = 3,
     .notes = rn_unbounded},
    {.make = row<&tdevice_rows::compass_z>, .caption = s_dbparam_inert_compass_z, .flags = kShown, .decimals = 3,
     .notes = rn_unbounded},
    {.make = row<&tdevice_rows::rotation>, .caption = s_dbparam_inert_rotate_hor, .flags = prf_read_only,
     .decimals = 1, .notes = rn_unbounded},
    {.make = row<&tdevice_rows::obstacles_probe>, .caption = s_dbparam_usound_obstacles_probe, .flags = kEdit},
    {.make = row<&tdevice_rows::threshold_to_noise>, .caption = s_dbparam_usound_rx_threshold_db, .flags = kEdit,
     .min = 3, .max = 100, .def = 10, .prompt = s_rp_usound_detection_threshold},
    {.make = row<&tdevice_rows::fill_lost_stream_frames>, .caption = s_dbparam_stream_fill_lost_frames,
     .flags = kEdit, .notes = rn_always_value, .hint = kFillHint, .def_from_settings = stream_fill_setting},
    {.make = row<&tdevice_rows::improved_sleep_mode>, .caption = s_dbparam_improved_sleep_mode_mode, .flags = kEdit,
     .def = 1},
    {.make = row<&tdevice_rows::improved_sleep_period>, .caption = s_dbparam_improved_sleep_period, .flags = kEdit,
     .min = 1, .max = 30, .def = 10},
    {.make = row<&tdevice_rows::rotation_control_settings>, .caption = s_sbparam_robot_rotation_ctrl_settings},
    {.make = row<&tdevice_rows::speed_control_settings>, .caption = s_sbparam_robot_speed_ctrl_settings,
     .contents = kSpeedControl},
    {.make = row<&tdevice_rows::angle_control_settings>, .caption = s_sbparam_robot_angle_ctrl_settings,
     .contents = kAngleControl},
};

}  // namespace

// Works in three stages: attach the list rows and create both roots, build the rows from the
// tables, then adjust single rows through the pointers the build has stored. An adjustment moved
// above build_rows would use pointers that are not set yet. Without a stored calibration, the
// calibration rows keep what their table entries gave them.
void build_device_tree(trobot_vodudoduz_parameters_basedev& device, tsymb_vodudoduz_devices_list* list,
                       tlist_rows* list_rows, tdevice_rows& rows,
                       std::unique_ptr<tvodudoduz_parameters_group>& holder,
                       const std::optional<stored_calibration>& stored) {
  // Passed to each `make` and `shared` function; the rows that geo_row and rssi_row create take
  // their list and device from it.
  const tree_context context{list, &device};
  // Must come before build_rows: list_row reads this pointer while the tables are worked through,
  // and the shared list entries would otherwise yield null.
  rows.list_rows = list_rows;
  // The root has s_nil as its caption. linked_caption recognises it by that and leaves it out of
  // names of the form "group/row".
  device.root = std::make_unique<tvodudoduz_parameters_group>(list, &device, s_nil);
  // Handed back through the caller's reference. The kUnplaced rows hang here and not under
  // device.root, so a dump of the root does not list them, though rows still points to them.
  holder = std::make_unique<tvodudoduz_parameters_group>(list, &device, s_nil);
  // Fills rows as it goes, including the members that belong to nested groups, because an entry's
  // `contents` table is built along with its group.
  build_rows<tdevice_rows>(device.root.get(), kTopLevel, rows, context);
  build_rows<tdevice_rows>(holder.get(), kUnplaced, rows, context);
  // Device 0 shows "No data" in its address rows until it answers; every other record
  // shows its own address from the start.
  if (device.address == 0) {
    // The three pointers are used without a null test, so the tables have to make each of these
    // address rows for every kind of device.
    for (tvodudoduz_parameter_int* r : {rows.device_address, rows.main_device_address, rows.stream_device_address})
      r->show_no_data = true;
  }
  // ultrasonic_frequency has no flags in its table entry. Without feature 1 it gets here the same
  // commit setting that kEdit gives other rows.
  if (!current_profile().feature(1)) {
    rows.ultrasonic_frequency->commit_without_write = true;
    rows.ultrasound_frequency->commit_without_write = true;
  }
  // The device keeps the radio profile as its code, not as the entry's place.
  for (tvodudoduz_parameter_enum* r : {rows.radio_profile, rows.radio_profile_stream}) r->set_codes({0, 1, 4, 2, 3});
  // "archive set (not a profile)" only shows a code the device reports; it is never chosen.
  rows.fusion_loop_profile->set_allowed(rows.fusion_loop_profile->entry_count() - 1, false);
  // The absolute calibration of the address is the operator's setting, kept per address.
  if (stored) {
    // Runs after the build, so the operator's stored values replace the table defaults. An empty
    // optional skips both rows together; there is no case where just one of them is restored.
    rows.abs_calibration_on->set_enabled(stored->abs_calibration);
    rows.distance_sliding_window->set_value(stored->sliding_window);
  }
  // Links the password row to the row that controls whether it is shown. Both have to exist by
  // now, or a null pointer would be stored here.
  rows.wifi_password->show_password = rows.show_password;
  // The four rows come from one array and share a caption, so the slot number is what tells them
  // apart: element 2 gets slot 2. The count comes from the array, but a longer array would also
  // need further entries in kTopLevel, since each element is dereferenced here.
  for (size_t slot = 0; slot < rows.rssi_from_beacon.size(); ++slot)
    rows.rssi_from_beacon[slot]->slot = int32_t(slot);
  device.root->expanded = true;
  // The address is entered first, and then the whole root is set to no data. A row whose
  // show_no_data is off goes on showing its value, which is how a record other than device 0
  // displays its address before it has answered.
  rows.device_address->set_value(device.address);
  device.root->set_no_data();
}

namespace {

// The casts find out the kind of row, since the base class has no common range. Numeric rows give
// their limits, choice rows their captions, and other kinds, such as groups, an empty text.
std::string range_text(tvodudoduz_parameter& r) {
  if (auto* f = dynamic_cast<tvodudoduz_parameter_float_abstract*>(&r)) {
    // One infinite bound is enough. The number of decimals is still printed because no limits are
    // left to show it: a row with 3 decimals reads "unbounded, 3 dec.".
    if (!std::isfinite(f->min) || !std::isfinite(f->max)) return "unbounded, " + std::to_string(f->decimals) + " dec.";
    // The limits are written with the row's own decimals: 0.1 and 25.5 with one decimal give
    // "0.1..25.5".
    return float_to_text(f->min, f->decimals, false) + ".." + float_to_text(f->max, f->decimals, false);
  }
  if (auto* i = dynamic_cast<tvodudoduz_parameter_int_abstract*>(&r)) {
    // Both conditions are required. A row that merely hides its range still has its real limits
    // printed, so a dump reveals limits that the panel does not show.
    if (!i->show_range && i->min == -2147483647) return "unbounded";
    return std::to_string(i->min) + ".." + std::to_string(i->max);
  }
  if (auto* e = dynamic_cast<tvodudoduz_parameter_enum*>(&r)) {
    std::string text;
    // The separator precedes each caption except the first, so three choices read "A / B / C" and
    // an empty list gives an empty text.
    for (int32_t n = 0; n < e->entry_count(); ++n) text += (n ? " / " : "") + e->values->caption(n);
    return text;
  }
  return {};
}

// A linked row named by its group and caption: "Ultrasound/Max. speed, m/s".
std::string linked_caption(tvodudoduz_parameter* r) {
  // Has to accept null: flags_text composes its "linked to" words before it knows whether they are
  // wanted, so this is also called for rows without a link.
  if (!r) return {};
  std::string caption = r->caption();
  // Removes leading blanks. For a caption of blanks alone, find_first_not_of returns npos, and the
  // erase then empties the text.
  caption.erase(0, caption.find_first_not_of(' '));
  // A row directly under a root, or without a parent, is named by its caption alone; the group's
  // name is added only where there is one to show.
  if (r->parent && r->parent->caption_id != s_nil) {
    std::string group = r->parent->caption();
    group.erase(0, group.find_first_not_of(' '));
    return group + "/" + caption;
  }
  return caption;
}

// Lists how a row departs from a plain one, as words in a fixed order separated by spaces. The
// order follows the code, so moving an add call changes the dump of each row that has the word.
// `shared` comes from the caller, because it is a property of the placement and not of the row.
std::string flags_text(tvodudoduz_parameter& r, bool shared) {
  std::string text;
  // Puts a space before each word except the first. The word is an ordinary argument and is
  // composed even when `on` is false, so building it must work for rows that lack the property.
  auto add = [&](bool on, const char* word) {
    if (on) text += text.empty() ? word : std::string(" ") + word;
  };
  add(r.read_only, "read-only");
  add(r.commit_without_write, "commit");
  add(r.no_caption_notify, "quiet");
  add(r.excluded_from_write_test, "no-write-test");
  // The next three tests are inverted: the normal state stays silent, and the word appears when
  // the "No data" display, the visibility or the known value is missing.
  add(!r.show_no_data, "always-value");
  add(!r.visible, "hidden");
  add(!r.value_known, "value-unknown");
  add(r.overdue_exempt, "overdue-exempt");
  // Joins the key and its category: the device_address row gives "key radio.address/61". The
  // temporary string lives until the end of the full expression, so its c_str() stays valid during
  // the call.
  add(!r.journal_key.empty(), ("key " + r.journal_key.str() + "/" + std::to_string(r.journal_category)).c_str());
  add(!r.hint_text.empty(), "hint");
  add(shared, "shared");
  if (auto* e = dynamic_cast<tvodudoduz_parameter_enum*>(&r)) {
    add(!e->click_cycles, "list");
    add(!e->mark_on_change, "no-mark");
  }
  if (auto* i = dynamic_cast<tvodudoduz_parameter_int_abstract*>(&r)) {
    add(i->modify_on_set, "modify-on-set");
    // An unlinked row passes null to linked_caption and gets an empty name back; add then drops
    // the whole text because the condition is false.
    add(i->linked_row != nullptr, ("linked to " + linked_caption(i->linked_row)).c_str());
    // A second link gets its own words, so a row tied to two others reads "linked to ... and to
    // ...".
    add(i->linked_row2 != nullptr, ("and to " + linked_caption(i->linked_row2)).c_str());
  }
  if (auto* f = dynamic_cast<tvodudoduz_parameter_float_abstract*>(&r)) {
    add(f->modify_on_set, "modify-on-set");
    add(f->linked_row != nullptr, ("linked to " + linked_caption(f->linked_row)).c_str());
  }
  if (auto* e = dynamic_cast<tvodudoduz_parameter_enum*>(&r)) {
    add(e->linked_row != nullptr, ("linked to " + linked_caption(e->linked_row)).c_str());
    std::string barred;
    // Collects the positions of the choices that may not be picked: if positions 2 and 4 are not
    // allowed, the text is "barred 2,4". Positions are counted from 0 and are not the codes sent
    // to the device.
    for (int32_t n = 0; n < int32_t(e->allowed.size()); ++n)
      if (!e->allowed[size_t(n)]) barred += (barred.empty() ? "" : ",") + std::to_string(n);
    add(!barred.empty(), ("barred " + barred).c_str());
    bool coded = false;
    // Codes are listed only if at least one differs from its position. The sequence 0, 1, 4, 2, 3
    // differs from position 2 on and prints "codes 0,1,4,2,3"; the sequence 0, 1, 2 prints
    // nothing.
    for (int32_t n = 0; n < e->entry_count(); ++n) coded |= e->code_at(n) != n;
    if (coded) {
      std::string codes;
      for (int32_t n = 0; n < e->entry_count(); ++n) codes += (n ? "," : "") + std::to_string(e->code_at(n));
      add(true, ("codes " + codes).c_str());
    }
  }
  // Tells the state of the group when dumped. It does not limit the dump, since dump_group goes
  // into closed groups as well.
  if (auto* g = dynamic_cast<tvodudoduz_parameters_group*>(&r)) add(g->expanded, "open");
  if (auto* b = dynamic_cast<tvodudoduz_parameters_group_with_checkbox*>(&r)) add(!b->checked(), "unchecked");
  return text;
}

// Writes the children of one group, each followed at once by its own children, so the text reads
// from top to bottom like a fully opened tree. The group passed in gets no line here; its caller
// has already written it, except for the root.
void dump_group(tvodudoduz_parameters_group& group, int depth, std::string& out) {
  for (const auto& slot : group.children) {
    tvodudoduz_parameter& r = *slot.row;
    // A shared row has one parent field but can be placed in several trees. It points to this
    // group while the caption is read and is then put back; otherwise dumping one device would
    // leave the common rows attached to that device's tree.
    tvodudoduz_parameters_group* saved = r.parent;
    r.parent = &group;
    std::string caption = r.caption();
    r.parent = saved;
    // Blanks at the front of the caption are dropped because the dump makes its own indentation
    // from the depth.
    caption.erase(0, caption.find_first_not_of(' '));
    // Five fields separated by " | ": kind, caption, value, range and flags. The indentation is
    // two blanks per level, so a row at depth 2 starts after four. Value, range and flags are read
    // with the row's own parent back in place.
    out += std::string(size_t(depth) * 2, ' ') + r.kind_name() + " | " + caption + " | " + r.value_text() + " | " +
           range_text(r) + " | " + flags_text(r, slot.placed) + "\n";
    // The recursion ends at rows that are not groups. It relies on the tree having no cycle: a
    // group placed somewhere beneath itself would never finish.
    if (auto* g = dynamic_cast<tvodudoduz_parameters_group*>(&r)) dump_group(*g, depth + 1, out);
  }
}

}  // namespace

// The root gets no line of its own, so its children start at the left margin, and a tree without
// rows gives an empty text. The root is not const because dump_group changes parent pointers for a
// moment; do not run it while other code reads the same rows.
std::string dump_tree(tvodudoduz_parameters_group& root) {
  std::string out;
  dump_group(root, 0, out);
  return out;
}

}  // namespace vz
