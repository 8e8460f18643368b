// A robot's settings block and its commands travel in one 32-byte frame: kind 0 carries
// the robot rows, kind 99 a command behind the guard the robot checks.
#include <algorithm>
#include <cstring>

#include "base/util/mono_clock.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_gates.h"
#include "devices/blocks/robot_pair_command.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/requests/command_requests.h"

namespace vz {

using namespace netgate;

namespace {

constexpr uint8_t kFrameParameters = 0;
constexpr uint8_t kFrameCommand = 99;
constexpr uint8_t kFrameLength = 32;
constexpr uint8_t kCommandGuard[3] = {0x5A, 0xA5, 0x3C};
// What is left of the 32 bytes after kind, length, code and the three guard bytes.
constexpr size_t kCommandDataBytes = 26;
constexpr double kDefaultHoldOffS = 1.5;

// These are the rows whose values pack_robot_parameter_frame sends, and robot_params_written
// settles them after a successful write. A row added to the frame has to be added here too.
std::vector<tvodudoduz_parameter*> robot_rows(const tdevice_rows& r) {
  return {r.robot_speed, r.acceleration_time, r.lidars, r.sound, r.ekf_use_mode, r.sound_of_motors_power,
          r.forward_leds, r.motors_type, r.pid_angle_p, r.pid_angle_i, r.pid_angle_d, r.pid_speed_p,
          r.pid_speed_i, r.pid_speed_d, r.left_motor_power, r.right_motor_power, r.delay_between_commands,
          r.stop_by_rotation, r.stop_by_odometry, r.stop_by_acceleration, r.ekf_odometry_weight,
          r.ekf_ultrasound_weight, r.time_of_move_without_radio, r.time_of_move_without_tracking,
          r.max_direction_error, r.sound_of_regular_beeps, r.sound_of_alarms};
}

// Both kinds of frame pass through here. The first byte is handed on separately as the kind.
bool queue_frame(trobot_vodudoduz_parameters& d, const std::array<uint8_t, 32>& frame) {
  if (!link_ready()) return false;
  robot_parameters_block block{};
  std::memcpy(block.bytes, frame.data(), frame.size());
  return d.request<trobot_async_write_robot_parameters>().start_block(block, frame[0]);
}

}  // namespace

// Byte 4 packs switches and the EKF mode, while byte 23 works the other way round: there a set bit
// means that the sound is switched off. Bytes 24 to 31 stay zero.
std::array<uint8_t, 32> pack_robot_parameter_frame(const trobot_vodudoduz_parameters& d) {
  const tdevice_rows& r = d.rows;
  std::array<uint8_t, 32> f{};
  f[0] = kFrameParameters;
  f[1] = kFrameLength;
  f[2] = uint8_t(scaled(float_of(r.robot_speed), 10));
  f[3] = uint8_t(scaled(float_of(r.acceleration_time), 10));
  // Bit 0 is lidars, bit 1 sound, bits 2 to 5 the EKF mode, bit 6 motor power sound and bit 7 the
  // LEDs. Lidars on, mode 3 and LEDs on give 1 + 12 + 128 = 141.
  f[4] = uint8_t((r.lidars && r.lidars->checked() ? 1 : 0) | (r.sound && r.sound->checked() ? 2 : 0) |
                 (int_of(r.ekf_use_mode) & 0x0F) << 2 | (on(r.sound_of_motors_power) ? 0x40 : 0) |
                 (on(r.forward_leds) ? 0x80 : 0));
  f[5] = uint8_t(int_of(r.motors_type));
  f[6] = uint8_t(int_of(r.pid_angle_p));
  f[7] = uint8_t(int_of(r.pid_angle_i));
  f[8] = uint8_t(int_of(r.pid_angle_d));
  f[9] = uint8_t(int_of(r.pid_speed_p));
  f[10] = uint8_t(int_of(r.pid_speed_i));
  f[11] = uint8_t(int_of(r.pid_speed_d));
  f[12] = uint8_t(int_of(r.left_motor_power));
  f[13] = uint8_t(int_of(r.right_motor_power));
  f[14] = uint8_t(scaled(float_of(r.delay_between_commands), 100));
  f[15] = uint8_t(int_of(r.stop_by_rotation));
  f[16] = uint8_t(int_of(r.stop_by_odometry));
  f[17] = uint8_t(int_of(r.stop_by_acceleration));
  f[18] = uint8_t(scaled(float_of(r.ekf_odometry_weight), 100));
  f[19] = uint8_t(scaled(float_of(r.ekf_ultrasound_weight), 100));
  f[20] = uint8_t(scaled(float_of(r.time_of_move_without_radio), 10));
  f[21] = uint8_t(scaled(float_of(r.time_of_move_without_tracking), 10));
  f[22] = uint8_t(int_of(r.max_direction_error));
  // A sound row the robot model lacks leaves its bit clear.
  f[23] = uint8_t((r.sound_of_regular_beeps && !on(r.sound_of_regular_beeps) ? 1 : 0) |
                  (r.sound_of_alarms && !on(r.sound_of_alarms) ? 2 : 0));
  return f;
}

std::array<uint8_t, 32> robot_command_frame(uint8_t code, const uint8_t* data, size_t length) {
  std::array<uint8_t, 32> f{};
  f[0] = kFrameCommand;
  f[1] = kFrameLength;
  f[2] = code;
  std::memcpy(f.data() + 3, kCommandGuard, sizeof kCommandGuard);
  // Data past 26 bytes is cut off without notice; shorter or absent data leaves zeros.
  if (data) std::memcpy(f.data() + 6, data, std::min(length, kCommandDataBytes));
  return f;
}

bool write_robot_params(trobot_vodudoduz_parameters& d) { return queue_frame(d, pack_robot_parameter_frame(d)); }

bool send_robot_command(trobot_vodudoduz_parameters& d, uint8_t code, const uint8_t* data, size_t length) {
  return queue_frame(d, robot_command_frame(code, data, length));
}

namespace {

constexpr uint8_t kRobotPairCommand = 22;
constexpr uint8_t kPairOn = 1, kPairOff = 2;
constexpr double kPairOnHoldS = 3;

struct pair_command_sent {
  uint8_t value = 0;  // 0: none sent yet
  double at = 0;      // mono seconds
};
// One record for the whole program, not one per robot.
pair_command_sent& last_pair_command() {
  static pair_command_sent sent;
  return sent;
}

}  // namespace

// Sends only a change of state. The initial 0 equals neither value, so the first call is never
// taken for a repeat.
bool send_robot_pair_command(trobot_vodudoduz_parameters_robot& robot, bool on) {
  pair_command_sent& last = last_pair_command();
  const uint8_t value = on ? kPairOn : kPairOff;
  if (value == last.value) return false;
  // Settings and commands share this request, so the pair command gives way while a frame is still
  // queued.
  if (robot.request<trobot_async_write_robot_parameters>().is_queued()) return false;
  const double now = mono_now();
  // Only switching on after an off has to wait: with an off sent at 10.0 s, an on at 12.0 s is
  // refused and one at 13.0 s passes. Switching off has no such delay.
  if (on && last.value == kPairOff && now - last.at < kPairOnHoldS) return false;
  if (!send_robot_command(robot, kRobotPairCommand, &value, 1)) return false;
  // Remembered only after the frame was queued, so a refused command can be tried again with the
  // same value.
  last = {value, now};
  // Zero until the write succeeds; robot_params_written then puts the command code here.
  robot.robot_command_sent = 0;
  return true;
}

void robot_params_written(trobot_vodudoduz_parameters& d, const uint8_t* frame, bool ok) {
  // A failed write changes nothing, so the rows and the last command code stay as they were.
  if (!ok) return;
  if (frame[0] == kFrameCommand) {
    d.robot_command_sent = frame[2];
    if (frame[2] == 1) {
      // Stored as a point in time, 1.5 s from now on the mono clock, not as a duration.
      d.robot_command_hold_off = mono_now() + kDefaultHoldOffS;
      device_links().map_view->info_message(
          "\"Default\" was applied to robot " + display_name_of(d), 10, 0xFF0000);
    }
  }
  for (tvodudoduz_parameter* row : robot_rows(d.rows)) settle(row);
}

}  // namespace vz
