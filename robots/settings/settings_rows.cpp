/*
 * Builds the robot settings rows of a device record and fits them to the robot model and the
 * chosen modes. Constant tables describe the rows, and build_into makes them under groups of the
 * record's tree while trobot_settings_rows keeps the pointers. The configure_device_rows methods
 * set the record's marks, build the rows and store the model. The mode rules then show, hide or
 * recaption rows from the move, rotate and angle modes, at the end of the robot's configuring and
 * again when a trobot_mode_row takes a value, which relies on the stored model.
 */
#include "robots/settings/settings_rows.h"

#include <memory>
#include <span>

#include "devices/params/row_table.h"
#include "devices/records/device_record.h"
#include "robots/payload/robot_payload_base.h"

namespace vz {

namespace {

using R = trobot_settings_rows;
using row_spec = trow_spec<R>;
// Binds a member of the settings struct at compile time, so the .make entry of a table decides
// where the row's pointer is kept.
template <auto M>
constexpr auto row = row_member<M, R>;
// The same for one slot of an array member, such as filter_axis[2]; the index is fixed at compile
// time too.
template <auto M, size_t I>
constexpr auto row_at_index = row_element<M, I, R>;

// The tables give this flag to the rows an operator may change; the noise and median rows take
// prf_read_only instead.
constexpr int32_t kEdit = prf_commit_without_write;

// Entry order matters here: a row's value is the place of its entry, and the mode rules compare
// those places as plain numbers. Inserting an entry in the middle would shift the meaning of the
// later ones.
struct settings_lists {
  tenumsvals apply_rate{{"100 Hz", "8 Hz"}};
  // apply_mode_rules reads 0 as PID, 1 as successive approximation, 2 as constant power and 3 as
  // table power.
  tenumsvals move_mode{{"PID", "Successive approximation", "Constant power", "Table power"}};
  // show_rotation_rows tests places 1 to 4; place 4, Run/brake, is the one that brings up the
  // brake row on the q58.
  tenumsvals rotate_mode{
      {"Rule based mode 1", "Successive approximation", "Constant power", "Table power", "Run/brake"}};
  // Places 0 and 3 are both PID modes and share their rows, although they stand at opposite ends
  // of the list.
  tenumsvals angle_mode{{"PID by angle", "Mode 2", "Table power", "PID by path deviation"}};
  tenumsvals button_action{{"none", "forward", "backward", "clockwise", "counterclockwise", "pause/continue",
                            "script based function"}};
  tenumsvals wake_led{{"generic blink", "status 1", "status 2", "status 3", "status 4"}};
  tenumsvals light_up{{"auto", "off", "on"}};
  // The place is not the speed: 0 means 500000 and 6 means 115200.
  tenumsvals uart_speed{{"500000", "4800", "9600", "19200", "38400", "57600", "115200"}};
};

// The lists are made on the first call and live until the program ends, so the pointers list_of
// hands out stay valid and do not depend on the order in which source files are initialised.
const settings_lists& lists() {
  static const settings_lists l;
  return l;
}

// Gives every list its own plain function, whose address a constant table can hold; the list
// itself is fetched only when the function is called. The rows argument is unused because these
// lists do not vary with the device.
template <tenumsvals settings_lists::* L>
const tenumsvals* list_of(const R&) {
  return &(lists().*L);
}

// ---- The rows of each group, in display order ----

const row_spec kMotorsPowers[] = {
    {.make = row<&R::max_power>, .caption = s_dbparam_robot_max_power, .flags = kEdit, .min = 1, .max = 100,
     .def = 100},
    {.make = row<&R::min_power>, .caption = s_dbparam_robot_min_power, .flags = kEdit, .min = 0, .max = 100,
     .def = 10},
};

// The distance row belongs to no group of its own; it sits with the motors, whose file
// carries it, so the operator can see and change it.
const row_spec kMotorsLimits[] = {
    {.make = row<&R::power_apply_rate>, .caption = s_rs_apply_rate, .flags = kEdit,
     .values = list_of<&settings_lists::apply_rate>},
    {.make = row<&R::target_point_distance>, .caption = s_rs_target_point_distance, .flags = kEdit, .min = 1,
     .max = 100, .def = 2},
    {.make = row<&R::timeout_of_stucking>, .caption = s_dbparam_robot_timeout_of_stucking, .flags = kEdit,
     .min = 1,
     .max = 255, .def = 60},
    {.make = row<&R::move_mode>, .caption = s_rs_move_mode, .flags = kEdit,
     .values = list_of<&settings_lists::move_mode>},
};

// move_stop_distance is also the row by which build_settings_rows tells that this table was built,
// so taking it out means choosing another row for that test.
const row_spec kSpeedControl[] = {
    {.make = row<&R::move_start_power>, .caption = s_rs_move_start_power, .flags = kEdit, .min = 1,
     .max = 100,
     .def = 10},
    {.make = row<&R::move_time_quantum>, .caption = s_rs_move_time_quantum, .flags = kEdit, .min = 0.01,
     .max = 2.5,
     .def = 0.1, .decimals = 2},
    {.make = row<&R::move_power_up>, .caption = s_rs_move_power_up, .flags = kEdit, .min = 1.01, .max = 100,
     .def = 2,
     .decimals = 2},
    {.make = row<&R::move_power_down>, .caption = s_rs_move_power_down, .flags = kEdit, .min = 0.01,
     .max = 0.99,
     .def = 0.7, .decimals = 2},
    {.make = row<&R::move_hysteresis>, .caption = s_rs_move_hysteresis, .flags = kEdit, .min = 1.1,
     .max = 10, .def = 2,
     .decimals = 1},
    {.make = row<&R::move_linear_start>, .caption = s_rs_move_linear_start, .flags = kEdit},
    {.make = row<&R::move_stop_distance>, .caption = s_rs_move_stop_distance, .flags = kEdit, .min = 0,
     .max = 1,
     .decimals = 2},
};

// A table of one row, because the mode must stand in the motors group between the speed control
// and rotation control subgroups, and those are moved in by separate calls.
const row_spec kRotateMode[] = {
    {.make = row<&R::rotate_mode>, .caption = s_rs_rotate_mode, .flags = kEdit,
     .values = list_of<&settings_lists::rotate_mode>},
};

// rotate_k2, rotate_k3 and rotate_time_quantum serve two purposes: in rotate mode 3
// show_rotation_rows gives them other captions. The ranges here are not switched with the caption,
// so a changed limit applies to both uses.
const row_spec kRotationControl[] = {
    {.make = row<&R::rotation_speed>, .caption = s_rs_rotation_speed, .flags = kEdit, .min = 1, .max = 100,
     .def = 30},
    {.make = row<&R::rotate_start_power>, .caption = s_rs_rotate_start_power, .flags = kEdit, .min = 1,
     .max = 100,
     .def = 10},
    {.make = row<&R::rotate_n1>, .caption = s_rs_rotate_n1, .flags = kEdit, .min = 1, .max = 20, .def = 5},
    {.make = row<&R::rotate_power_p2>, .caption = s_rs_rotate_power_p2, .flags = kEdit, .min = 1,
     .max = 200, .def = 10},
    {.make = row<&R::rotate_n2>, .caption = s_rs_rotate_n2, .flags = kEdit, .min = 1, .max = 200, .def = 5},
    {.make = row<&R::rotate_k2>, .caption = s_rs_rotate_k2, .flags = kEdit, .min = 0.01, .max = 2.5,
     .def = 0.5,
     .decimals = 2},
    {.make = row<&R::rotate_time_quantum>, .caption = s_rs_rotate_time_quantum, .flags = kEdit, .min = 0.01,
     .max = 2.5, .def = 0.1, .decimals = 2},
    {.make = row<&R::rotate_n3>, .caption = s_rs_rotate_n3, .flags = kEdit, .min = 1, .max = 200, .def = 5},
    {.make = row<&R::rotate_k3>, .caption = s_rs_rotate_k3, .flags = kEdit, .min = 0.01, .max = 1, .def = 0.5,
     .decimals = 2},
    {.make = row<&R::rotate_delta3>, .caption = s_rs_rotate_delta3, .flags = kEdit, .min = 1, .max = 200,
     .def = 20},
    {.make = row<&R::rotate_delta4>, .caption = s_rs_rotate_delta4, .flags = kEdit, .min = 1, .max = 90,
     .def = 10},
    {.make = row<&R::auto_brake>, .caption = s_rs_auto_brake, .flags = kEdit},
};

// Kept apart from the angle control rows for the same reason as the rotate mode: it goes into the
// motors group just before the subgroup it governs.
const row_spec kAngleMode[] = {
    {.make = row<&R::angle_mode>, .caption = s_dbparam_robot_angle_ctrl_mode, .flags = kEdit,
     .values = list_of<&settings_lists::angle_mode>},
};

// high_angle_power doubles as the PID scale in angle modes 0 and 3, with the same range of 1 to
// 100; lock_zero_speed marks this table as built.
const row_spec kAngleControl[] = {
    {.make = row<&R::angle_correction_time>, .caption = s_rs_angle_correction_time, .flags = kEdit,
     .min = 0.01,
     .max = 2.5, .def = 0.3, .decimals = 2},
    {.make = row<&R::angle_correction_power>, .caption = s_rs_angle_correction_power, .flags = kEdit,
     .min = 1,
     .max = 100, .def = 10},
    {.make = row<&R::min_angle_error>, .caption = s_rs_min_angle_error, .flags = kEdit, .min = 0,
     .max = 200, .def = 10},
    {.make = row<&R::road_width>, .caption = s_rs_road_width, .flags = kEdit, .min = 0, .max = 2.5,
     .def = 0.5,
     .decimals = 2},
    {.make = row<&R::high_angle_error>, .caption = s_rs_high_angle_error, .flags = kEdit, .min = 1,
     .max = 200,
     .def = 10},
    {.make = row<&R::high_angle_time>, .caption = s_rs_high_angle_time, .flags = kEdit, .min = 0,
     .max = 2.5, .def = 0.5,
     .decimals = 2},
    {.make = row<&R::high_angle_power>, .caption = s_rs_high_angle_power, .flags = kEdit, .min = 1,
     .max = 100,
     .def = 10},
    {.make = row<&R::lock_zero_speed>, .caption = s_rs_lock_zero_speed, .flags = kEdit},
};

const row_spec kEkf[] = {
    {.make = row<&R::extra_correction>, .caption = s_rs_extra_correction, .flags = kEdit},
    {.make = row<&R::odo_scale_x>, .caption = s_rs_odo_scale_x, .flags = kEdit, .min = 0, .max = 2.5,
     .def = 1,
     .decimals = 2},
    {.make = row<&R::odo_scale_y>, .caption = s_rs_odo_scale_y, .flags = kEdit, .min = 0, .max = 2.5,
     .def = 1,
     .decimals = 2},
    {.make = row<&R::odo_shift>, .caption = s_rs_odo_shift, .flags = kEdit, .min = 0, .max = 2.5, .def = 1,
     .decimals = 2},
};

// Built into the odometry group before kOdometryCharging, which puts the log switch above the
// charging rows.
const row_spec kOdometryLog[] = {
    {.make = row<&R::realtime_motors_log>, .caption = s_rs_realtime_motors_log, .flags = kEdit},
};

constexpr uint32_t kReported = rn_no_range_shown | rn_hidden;
// The three noise and three median rows are read-only, with a wide range of -100000 to 100000; the
// filter rows after them can be edited. filter_axis[2] comes last and stands for the whole table
// in the created test.
const row_spec kImu[] = {
    {.make = row_at_index<&R::noise, 0>, .caption = s_rs_noise_x, .flags = prf_read_only, .min = -100000,
     .max = 100000, .notes = kReported},
    {.make = row_at_index<&R::noise, 1>, .caption = s_rs_noise_y, .flags = prf_read_only, .min = -100000,
     .max = 100000, .notes = kReported},
    {.make = row_at_index<&R::noise, 2>, .caption = s_rs_noise_z, .flags = prf_read_only, .min = -100000,
     .max = 100000, .notes = kReported},
    {.make = row_at_index<&R::median_short, 0>, .caption = s_rs_median_x, .flags = prf_read_only,
     .min = -100000,
     .max = 100000, .notes = kReported},
    {.make = row_at_index<&R::median_short, 1>, .caption = s_rs_median_y, .flags = prf_read_only,
     .min = -100000,
     .max = 100000, .notes = kReported},
    {.make = row_at_index<&R::median_short, 2>, .caption = s_rs_median_z, .flags = prf_read_only,
     .min = -100000,
     .max = 100000, .notes = kReported},
    {.make = row<&R::filter_window>, .caption = s_dbparam_pf_winsize, .flags = kEdit, .min = 1, .max = 250,
     .def = 100},
    {.make = row<&R::filter_sample_window>, .caption = s_rs_filter_sample_window, .flags = kEdit, .min = 1,
     .max = 250,
     .def = 10},
    {.make = row<&R::filter_low_threshold>, .caption = s_rs_filter_low_threshold, .flags = kEdit, .min = 1,
     .max = 250,
     .def = 10},
    {.make = row<&R::filter_hysteresis>, .caption = s_rs_filter_hysteresis, .flags = kEdit, .min = 1,
     .max = 25,
     .def = 3, .decimals = 1},
    {.make = row<&R::max_static_noise>, .caption = s_rs_max_static_noise, .flags = kEdit, .min = 0,
     .max = 250,
     .def = 10},
    {.make = row_at_index<&R::filter_axis, 0>, .caption = s_rs_filter_x, .flags = kEdit},
    {.make = row_at_index<&R::filter_axis, 1>, .caption = s_rs_filter_y, .flags = kEdit},
    {.make = row_at_index<&R::filter_axis, 2>, .caption = s_rs_filter_z, .flags = kEdit},
};

const row_spec kButtons[] = {
    {.make = row<&R::fn1_action>, .caption = s_rs_fn1_action, .flags = kEdit,
     .values = list_of<&settings_lists::button_action>},
    {.make = row<&R::fn2_action>, .caption = s_rs_fn2_action, .flags = kEdit,
     .values = list_of<&settings_lists::button_action>},
};

const row_spec kLeds[] = {
    {.make = row<&R::wake_led>, .caption = s_rs_wake_led, .flags = kEdit,
     .values = list_of<&settings_lists::wake_led>},
    {.make = row<&R::light1_up>, .caption = s_rs_light1_up, .flags = kEdit,
     .values = list_of<&settings_lists::light_up>},
    {.make = row<&R::light2_up>, .caption = s_rs_light2_up, .flags = kEdit,
     .values = list_of<&settings_lists::light_up>},
};

const row_spec kMainComputer[] = {
    {.make = row<&R::aruco>, .caption = s_rs_aruco, .flags = kEdit},
};

// virtual_ram closes the last table that build_settings_rows builds and is one of the rows its
// created test looks at.
const row_spec kOdometryCharging[] = {
    {.make = row<&R::charging_long>, .caption = s_rs_charging_long, .flags = kEdit, .min = 1, .max = 255,
     .def = 128},
    {.make = row<&R::charging_short>, .caption = s_rs_charging_short, .flags = kEdit, .min = 1, .max = 255,
     .def = 16},
    {.make = row<&R::charging_threshold>, .caption = s_rs_charging_threshold, .flags = kEdit, .min = 1,
     .max = 255,
     .def = 100},
    {.make = row<&R::uart_speed>, .caption = s_dbparam_uart_speed, .flags = kEdit,
     .values = list_of<&settings_lists::uart_speed>},
    {.make = row<&R::virtual_ram>, .caption = s_rs_virtual_ram, .flags = kEdit},
};

// ---- Model rows ----

#define VZ_LIDAR(i, id) \
  {.make = row_at_index<&R::lidar_alarm, i>, .caption = id, .flags = kEdit, .min = 0, .max = 200}
// An entry's place must equal its slot in lidar_alarm, since build_lidar_rows picks new captions
// by that index.
const row_spec kLidarsQ58[] = {
    VZ_LIDAR(0, s_rs_lidar1_alarm),  VZ_LIDAR(1, s_rs_lidar2_alarm),   VZ_LIDAR(2, s_rs_lidar3_alarm),
    VZ_LIDAR(3, s_rs_lidar4_alarm),  VZ_LIDAR(4, s_rs_lidar5_alarm),   VZ_LIDAR(5, s_rs_lidar6_alarm),
    VZ_LIDAR(6, s_rs_lidar7_alarm),  VZ_LIDAR(7, s_rs_lidar8_alarm),   VZ_LIDAR(8, s_rs_lidar9_alarm),
    VZ_LIDAR(9, s_rs_lidar10_alarm), VZ_LIDAR(10, s_rs_lidar11_alarm), VZ_LIDAR(11, s_rs_lidar12_alarm),
};

// alarm_filter_size tells build_lidar_rows whether these rows exist already, so it has to stay in
// this table.
const row_spec kLidarsKubrel2Counts[] = {
    {.make = row<&R::alarm_filter_size>, .caption = s_rs_alarm_filter_size, .flags = kEdit, .min = 0,
     .max = 10,
     .def = 3},
    {.make = row<&R::sensor_top_row>, .caption = s_rs_sensor_top_row, .flags = kEdit, .min = 3, .max = 15,
     .def = 15},
    {.make = row<&R::sensor_bottom_row>, .caption = s_rs_sensor_bottom_row, .flags = kEdit, .min = 0,
     .max = 12},
    {.make = row<&R::sensor_left_column>, .caption = s_rs_sensor_left_column, .flags = kEdit, .min = 0,
     .max = 12},
    {.make = row<&R::sensor_right_column>, .caption = s_rs_sensor_right_column, .flags = kEdit, .min = 3,
     .max = 15,
     .def = 15},
    {.make = row<&R::timing_budget>, .caption = s_rs_timing_budget, .flags = kEdit, .min = 1, .max = 200,
     .def = 20},
    {.make = row<&R::intermeasurement>, .caption = s_rs_intermeasurement, .flags = kEdit, .min = 1,
     .max = 200,
     .def = 20},
};

// Fills the same lidar_alarm slots as kLidarsQ58 under other captions. Both tables need an entry
// for every slot of that array, because the recaptioning loop runs over the array and not over the
// table.
const row_spec kLidarsKubrel2Alarms[] = {
    VZ_LIDAR(0, s_rs_lidar1_alarm_k2), VZ_LIDAR(1, s_rs_lidar2_alarm_k2), VZ_LIDAR(2, s_rs_lidar3_alarm_k2),
    VZ_LIDAR(3, s_rs_lidar4_alarm_k2), VZ_LIDAR(4, s_rs_lidar5_alarm_k2), VZ_LIDAR(5, s_rs_lidar6_alarm_k2),
    VZ_LIDAR(6, s_rs_lidar7_alarm_k2), VZ_LIDAR(7, s_rs_lidar8_alarm_k2), VZ_LIDAR(8, s_rs_lidar9_alarm_k2),
    VZ_LIDAR(9, s_rs_lidar10_alarm_k2), VZ_LIDAR(10, s_rs_lidar11_alarm_k2),
    VZ_LIDAR(11, s_rs_lidar12_alarm_k2),
};
#undef VZ_LIDAR

// voice_volume is the row build_voice_rows checks before building, so it must remain part of this
// table.
const row_spec kVoice[] = {
    {.make = row<&R::random_voice>, .caption = s_rs_random_voice, .flags = kEdit, .def = 1},
    {.make = row<&R::fusion_voice>, .caption = s_rs_fusion_voice, .flags = kEdit, .def = 1},
    {.make = row<&R::no_tracking_voice>, .caption = s_rs_no_tracking_voice, .flags = kEdit, .def = 1},
    {.make = row<&R::image_recognition_sound>, .caption = s_rs_image_recognition_sound, .flags = kEdit,
     .def = 1},
    {.make = row<&R::voice_volume>, .caption = s_rs_voice_volume, .flags = kEdit, .min = 0, .max = 100,
     .def = 96},
};

// Makes the settings on first use and returns the same object afterwards; the device holds it by
// shared pointer. Use settings_rows_of where a record without settings must stay that way.
trobot_settings_rows& ensure_rows(trobot_vodudoduz_parameters& device) {
  if (!device.robot_settings) device.robot_settings = std::make_shared<trobot_settings_rows>();
  return *device.robot_settings;
}

void build_into(trobot_vodudoduz_parameters& device, tvodudoduz_parameters_group* group,
                std::span<const row_spec> table) {
  // A tree without this group gets none of the table's rows, and their pointers stay null. That is
  // why the code below tests rows before using them.
  if (!group) return;
  build_rows<R>(group, table, ensure_rows(device), tree_context{device.devices_list, &device});
}

// A row the record's tree keeps elsewhere, shown in the group from now on (the group
// takes a share of it, so whichever group goes last frees it).
void move_into(tvodudoduz_parameters_group* group, tvodudoduz_parameter* row) {
  // A row whose parent is already this group keeps its place, and a missing group or row is
  // skipped.
  if (group && row && row->parent != group) group->add_child(row);
}

// Accepts null, so the visibility rules can name rows that this record's tree never had.
void show(tvodudoduz_parameter* row, bool visible) {
  if (row) row->set_visible(visible);
}

void show_rows(std::initializer_list<tvodudoduz_parameter*> rows, bool visible) {
  for (tvodudoduz_parameter* row : rows) show(row, visible);
}

// Marks rows as not applicable, or clears the mark with false; null entries are passed over.
void set_na(std::initializer_list<tvodudoduz_parameter*> rows, bool na) {
  for (tvodudoduz_parameter* r : rows)
    if (r) r->not_applicable = na;
}

void set_supply_marks(trobot_vodudoduz_parameters& device, float low, float high) {
  device.supply_low_threshold = low;
  device.supply_high_threshold = high;
}

// With all set, every entry is opened again, which gives a record that was configured as a q58 its
// even modes back. Without it, a list of four entries keeps places 1 and 3.
void allow_ekf_modes(trobot_vodudoduz_parameters& device, bool all) {
  tvodudoduz_parameter_enum* mode = device.rows.ekf_use_mode;
  if (!mode) return;
  // The q58 takes only the odd modes.
  for (int32_t entry = 0; entry < mode->entry_count(); ++entry)
    mode->set_allowed(entry, all || entry % 2 == 1);
}

}  // namespace

// Null until ensure_rows has run for the device; callers must test the result.
trobot_settings_rows* settings_rows_of(trobot_vodudoduz_parameters& device) {
  return device.robot_settings.get();
}

// True only once the settings exist and build_settings_rows found a row from each of the groups it
// checks.
bool robot_rows_created(const trobot_vodudoduz_parameters& device) {
  return device.robot_settings && device.robot_settings->created;
}

// The order of calls is the display order of the motors group: powers, the two motor rows, limits,
// then each subgroup, with the rotate and angle mode rows directly before the subgroup they
// govern. A record whose rows are complete is left untouched.
void tuser_payload::build_settings_rows(trobot_vodudoduz_parameters& device) {
  if (robot_rows_created(device)) return;
  tdevice_rows& t = device.rows;
  // The reference stays good through the calls below, because build_into asks ensure_rows for the
  // same object and never replaces it.
  trobot_settings_rows& s = ensure_rows(device);
  build_into(device, t.motors, kMotorsPowers);
  move_into(t.motors, t.left_motor_power);
  move_into(t.motors, t.right_motor_power);
  build_into(device, t.motors, kMotorsLimits);
  move_into(t.motors, t.speed_control_settings);
  build_into(device, t.speed_control_settings, kSpeedControl);
  build_into(device, t.motors, kRotateMode);
  move_into(t.motors, t.rotation_control_settings);
  build_into(device, t.rotation_control_settings, kRotationControl);
  build_into(device, t.motors, kAngleMode);
  move_into(t.motors, t.angle_control_settings);
  build_into(device, t.angle_control_settings, kAngleControl);
  build_into(device, t.ekf, kEkf);
  build_into(device, t.odometry, kOdometryLog);
  build_into(device, t.robot_imu, kImu);
  build_into(device, t.buttons, kButtons);
  build_into(device, t.leds, kLeds);
  build_into(device, t.main_computer, kMainComputer);
  build_into(device, t.odometry, kOdometryCharging);
  // A tree without one of the groups keeps the rows of that group unmade.
  s.created = s.max_power && s.move_stop_distance && s.auto_brake && s.lock_zero_speed && s.odo_shift &&
              s.filter_axis[2] && s.fn2_action && s.light2_up && s.aruco && s.virtual_ram;
}

// A record whose handler changed model keeps its alarm rows under the new model's
// captions and gains the rows the new model adds.
void build_lidar_rows(trobot_vodudoduz_parameters& device, payload_class model) {
  // The other models get no range-sensor rows at all, not even an empty settings object from this
  // call.
  if (model != payload_class::q58 && model != payload_class::kubrel2) return;
  trobot_settings_rows& s = ensure_rows(device);
  const bool k2 = model == payload_class::kubrel2;
  // Built before the alarms, so on a fresh record the counts stand above them. A record that was a
  // q58 already has its alarms and gets only these rows added.
  if (k2 && !s.alarm_filter_size) build_into(device, device.rows.lidars, kLidarsKubrel2Counts);
  const std::span<const row_spec> alarms = k2 ? std::span<const row_spec>(kLidarsKubrel2Alarms) : kLidarsQ58;
  // The first slot speaks for all twelve, since one table builds them together.
  if (!s.lidar_alarm[0]) {
    build_into(device, device.rows.lidars, alarms);
    return;
  }
  // Existing rows are kept and only their captions change: going from q58 to Kubrel-2, slot 4
  // passes from s_rs_lidar5_alarm to s_rs_lidar5_alarm_k2.
  for (size_t i = 0; i < s.lidar_alarm.size(); ++i)
    if (s.lidar_alarm[i]) s.lidar_alarm[i]->set_caption_id(alarms[i].caption);
}

void build_voice_rows(trobot_vodudoduz_parameters& device) {
  trobot_settings_rows& s = ensure_rows(device);
  // Makes repeated configuring harmless; where the sound group was missing the row is still null,
  // and a later call tries again.
  if (s.voice_volume) return;
  build_into(device, device.rows.sound, kVoice);
}

namespace {

// The rules shared by both entry points below. They differ only in rotation_rows, the callable
// that receives the rotate mode and decides which model's rotation rules apply.
template <class F>
void apply_mode_rules(trobot_vodudoduz_parameters& device, F rotation_rows) {
  trobot_settings_rows* s = settings_rows_of(device);
  // Without the move mode row nothing is shown or hidden, the rotation and angle rows included.
  if (!s || !s->move_mode) return;
  tdevice_rows& t = device.rows;
  const int32_t m = s->move_mode->value();
  show_rows({t.pid_speed_p, t.pid_speed_i, t.pid_speed_d}, m == 0);
  // Mode 2 leaves only the start power of the adjustable move rows. Mode 1 adds the time quantum,
  // power up, hysteresis, linear start and power down, and mode 3 adds the same without power
  // down.
  show_rows({s->move_start_power}, m >= 1 && m <= 3);
  show_rows({s->move_time_quantum, s->move_power_up, s->move_hysteresis, s->move_linear_start},
            m == 1 || m == 3);
  show_rows({s->move_power_down}, m == 1);
  // The stop distance applies in every move mode, so it is shown whatever m is.
  show_rows({s->move_stop_distance}, true);

  // Done before the angle mode test, so a record without an angle mode row still gets its rotation
  // rows set.
  if (s->rotate_mode) rotation_rows(s->rotate_mode->value());

  if (!s->angle_mode) return;
  const int32_t a = s->angle_mode->value();
  // p covers the two PID modes and q covers Mode 2. With a at 2, table power, both are false and
  // all the rows below are hidden.
  const bool p = a == 0 || a == 3;
  const bool q = a == 1;
  show_rows({t.pid_angle_p, t.pid_angle_i, t.pid_angle_d, s->lock_zero_speed}, p);
  show_rows({s->angle_correction_time, s->angle_correction_power, s->high_angle_time}, q);
  // These rows serve both kinds of mode. With a at 3 they appear beside the PID angle rows; with a
  // at 1 they appear beside the correction rows.
  show_rows({s->min_angle_error, s->road_width, s->high_angle_error, s->high_angle_power}, p || q);
  if (s->high_angle_power) s->high_angle_power->set_caption_id(p ? s_rs_pid_scale : s_rs_high_angle_power);
}

}  // namespace

// Goes through the handler's update_rotation_rows, where tuser_payload_robot supplies its own
// kind.
void tuser_payload::update_mode_rows(trobot_vodudoduz_parameters& device) {
  apply_mode_rules(device, [&](int32_t rotate_mode) { update_rotation_rows(device, rotate_mode); });
}

// For callers that have no payload handler at hand, such as a mode row; the model is passed in
// instead.
void show_mode_rows(trobot_vodudoduz_parameters& device, payload_class model) {
  apply_mode_rules(device, [&](int32_t rotate_mode) { show_rotation_rows(device, model, rotate_mode); });
}

void trobot_mode_row::set_value(int32_t new_index) {
  // The base class must store the value first, because the rules read the mode back from the row.
  tvodudoduz_parameter_enum::set_value(new_index);
  auto* record = dynamic_cast<trobot_vodudoduz_parameters*>(device);
  const trobot_settings_rows* s = record ? settings_rows_of(*record) : nullptr;
  // s is null as well when the row's device is no trobot_vodudoduz_parameters, so record can be
  // used below without another test. Before the rows are complete, only the value changes.
  if (!s || !s->created) return;
  show_mode_rows(*record, s->model);
  // A new layout is needed only when this record is the one on display.
  if (devices_list && devices_list->presenter && devices_list->shown_device() == record)
    devices_list->presenter->relayout_on_tick();
}

// A handler without a robot model shows no rotation row.
void tuser_payload::update_rotation_rows(trobot_vodudoduz_parameters& device, int32_t rotate_mode) {
  show_rotation_rows(device, payload_class::plain, rotate_mode);
}

// Decides the rotation rows from the model and the rotate mode r. Mode 0 shows none of the rows
// ruled here and mode 2 only the start power; modes 1, 3 and 4 differ by model.
void show_rotation_rows(trobot_vodudoduz_parameters& device, payload_class model, int32_t r) {
  trobot_settings_rows* s = settings_rows_of(device);
  if (!s) return;
  const bool r1 = r == 1, r3 = r == 3, r4 = r == 4;
  const bool q58 = model == payload_class::q58;
  const bool robot = q58 || model == payload_class::kubrel || model == payload_class::kubrel2;
  // Joins every rule with the model test, so a payload that is no robot hides each row it is
  // applied to, whatever the mode.
  auto rule = [&](tvodudoduz_parameter* row, bool shown) { show(row, robot && shown); };
  rule(s->rotation_speed, r1 || r3);
  rule(s->rotate_time_quantum, r1 || r3 || r4);
  rule(s->rotate_start_power, r >= 1 && r <= 4);
  rule(s->rotate_n1, r1 || r4);
  rule(s->rotate_power_p2, r1 || r4);
  // The models part mostly in mode 4. Besides the time quantum, start power, rotate_n1 and
  // rotate_power_p2 that all of them show, the q58 shows rotate_n2, rotate_n3, rotate_k3 and the
  // brake, while the kubrels show only rotate_delta4.
  rule(s->rotate_n2, q58 ? r1 || r4 : r1);
  rule(s->rotate_k2, r1 || r3);
  rule(s->rotate_n3, q58 ? r1 || r4 : r1);
  rule(s->rotate_k3, q58 ? r1 || r3 || r4 : r1 || r3);
  rule(s->rotate_delta3, r1 || r3);
  rule(s->rotate_delta4, q58 ? r1 || r3 : r1 || r3 || r4);
  // The kubrels leave the brake row as it is; with no model it goes with the group.
  if (q58 || !robot) rule(s->auto_brake, r4);
  // Captions follow the mode only on a robot; otherwise the rows are hidden and keep the captions
  // they had.
  if (!robot) return;
  // Both branches set a caption, so leaving mode 3 restores the row's usual name.
  if (s->rotate_k2) s->rotate_k2->set_caption_id(r3 ? s_rs_rotate_power_up : s_rs_rotate_k2);
  if (s->rotate_k3) s->rotate_k3->set_caption_id(r3 ? s_rs_rotate_hysteresis : s_rs_rotate_k3);
  if (s->rotate_time_quantum)
    s->rotate_time_quantum->set_caption_id(r3 ? s_rs_rotate_power_down : s_rs_rotate_time_quantum);
}

// The base setup, which the q58 also runs before applying its own differences. It sets the marks
// both ways, true and false, so those left by an earlier handler on the same record do not linger.
void tuser_payload::configure_device_rows(trobot_vodudoduz_parameters& device) {
  tdevice_rows& t = device.rows;
  set_supply_marks(device, 8.0f, 13.5f);
  set_na({t.forward_leds, t.odometry_update_rate}, true);
  set_na({t.pid_angle_p, t.pid_angle_i, t.pid_angle_d, t.pid_speed_p, t.pid_speed_i, t.pid_speed_d,
          t.left_motor_power, t.right_motor_power},
         false);
  set_na({t.delay_between_commands, t.stop_by_rotation, t.stop_by_odometry, t.stop_by_acceleration,
          t.ekf_use_mode, t.ekf_odometry_weight, t.ekf_ultrasound_weight},
         false);
  build_settings_rows(device);
  build_model_rows(device);
  // Stored so that a mode row changed later can apply the right model's rules without the handler.
  ensure_rows(device).model = kind();
}

void tuser_payload_robot::update_rotation_rows(trobot_vodudoduz_parameters& device, int32_t rotate_mode) {
  show_rotation_rows(device, kind(), rotate_mode);
}

// build_lidar_rows sorts out the models itself, so a plain kubrel passes through here without
// gaining a row.
void tuser_payload_robot::build_model_rows(trobot_vodudoduz_parameters& device) {
  build_lidar_rows(device, kind());
}

void tuser_payload_robot::configure_device_rows(trobot_vodudoduz_parameters& device) {
  tdevice_rows& t = device.rows;
  // Stored here because the kubrel branch does not call the base method, which would otherwise
  // store it.
  ensure_rows(device).model = kind();
  if (kind() == payload_class::q58) {
    tuser_payload::configure_device_rows(device);
    // These calls must follow the base setup, which has just set 8.0 and 13.5, marked the odometry
    // rate as not applicable and cleared the marks of the delay and stop rows; run earlier, they
    // would be overwritten.
    set_supply_marks(device, 35.0f, 42.5f);
    set_na({t.odometry_update_rate}, false);
    set_na({t.delay_between_commands, t.stop_by_rotation, t.stop_by_odometry, t.stop_by_acceleration}, true);
    allow_ekf_modes(device, false);
    show(t.robot_imu, false);
  } else {
    set_supply_marks(device, 8.0f, 13.5f);
    set_na({t.forward_leds}, false);
    allow_ekf_modes(device, true);
    // The kubrels' settings travel in their file 8 and configuration file like the q58's,
    // so their rows are built as well: without them neither could ever be filled.
    build_settings_rows(device);
    // Only the Kubrel-2 has the sensor and voice rows; the kubrel stops at the common settings.
    if (kind() == payload_class::kubrel2) {
      build_model_rows(device);
      build_voice_rows(device);
    }
  }
  // Runs last for every model, because the rules can only show, hide or recaption rows that have
  // been built.
  update_mode_rows(device);
}

}  // namespace vz
