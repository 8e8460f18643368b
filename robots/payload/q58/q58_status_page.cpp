// The q58's page 0 of the robot status block: the robot's motion settings into the robot
// rows, in the bytes of the robot parameter block that sets them (shifted by the page's
// three-byte head), its odometry rate, and the firmware and embedded computer versions as
// nibbles.
#include "devices/blocks/row_fields.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "robots/control/robot_window_feed.h"
#include "robots/payload/q58/q58_links.h"
#include "robots/payload/q58/q58_payload.h"

namespace vz {

void tdravel_q58_payload::apply_status_page(trobot_vodudoduz_parameters& device, std::span<const uint8_t, 34> page) {
  if (page[0] != 0) return;
  using rowf::bit;
  using rowf::put;
  using rowf::put_on;
  tdevice_rows& r = device.rows;
  put(r.robot_speed, page[5] / 10.0);
  put(r.acceleration_time, page[6] / 10.0);
  const uint8_t switches = page[7];
  if (r.lidars) r.lidars->set_checked(bit(switches, 0));
  if (r.sound) r.sound->set_checked(bit(switches, 1));
  put(r.ekf_use_mode, int32_t((switches >> 2) & 0x0F));
  put_on(r.sound_of_motors_power, bit(switches, 6));
  put(r.motors_type, int32_t(page[8] & 0x0F));
  put(r.pid_angle_p, page[9]);
  put(r.pid_angle_i, page[10]);
  put(r.pid_angle_d, page[11]);
  put(r.pid_speed_p, page[12]);
  put(r.pid_speed_i, page[13]);
  put(r.pid_speed_d, page[14]);
  put(r.left_motor_power, int8_t(page[15]));
  put(r.right_motor_power, int8_t(page[16]));
  put(r.delay_between_commands, page[17] / 100.0);
  put(r.stop_by_rotation, page[18]);
  put(r.stop_by_odometry, page[19]);
  put(r.stop_by_acceleration, page[20]);
  put(r.ekf_odometry_weight, page[21] / 100.0);
  put(r.ekf_ultrasound_weight, page[22] / 100.0);
  put(r.time_of_move_without_radio, page[23] / 10.0);
  put(r.time_of_move_without_tracking, page[24] / 10.0);
  put(r.max_direction_error, page[25]);
  const int32_t beacon = rowf::get(r.address_of_rovik_on_robot);
  if (device.owner && beacon > 0)
    if (trobot_vodudoduz_parameters* carried = device.owner->awake_device_by_address(beacon))
      put(carried->rows.max_direction_error, page[25]);
  // A set sound bit silences its sound.
  put_on(r.sound_of_regular_beeps, !bit(page[26], 0));
  put_on(r.sound_of_alarms, !bit(page[26], 1));
  put(r.odometry_update_rate, page[27]);
  if (page[29] != 0) {
    device.firmware_major = page[29] & 0x0F;
    device.firmware_minor = page[30] & 0x0F;
    device.firmware_build = page[31] & 0x0F;
    device.embedded_major = page[29] >> 4;
    device.embedded_minor = page[30] >> 4;
    device.embedded_build = page[31] >> 4;
    device.update_applicability();
  }
  if (beacon > 0 && beacon == q58_host_link()->controlled_robot()) device.update_current_robot();
  robot_window_feed_link()->show_robot_parameters();
}

}  // namespace vz
