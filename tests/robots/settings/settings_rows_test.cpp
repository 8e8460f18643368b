// The robot settings rows a model's handler builds into the robot's tree: where they sit,
// their ranges and defaults, that they are built once, which of them the control modes
// show, and how each model sets up the record's other robot rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/links/device_links.h"
#include "robots/payload/record_payloads.h"
#include "robots/settings/settings_rows.h"
#include "settings_fixture.h"

using namespace vz;
using testsupport::caption_of;
using testsupport::robot_with_rows;

namespace {

// Looks at the direct children and compares by address, so a row nested in a subgroup doesn't
// count. A null group or row gives false, which makes a row that was never created fail the
// membership check instead of crashing it.
bool in_group(const tvodudoduz_parameters_group* group, const tvodudoduz_parameter* row) {
  if (!group || !row) return false;
  for (const auto& slot : group->children)
    if (slot.row == row) return true;
  return false;
}

// Keeps the order of its argument, so an expected list must name its rows in the same order as the
// call, or equal sets compare unequal. It reads the row's own flag and not that of the group
// around it, and it dereferences each pointer without a null check.
std::vector<const tvodudoduz_parameter*> visible_of(std::initializer_list<const tvodudoduz_parameter*> rows) {
  std::vector<const tvodudoduz_parameter*> out;
  for (const tvodudoduz_parameter* r : rows)
    if (r->visible) out.push_back(r);
  return out;
}

}  // namespace

