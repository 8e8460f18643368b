/*
 * Turns the robot window's edits and clicks into requests to the robot. The methods look the robot
 * up afresh through the replaceable link set, so no device pointer is kept between calls. A
 * setting goes into its row first, and the parameter write, configuration file or settings upload
 * then works from the rows. Motors and power outputs skip the rows and go as movement-control
 * requests. Power outputs and lights are deferred: a change records the new state with a count or
 * a due time, and nothing goes out until the periodic ticks run.
 */
#include "robots/commands/robot_commands.h"

#include "base/util/mono_clock.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_gates.h"
#include "devices/blocks/robot_program.h"
#include "devices/records/device_record.h"
#include "devices/records/radio_change_journal.h"
#include "devices/records/robots_list.h"
#include "robots/commands/robot_commands_links.h"
#include "robots/payload/robot_payload_base.h"
#include "robots/payload/robot_payload_links.h"
#include "robots/settings/settings_rows.h"

namespace vz {

// The set is built on first use, so a caller never finds a null link before the wiring has run. It
// is returned by reference, which lets the wiring replace single links in place.
robot_commands_link_set& robot_commands_links() {
  static robot_commands_link_set links{&shared_stand_in<robot_commands_devices_stand_in>(),
                                       &shared_stand_in<robot_commands_map_stand_in>(),
                                       &shared_stand_in<robot_start_request_stand_in>()};
  return links;
}

void reset_robot_commands_links() {
  robot_commands_links() = {&shared_stand_in<robot_commands_devices_stand_in>(),
                            &shared_stand_in<robot_commands_map_stand_in>(),
                            &shared_stand_in<robot_start_request_stand_in>()};
}

namespace {

constexpr uint8_t kItemCommand = 3;
constexpr uint8_t kMotorsItem = 11;
constexpr uint8_t kPowerOutputsCommand = 30;
constexpr uint8_t kPowerOutputsMode = 255;
constexpr int32_t kTicksFlag = 0x8000;
// Neither the odometry window nor the odometry commands hear of the motors command: its
// completion raises the start request itself.
constexpr uint8_t kMotorsOutcome = 2;

// A device may lack a row; the fallback then stands in for its value.
template <typename Row>
auto row_value(const Row* row, decltype(row->value()) fallback) {
  return row ? row->value() : fallback;
}

// A missing row is skipped silently, so callers cannot tell from here that a value was dropped.
template <typename Row, typename T>
void set_row(Row* row, T value) {
  if (row) row->set_value(value);
}

// Carries the ticks without their low byte, which travels separately: 1000 (0x3E8) gives 3, or
// 0x8003 with the flag. The flag shares bit 15 with bit 23 of the ticks, so it is distinct only
// for ticks from 0 to 8388607.
int32_t ticks_word(int32_t ticks, bool flag) { return ((ticks >> 8) & 0xFFFF) | (flag ? kTicksFlag : 0); }

}  // namespace

movement_control_command motors_command(const motors_command_input& in) {
  movement_control_command c{};
  c.command = kItemCommand;
  c.direction = kMotorsItem;
  // The mask keeps a negative left power from overwriting the right one with its sign bits: left
  // -1 and right 50 give 0x32FF.
  c.values[0] = in.power_right << 8 | (in.power_left & 0xFF);
  c.values[1] = ticks_word(in.ticks_left, in.use_pid);
  c.values[2] = ticks_word(in.ticks_right, in.stop_same_time);
  c.byte16 = 1;
  // Parameter bytes 17 to 22: 0, 0, 1, the low bytes of the ticks, 0.
  c.bytes18_22[1] = 1;
  // Completes the word made by ticks_word: for 1000 ticks this byte is 0xE8, beside the 3 in the
  // word.
  c.bytes18_22[2] = uint8_t(in.ticks_left & 0xFF);
  c.bytes18_22[3] = uint8_t(in.ticks_right & 0xFF);
  return c;
}

// Each output owns one bit and 0x40 stays clear; +12V with the charge LED gives 0x84.
uint8_t power_output_bits(const power_outputs& o) {
  return uint8_t((o.out_12v ? 0x04 : 0) | (o.out_5v ? 0x08 : 0) | (o.switch_gnd ? 0x10 : 0) |
                 (o.out_5v_pi ? 0x20 : 0) | (o.charge_led ? 0x80 : 0));
}

movement_control_command power_output_command(uint8_t bits) {
  movement_control_command c{};
  c.command = kPowerOutputsCommand;
  c.direction = bits;
  c.byte16 = kPowerOutputsMode;
  return c;
}

std::string light_caption(int light, uint8_t mode) {
  const std::string head = "Light" + std::to_string(light + 1) + " up ";
  switch (mode) {
    case kLightOff:
      return head + "off";
    case kLightOn:
      return head + "on";
    // Takes kLightAuto and also any mode outside the three known ones.
    default:
      return head + "auto";
  }
}

trobot_vodudoduz_parameters_robot* robot_commands::robot() {
  trobots_list* list = robot_commands_links().devices->device_list();
  return list ? static_cast<trobot_vodudoduz_parameters_robot*>(current_robot(list)) : nullptr;
}

// Where a row is missing, speed, powers, EKF mode and weights keep what the caller had in out,
// while a missing PID row reads as 0. Callers should therefore pass in initialised values.
bool robot_commands::read_values(robot_edit_values& out) {
  trobot_vodudoduz_parameters_robot* r = robot();
  if (!r) return false;
  const tdevice_rows& t = r->rows;
  out.speed = float(row_value(t.robot_speed, out.speed));
  out.power_left = row_value(t.left_motor_power, out.power_left);
  out.power_right = row_value(t.right_motor_power, out.power_right);
  out.pid_speed = {row_value(t.pid_speed_p, 0), row_value(t.pid_speed_i, 0), row_value(t.pid_speed_d, 0)};
  out.pid_angle = {row_value(t.pid_angle_p, 0), row_value(t.pid_angle_i, 0), row_value(t.pid_angle_d, 0)};
  out.ekf_mode = row_value(t.ekf_use_mode, out.ekf_mode);
  out.odo_weight = float(row_value(t.ekf_odometry_weight, out.odo_weight));
  out.us_weight = float(row_value(t.ekf_ultrasound_weight, out.us_weight));
  return true;
}

// True means a robot was found and the write was requested, not that every row existed or that the
// robot has confirmed it.
bool robot_commands::apply_values(const robot_edit_values& v) {
  trobot_vodudoduz_parameters_robot* r = robot();
  if (!r) return false;
  tdevice_rows& t = r->rows;
  set_row(t.robot_speed, double(v.speed));
  set_row(t.left_motor_power, v.power_left);
  set_row(t.right_motor_power, v.power_right);
  set_row(t.pid_speed_p, v.pid_speed[0]);
  set_row(t.pid_speed_i, v.pid_speed[1]);
  set_row(t.pid_speed_d, v.pid_speed[2]);
  set_row(t.pid_angle_p, v.pid_angle[0]);
  set_row(t.pid_angle_i, v.pid_angle[1]);
  set_row(t.pid_angle_d, v.pid_angle[2]);
  set_row(t.ekf_use_mode, v.ekf_mode);
  set_row(t.ekf_odometry_weight, double(v.odo_weight));
  set_row(t.ekf_ultrasound_weight, double(v.us_weight));
  send_and_store(*r);
  return true;
}

pid_panels robot_commands::pid_enablement() {
  trobot_vodudoduz_parameters_robot* r = robot();
  trobot_settings_rows* rows = r ? settings_rows_of(*r) : nullptr;
  if (!rows) return {};
  // The fallback -1 matches no tested mode, so a missing mode row leaves its panel off.
  const int32_t angle = row_value(rows->angle_mode, -1);
  return {row_value(rows->move_mode, -1) == 0, angle == 0 || angle == 3};
}

void robot_commands::send_and_store(trobot_vodudoduz_parameters_robot& r) {
  robot_params_link()->write_robot_params(r);
  // The cast gives null for an empty or different payload; the parameter write above has then
  // still been made, but no file is saved.
  if (auto* handler = dynamic_cast<tuser_payload_robot*>(r.user_payload.get())) handler->save_config_file(r);
}

bool robot_commands::send_motors_command(const motors_command_input& in) {
  trobots_list* list = robot_commands_links().devices->device_list();
  const int32_t address = robot_commands_links().map->controlled_robot();
  if (!list || address < 0 || !netgate::link_ready()) return false;
  trobot_vodudoduz_parameters* d = list->find_device_by_address(address);
  if (!d || !d->active || d->sleeping) return false;
  auto& item = d->request_in_slot<trobot_async_write_movement_control>(kProgramItemSlot);
  // The slot holds one request at a time, so a second click while the first is queued is refused
  // rather than replacing it.
  if (item.is_queued()) return false;
  return item.start(
      motors_command(in), false, kMotorsOutcome,
      [](void*, bool ok) {
        // Runs on completion, after this method has returned, and only success raises the request.
        // It captures nothing and fetches the link anew, so it does not depend on this object or
        // on the caller's input.
        if (ok) robot_commands_links().start->raise_start_request();
      },
      nullptr);
}

// A change during the repeats replaces the bits and restarts the count, so the newest state gets
// all five ticks.
void robot_commands::power_outputs_changed(const power_outputs& outputs) {
  power_bits_ = power_output_bits(outputs);
  power_countdown_ = kPowerOutputRepeats;
}

void robot_commands::tick_power_outputs(int32_t robot_address) {
  if (power_countdown_ <= 0) return;
  // Counted before the link and device checks, so a tick that cannot send still uses up one
  // repeat.
  --power_countdown_;
  trobots_list* list = robot_commands_links().devices->device_list();
  if (!list || robot_address < 0 || !netgate::link_ready()) return;
  trobot_vodudoduz_parameters* d =
      robot_address == 255 ? list->device0() : list->device_by_address(robot_address);
  if (d)
    d->request<trobot_async_write_movement_control>().start(power_output_command(power_bits_), false, 0, {},
                                                            nullptr);
}

bool robot_commands::robot_command(uint8_t code) {
  trobot_vodudoduz_parameters_robot* r = robot();
  if (!r) return false;
  const uint8_t zeros[32] = {};
  return send_robot_command(*r, code, zeros, sizeof zeros);
}

// Does not flip the state itself: until set_log_state reports a change, another click sends the
// same code again.
bool robot_commands::start_stop_log() { return robot_command(log_running_ ? kCodeLogStop : kCodeLogStart); }

bool robot_commands::calibrate() { return robot_command(kCodeCalibrate); }

// Modes cycle 0, 1, 2, 0, and each click moves the due time, so quick clicks end in one upload of
// the last mode. The index must be 0 or 1, as it is not checked.
void robot_commands::light_click(int light) {
  lights_[light].mode = uint8_t((lights_[light].mode + 1) % 3);
  lights_[light].send_at = mono_now() + kLightDelay;
}

bool robot_commands::tick_lights() {
  const double now = mono_now();
  const bool due = (lights_[0].send_at != 0 && now >= lights_[0].send_at) ||
                   (lights_[1].send_at != 0 && now >= lights_[1].send_at);
  if (!due) return false;
  // Zero means nothing is waiting. Both are cleared because one upload carries both modes: with
  // clicks at 10.0 and 10.6, the first tick from 11.0 on sends the two together. Clearing comes
  // before the robot lookup, so a change that finds no robot is not retried.
  lights_[0].send_at = lights_[1].send_at = 0;
  trobot_vodudoduz_parameters_robot* r = robot();
  trobot_settings_rows* rows = r ? settings_rows_of(*r) : nullptr;
  if (!rows) return false;
  set_row(rows->light1_up, int32_t(lights_[0].mode));
  set_row(rows->light2_up, int32_t(lights_[1].mode));
  auto* handler = dynamic_cast<tuser_payload_robot*>(r->user_payload.get());
  if (!handler) return false;
  handler->upload_settings_files(*r);
  return true;
}

bool robot_commands::follow_light_rows() {
  trobot_vodudoduz_parameters_robot* r = robot();
  trobot_settings_rows* rows = r ? settings_rows_of(*r) : nullptr;
  if (!rows) return false;
  bool changed = false;
  const tvodudoduz_parameter_enum* row_of[2] = {rows->light1_up, rows->light2_up};
  for (int i = 0; i < 2; ++i) {
    // A light still waiting keeps its clicked mode; otherwise the row's older value would undo the
    // click before it was sent.
    if (!row_of[i] || lights_[i].send_at != 0) continue;
    const auto mode = uint8_t(row_of[i]->value());
    changed = changed || mode != lights_[i].mode;
    lights_[i].mode = mode;
  }
  return changed;
}

bool robot_commands::lidars_on() {
  trobot_vodudoduz_parameters_robot* r = robot();
  return r && r->rows.lidars && r->rows.lidars->checked();
}

bool robot_commands::sound_on() {
  trobot_vodudoduz_parameters_robot* r = robot();
  return r && r->rows.sound && r->rows.sound->checked();
}

bool robot_commands::set_lidars(bool on) { return set_group_box(true, on); }

bool robot_commands::set_sound(bool on) { return set_group_box(false, on); }

// Without the row it returns before anything is written or sent.
bool robot_commands::set_group_box(bool lidars, bool on) {
  trobot_vodudoduz_parameters_robot* r = robot();
  if (!r) return false;
  auto* group = lidars ? r->rows.lidars : r->rows.sound;
  if (!group) return false;
  group->set_checked(on);
  send_and_store(*r);
  return true;
}

bool robot_commands::show_track() {
  trobot_vodudoduz_parameters_robot* r = robot();
  return r && r->show_track;
}

// Sets a field on the robot object alone; unlike the group boxes, it triggers no write and no file
// save.
void robot_commands::set_show_track(bool on) {
  if (trobot_vodudoduz_parameters_robot* r = robot()) r->show_track = on;
}

}  // namespace vz