// Works through three tables, one per kind of row, whose pointers are copied out of a record that
// the fixture's constructor has already configured. Each table pairs a row with the group that
// must hold it, so a row created but hung in the wrong group fails as well.
TEST(robot_settings_rows, each_row_sits_in_its_group_with_its_range_default_and_commit_flag) {
  robot_with_rows q58(payload_class::q58);
  trobot_settings_rows& s = q58.rows();
  tdevice_rows& t = q58.record->rows;
  ASSERT_TRUE(robot_rows_created(*q58.record));

  // The caption repeats the range as text while min and max hold it as numbers, and both are
  // checked, so a changed range has to be changed in both places. The alarm array counts from 0
  // and its captions from 1: lidar_alarm[11] is "LIDAR 12".
  struct int_case {
    tvodudoduz_parameter_int* row;
    tvodudoduz_parameters_group* group;
    const char* caption;
    int32_t min, max, def;
  } ints[] = {
      {s.max_power, t.motors, "Maximum power, % (1..100)", 1, 100, 100},
      {s.min_power, t.motors, "Minimum power, % (0..100)", 0, 100, 10},
      {s.target_point_distance, t.motors, "Target point distance, m (1..100)", 1, 100, 2},
      {s.timeout_of_stucking, t.motors, "Timeout of stucking, sec (1..255)", 1, 255, 60},
      {s.move_start_power, t.speed_control_settings, "Move: Start power, % (1..100)", 1, 100, 10},
      {s.rotate_n1, t.rotation_control_settings, "Rotate: n1 (1..20)", 1, 20, 5},
      {s.rotate_delta4, t.rotation_control_settings, "Rotate: Angle delta4, deg (1..90)", 1, 90, 10},
      {s.min_angle_error, t.angle_control_settings, "Min. angle error, deg (0..200)", 0, 200, 10},
      {s.filter_window, t.robot_imu, "Filter window size (1..250)", 1, 250, 100},
      {s.max_static_noise, t.robot_imu, "Maximum static noise, mg (0..250)", 0, 250, 10},
      {s.charging_long, t.odometry, "Charging long average samples (1..255)", 1, 255, 128},
      {s.charging_threshold, t.odometry, "Charging threshold, mV (1..255)", 1, 255, 100},
      {s.lidar_alarm[0], t.lidars, "LIDAR 1 alarm, cm (0..200)", 0, 200, 0},
      {s.lidar_alarm[11], t.lidars, "LIDAR 12 alarm, cm (0..200)", 0, 200, 0},
  };
  for (const int_case& c : ints) {
    // ASSERT leaves the whole test at the first null row, because the checks below dereference it.
    // The remaining cases and the later tables then don't run.
    ASSERT_NE(c.row, nullptr) << c.caption;
    EXPECT_TRUE(in_group(c.group, c.row)) << c.caption;
    EXPECT_EQ(caption_of(*c.row), c.caption);
    EXPECT_EQ(c.row->min, c.min) << c.caption;
    EXPECT_EQ(c.row->max, c.max) << c.caption;
    EXPECT_EQ(c.row->value(), c.def) << c.caption;
    EXPECT_TRUE(c.row->commit_without_write) << c.caption;
  }

  struct float_case {
    tvodudoduz_parameter_float* row;
    tvodudoduz_parameters_group* group;
    const char* caption;
    double min, max, def;
    // Agrees with the digits printed in the caption's range: 1 goes with "(1.1..10.0)" and 2 with
    // "(1.01..100.00)".
    int decimals;
  } floats[] = {
      {s.move_power_up, t.speed_control_settings, "Move: Power up coefficient (1.01..100.00)", 1.01, 100, 2,
       2},
      {s.move_power_down, t.speed_control_settings, "Move: Power down coefficient (0.01..0.99)", 0.01, 0.99,
       0.7, 2},
      {s.move_hysteresis, t.speed_control_settings, "Move: Speed hystersys coefficient (1.1..10.0)", 1.1, 10,
       2, 1},
      {s.move_stop_distance, t.speed_control_settings, "Move: Stop distance, m (0.00..1.00)", 0, 1, 0, 2},
      {s.rotate_k3, t.rotation_control_settings, "Rotate: K3 (0.01..1.00)", 0.01, 1, 0.5, 2},
      {s.angle_correction_time, t.angle_control_settings, "Time of angle correction, sec (0.01..2.50)", 0.01,
       2.5, 0.3, 2},
      {s.odo_shift, t.ekf, "Odo shift (0.00..2.50)", 0, 2.5, 1, 2},
      {s.filter_hysteresis, t.robot_imu, "Filter hysteresys coef. (1.0..25.0)", 1, 25, 3, 1},
  };
  for (const float_case& c : floats) {
    ASSERT_NE(c.row, nullptr) << c.caption;
    EXPECT_TRUE(in_group(c.group, c.row)) << c.caption;
    EXPECT_EQ(caption_of(*c.row), c.caption);
    // These comparisons tolerate only a few units in the last place of a double. A bound or
    // default that had passed through a float would fail: 0.7f is about 0.69999999, far outside
    // that tolerance.
    EXPECT_DOUBLE_EQ(c.row->min, c.min) << c.caption;
    EXPECT_DOUBLE_EQ(c.row->max, c.max) << c.caption;
    EXPECT_DOUBLE_EQ(c.row->value(), c.def) << c.caption;
    EXPECT_EQ(c.row->decimals, c.decimals) << c.caption;
  }

  struct choice_case {
    tvodudoduz_parameter_enum* row;
    tvodudoduz_parameters_group* group;
    std::vector<std::string> entries;
  } choices[] = {
      {s.power_apply_rate, t.motors, {"100 Hz", "8 Hz"}},
      {s.rotate_mode,
       t.motors,
       {"Rule based mode 1", "Successive approximation", "Constant power", "Table power", "Run/brake"}},
      {s.fn1_action,
       t.buttons,
       {"none", "forward", "backward", "clockwise", "counterclockwise", "pause/continue",
        "script based function"}},
      {s.light2_up, t.leds, {"auto", "off", "on"}},
      {s.uart_speed, t.odometry, {"500000", "4800", "9600", "19200", "38400", "57600", "115200"}},
  };
  for (const choice_case& c : choices) {
    // No message here, since the caption that would name the case comes from the row itself, which
    // is null when this fails.
    ASSERT_NE(c.row, nullptr);
    EXPECT_TRUE(in_group(c.group, c.row)) << caption_of(*c.row);
    std::vector<std::string> entries;
    // Rebuilds the list by index, so the order of the entries is checked along with their texts.
    // Order matters because the row's value is an index: the default 0 checked below means
    // "500000" for uart_speed and "100 Hz" for power_apply_rate.
    for (int32_t i = 0; i < c.row->entry_count(); ++i) entries.push_back(c.row->values->caption(i));
    EXPECT_EQ(entries, c.entries);
    EXPECT_EQ(c.row->value(), 0);
  }

  // The reported IMU noise is read-only and waits hidden, without a range in its caption.
  EXPECT_EQ(caption_of(*s.noise[0]), "Noise X, ,mg");
  EXPECT_TRUE(s.noise[0]->read_only);
  EXPECT_FALSE(s.median_short[2]->visible);
  // Being hidden doesn't take a row out of its group: the same row is invisible and still among
  // the children.
  EXPECT_TRUE(in_group(t.robot_imu, s.median_short[2]));
  EXPECT_TRUE(in_group(t.main_computer, s.aruco));
}

// Compares the complete child list by address, so a missing, extra or moved row fails. In the
// expected order each of the three control groups comes directly after the row that selects its
// mode.
TEST(robot_settings_rows, the_control_groups_and_motor_powers_join_the_motors_group_in_order_once) {
  robot_with_rows q58(payload_class::q58);
  tdevice_rows& t = q58.record->rows;
  trobot_settings_rows& s = q58.rows();
  std::vector<tvodudoduz_parameter*> order;
  for (const auto& slot : t.motors->children) order.push_back(slot.row);
  const std::vector<tvodudoduz_parameter*> expected = {t.motors_type,
                                                       t.delay_between_commands,
                                                       s.max_power,
                                                       s.min_power,
                                                       t.left_motor_power,
                                                       t.right_motor_power,
                                                       s.power_apply_rate,
                                                       s.target_point_distance,
                                                       s.timeout_of_stucking,
                                                       s.move_mode,
                                                       t.speed_control_settings,
                                                       s.rotate_mode,
                                                       t.rotation_control_settings,
                                                       s.angle_mode,
                                                       t.angle_control_settings};
  EXPECT_EQ(order, expected);
  // The link upwards is separate from the parent's child list, so being listed above doesn't prove
  // that it was set.
  EXPECT_EQ(t.speed_control_settings->parent, t.motors);

  // A second set-up (a robot page 0 arriving again) keeps every row and adds none.
  tvodudoduz_parameter* first = s.max_power;
  // The sizes are taken after the fixture's constructor has configured the record once, so the
  // call below is the second set-up and must leave both counts as they are.
  const size_t motors = t.motors->children.size();
  const size_t lidars = t.lidars->children.size();
  q58.handler->configure_device_rows(*q58.record);
  // Asks the record for its settings rows again instead of using s, so a settings object replaced
  // by the second set-up would be noticed too.
  EXPECT_EQ(q58.rows().max_power, first);
  EXPECT_EQ(t.motors->children.size(), motors);
  EXPECT_EQ(t.lidars->children.size(), lidars);
}

// Sets a mode, calls update_mode_rows and compares the rows left visible. The expected lists
// follow the order of the visible_of call, not an order of their own.
TEST(robot_settings_rows, the_speed_and_angle_modes_show_the_rows_they_use) {
  robot_with_rows k(payload_class::kubrel);
  trobot_settings_rows& s = k.rows();
  tdevice_rows& t = k.record->rows;
  struct move_case {
    int32_t mode;
    std::vector<const tvodudoduz_parameter*> shown;
  } moves[] = {
      {0, {t.pid_speed_p, t.pid_speed_i, t.pid_speed_d, s.move_stop_distance}},
      {1,
       {s.move_start_power, s.move_time_quantum, s.move_power_up, s.move_power_down, s.move_hysteresis,
        s.move_linear_start, s.move_stop_distance}},
      {2, {s.move_start_power, s.move_stop_distance}},
      {3,
       {s.move_start_power, s.move_time_quantum, s.move_power_up, s.move_hysteresis, s.move_linear_start,
        s.move_stop_distance}},
  };
  // All modes run on one record, so each step must also hide what the previous one showed: going
  // from 0 to 1 the three PID rows have to disappear. Mode 3 shows the rows of mode 1 without
  // move_power_down, and move_stop_distance stays visible throughout.
  for (const move_case& c : moves) {
    s.move_mode->set_value(c.mode);
    k.handler->update_mode_rows(*k.record);
    EXPECT_EQ(visible_of({t.pid_speed_p, t.pid_speed_i, t.pid_speed_d, s.move_start_power,
                          s.move_time_quantum, s.move_power_up, s.move_power_down, s.move_hysteresis,
                          s.move_linear_start, s.move_stop_distance}),
              c.shown)
        << "move mode " << c.mode;
  }

  struct angle_case {
    int32_t mode;
    std::vector<const tvodudoduz_parameter*> shown;
    // The same row serves two purposes, and its caption follows the mode. It is checked in mode 2
    // as well, where the row is hidden, and going from 2 to 3 must bring the PID wording back.
    const char* power_caption;
  } angles[] = {
      {0,
       {t.pid_angle_p, t.pid_angle_i, t.pid_angle_d, s.lock_zero_speed, s.min_angle_error, s.road_width,
        s.high_angle_error, s.high_angle_power},
       "PID scale coefficient (1..100)"},
      {1,
       {s.angle_correction_time, s.angle_correction_power, s.high_angle_time, s.min_angle_error, s.road_width,
        s.high_angle_error, s.high_angle_power},
       "High angle correction power, % (1..100)"},
      {2, {}, "High angle correction power, % (1..100)"},
      {3,
       {t.pid_angle_p, t.pid_angle_i, t.pid_angle_d, s.lock_zero_speed, s.min_angle_error, s.road_width,
        s.high_angle_error, s.high_angle_power},
       "PID scale coefficient (1..100)"},
  };
  for (const angle_case& c : angles) {
    s.angle_mode->set_value(c.mode);
    k.handler->update_mode_rows(*k.record);
    EXPECT_EQ(visible_of({t.pid_angle_p, t.pid_angle_i, t.pid_angle_d, s.lock_zero_speed,
                          s.angle_correction_time, s.angle_correction_power, s.high_angle_time,
                          s.min_angle_error, s.road_width, s.high_angle_error, s.high_angle_power}),
              c.shown)
        << "angle mode " << c.mode;
    EXPECT_EQ(caption_of(*s.high_angle_power), c.power_caption) << "angle mode " << c.mode;
  }
}

// Each expected string has one character per row, '1' for visible, in the column order given in
// the struct. For the kubrel in mode 4, "011110000010" means quantum, start, n1, p2 and delta4;
// the q58's "011111011001" adds n2, n3, k3 and brake and drops delta4.
TEST(robot_settings_rows, each_model_shows_its_rotation_rows_and_mode_3_renames_three) {
  struct rotation_case {
    payload_class model;
    int32_t mode;
    // speed, quantum, start, n1, p2, n2, k2, n3, k3, delta3, delta4, brake
    std::string shown;
  } cases[] = {
      {payload_class::q58, 0, "000000000000"},     {payload_class::q58, 1, "111111111110"},
      {payload_class::q58, 2, "001000000000"},     {payload_class::q58, 3, "111000101110"},
      {payload_class::q58, 4, "011111011001"},     {payload_class::kubrel, 1, "111111111110"},
      {payload_class::kubrel, 3, "111000101110"},  {payload_class::kubrel, 4, "011110000010"},
      {payload_class::kubrel2, 4, "011110000010"}, {payload_class::plain, 1, "000000000000"},
  };
  // Each case gets a fresh record, so no visibility carries over from the case before.
  for (const rotation_case& c : cases) {
    robot_with_rows r(payload_class::q58);  // every model's rows, whatever handler decides
    trobot_settings_rows& s = r.rows();
    // This handler is not asked to configure the record; it applies its visibility rules to rows
    // the q58 built. That lets the plain model be checked against rows that exist, all of which it
    // must hide.
    std::shared_ptr<tuser_payload> handler = make_user_payload(c.model);
    s.auto_brake->set_visible(false);  // the kubrels leave it as they find it
    handler->update_rotation_rows(*r.record, c.mode);
    std::string shown;
    // The order of this list defines the columns of the expected strings, so a row added or moved
    // here has to change in every string as well.
    for (const tvodudoduz_parameter* row : std::initializer_list<const tvodudoduz_parameter*>{
             s.rotation_speed, s.rotate_time_quantum, s.rotate_start_power, s.rotate_n1, s.rotate_power_p2,
             s.rotate_n2, s.rotate_k2, s.rotate_n3, s.rotate_k3, s.rotate_delta3, s.rotate_delta4,
             s.auto_brake})
      shown += row->visible ? '1' : '0';
    EXPECT_EQ(shown, c.shown) << int(c.model) << " mode " << c.mode;
  }

  robot_with_rows k(payload_class::kubrel2);
  trobot_settings_rows& s = k.rows();
  // The mode is passed in directly, and the rotate_mode row isn't touched. Mode 3 reuses three
  // rows for other quantities: the names change but the ranges stay, as with rotate_k2, which
  // keeps 0.01..2.50.
  k.handler->update_rotation_rows(*k.record, 3);
  EXPECT_EQ(caption_of(*s.rotate_k2), "Rotate: Power up coefficient (0.01..2.50)");
  EXPECT_EQ(caption_of(*s.rotate_k3), "Rotate: Speed hystersys coefficient (0.01..1.00)");
  EXPECT_EQ(caption_of(*s.rotate_time_quantum), "Rotate: Power down coefficient (0.01..2.50)");
  // Going back to mode 1 must restore the three names, since the rows are shared and would
  // otherwise keep the wording of mode 3.
  k.handler->update_rotation_rows(*k.record, 1);
  EXPECT_EQ(caption_of(*s.rotate_k2), "Rotate: K2 (0.01..2.50)");
  EXPECT_EQ(caption_of(*s.rotate_k3), "Rotate: K3 (0.01..1.00)");
  EXPECT_EQ(caption_of(*s.rotate_time_quantum), "Rotate: Power time quantum, sec (0.01..2.50)");
}

TEST(robot_settings_rows, each_model_sets_up_the_records_robot_rows) {
  robot_with_rows q58(payload_class::q58);
  tdevice_rows& q = q58.record->rows;
  EXPECT_FLOAT_EQ(q58.record->supply_low_threshold, 35.0f);
  EXPECT_FLOAT_EQ(q58.record->supply_high_threshold, 42.5f);
  EXPECT_TRUE(q.forward_leds->not_applicable);
  EXPECT_FALSE(q.odometry_update_rate->not_applicable);
  EXPECT_TRUE(q.stop_by_acceleration->not_applicable);
  EXPECT_TRUE(q.delay_between_commands->not_applicable);
  EXPECT_FALSE(q.ekf_odometry_weight->not_applicable);
  // The flags at indexes 1 and 3 are set for the q58, and all four for the kubrel2 below. The
  // parentheses around the vector are needed because the macro would otherwise split its arguments
  // at the commas inside the braces.
  EXPECT_EQ(q.ekf_use_mode->allowed, (std::vector<uint8_t>{0, 1, 0, 1}));
  EXPECT_FALSE(q.robot_imu->visible);
  EXPECT_EQ(q.lidars->children.size(), 12u);
  // A settings row that a model doesn't build stays null, so code that serves several models must
  // check the pointer before using it.
  EXPECT_EQ(q58.rows().voice_volume, nullptr);

  robot_with_rows k2(payload_class::kubrel2);
  tdevice_rows& k = k2.record->rows;
  trobot_settings_rows& s = k2.rows();
  EXPECT_FLOAT_EQ(k2.record->supply_low_threshold, 8.0f);
  EXPECT_FLOAT_EQ(k2.record->supply_high_threshold, 13.5f);
  EXPECT_FALSE(k.forward_leds->not_applicable);
  EXPECT_EQ(k.ekf_use_mode->allowed, (std::vector<uint8_t>{1, 1, 1, 1}));
  EXPECT_TRUE(robot_rows_created(*k2.record));
  EXPECT_EQ(k.lidars->children.size(), 19u);
  EXPECT_EQ(caption_of(*s.lidar_alarm[4]), "LIDAR 5 alarm: forward L, cm (0..200)");
  EXPECT_EQ(s.sensor_top_row->value(), 15);
  // Guards the dereference of voice_volume two lines further down.
  ASSERT_NE(s.voice_volume, nullptr);
  EXPECT_TRUE(in_group(k.sound, s.voice_volume));
  EXPECT_EQ(s.voice_volume->value(), 96);
  EXPECT_TRUE(s.random_voice->is_enabled());

  robot_with_rows kubrel(payload_class::kubrel);
  // The kubrel builds no lidar rows at all, unlike the 12 of the q58 and the 19 of the kubrel2, so
  // its alarm pointers stay null.
  EXPECT_TRUE(kubrel.record->rows.lidars->children.empty());
  EXPECT_EQ(kubrel.rows().lidar_alarm[0], nullptr);
}

TEST(robot_settings_rows, a_robot_whose_model_changes_keeps_its_alarm_rows_under_the_new_captions) {
  robot_with_rows r(payload_class::q58);
  tvodudoduz_parameter_int_with_checkbox* fifth = r.rows().lidar_alarm[4];
  // 70 differs from the default 0, so an alarm row that was rebuilt or reset by the model change
  // would show.
  fifth->set_value(70);
  make_user_payload(payload_class::kubrel2)->configure_device_rows(*r.record);
  trobot_settings_rows& s = r.rows();
  EXPECT_EQ(s.lidar_alarm[4], fifth);
  EXPECT_EQ(fifth->value(), 70);
  EXPECT_EQ(caption_of(*fifth), "LIDAR 5 alarm: forward L, cm (0..200)");
  ASSERT_NE(s.alarm_filter_size, nullptr);
  // The 12 rows from the q58 are reused and the set-up adds just the 7 that were lacking; building
  // a full new set would give 31.
  EXPECT_EQ(r.record->rows.lidars->children.size(), 19u);
  ASSERT_NE(s.voice_volume, nullptr);

  // Changing back renames the rows but removes none: the group stays at 19, although a fresh q58
  // record has 12.
  make_user_payload(payload_class::q58)->configure_device_rows(*r.record);
  EXPECT_EQ(caption_of(*fifth), "LIDAR 5 alarm, cm (0..200)");
  EXPECT_EQ(r.record->rows.lidars->children.size(), 19u);
}

// The record is constructed without a model, so the rules a mode row applies when its value is set
// must have been connected by configure_device_rows. The test covers visibility for all three mode
// rows and the renaming done by rotation mode 3.
TEST(robot_settings_rows, choosing_a_mode_in_its_row_shows_its_rows_by_the_models_rules) {
  robot_with_rows q58(payload_class::q58);
  trobot_settings_rows& s = q58.rows();
  s.move_mode->set_value(1);  // nothing else called: the row itself applies the rules
  EXPECT_TRUE(s.move_power_down->visible);
  EXPECT_FALSE(q58.record->rows.pid_speed_p->visible);
  s.rotate_mode->set_value(4);
  EXPECT_TRUE(s.rotate_n2->visible);  // the q58's rule; the kubrels hide it in mode 4
  EXPECT_TRUE(s.auto_brake->visible);
  s.rotate_mode->set_value(3);
  EXPECT_EQ(caption_of(*s.rotate_k2), "Rotate: Power up coefficient (0.01..2.50)");
  s.angle_mode->set_value(1);
  EXPECT_TRUE(s.angle_correction_time->visible);
  EXPECT_FALSE(s.lock_zero_speed->visible);

  // The same mode on another model gives the opposite result for rotate_n2, which shows that the
  // row follows its own model's handler and not one shared rule.
  robot_with_rows kubrel(payload_class::kubrel);
  kubrel.rows().rotate_mode->set_value(4);
  EXPECT_FALSE(kubrel.rows().rotate_n2->visible);
}

// A robot's new identity runs the hardware pass, which gives every robot record the plain
// supply limits; the record's model handler then lays its own over them again. A record
// with the plain handler keeps what the pass set.
TEST(robot_settings_rows, a_new_identity_keeps_the_models_supply_limits) {
  record_payloads payloads;
  // The link is global to the process and points to a local object here, so the old value is kept
  // and put back at the end. The loop uses EXPECT and no ASSERT: an early return would leave the
  // link pointing to a destroyed object.
  user_payload_link* const before = device_links().payloads;
  device_links().payloads = &payloads;
  struct limits_case {
    payload_class model;
    float low, high;
  };
  // The kubrel2 and the plain model expect the same 8.0 and 13.5, so it is the q58 case that tells
  // the handler's limits from those of the pass.
  for (const limits_case& c : {limits_case{payload_class::q58, 35.0f, 42.5f},
                               limits_case{payload_class::kubrel2, 8.0f, 13.5f},
                               limits_case{payload_class::plain, 8.0f, 13.5f}}) {
    SCOPED_TRACE(int(c.model));
    robot_with_rows robot(c.model);
    // The fixture keeps the handler beside the record without assigning it, so this has to come
    // before the version answer for the record to find its model's handler.
    robot.record->user_payload = robot.handler;
    trobot_vodudoduz_parameters::version_answer answer;
    answer.fw_major = 2, answer.fw_minor = 5, answer.type_code = 102;
    robot.record->apply_version_answer(answer, false, false);
    EXPECT_FLOAT_EQ(robot.record->supply_low_threshold, c.low);
    EXPECT_FLOAT_EQ(robot.record->supply_high_threshold, c.high);
    if (c.model != payload_class::plain) {
      EXPECT_TRUE(robot_rows_created(*robot.record));
    }
  }
  device_links().payloads = before;
}
