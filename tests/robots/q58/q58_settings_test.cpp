// The q58's settings side: status page 0 into the robot rows (with what sets it apart from
// the kubrel's page: no LED bit, two sound bits, the odometry rate in byte 27, versions as
// nibbles), and q58_config.ini written in its order, read back into another robot and then
// found in step.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/util/data_folders.h"
#include "devices/links/device_links.h"
#include "devices/links/map_links.h"
#include "q58_fakes.h"
#include "robots/payload/q58/q58_payload.h"
#include "robots/settings/settings_fixture.h"

using namespace vz;
using testsupport::robot_with_rows;

namespace {

// Holds the current robot number in place of a map. Every set is counted, even one that repeats
// the same number, so a test can tell no call from a harmless one.
class current_robot_capture : public map_view_stand_in {
 public:
  int32_t current_robot_number() override { return current; }
  void set_current_robot_number(int32_t robot_address) override {
    current = robot_address;
    ++changes;
  }
  int32_t current = -1;
  int changes = 0;
};

// The map view link and the configuration file outlive a single test, so both are put back around
// each one. Robots are locals of the test bodies and are gone before the fakes held here.
class q58_settings : public ::testing::Test {
 protected:
  // Each test starts without a configuration file on disk.
  void SetUp() override {
    // The result is ignored because the file is usually not there, which is no failure.
    std::remove(config_path().c_str());
    saved_map_view_ = device_links().map_view;
    device_links().map_view = &map_view;
  }
  void TearDown() override {
    device_links().map_view = saved_map_view_;
    std::remove(config_path().c_str());
  }
  static std::string config_path() { return config_folder() + "q58_config.ini"; }
  // The cast is to a reference, so a robot built with another handler throws std::bad_cast and
  // fails the test at once instead of going on with a null pointer.
  static tdravel_q58_payload& q58(robot_with_rows& r) { return dynamic_cast<tdravel_q58_payload&>(*r.handler); }
  static std::string config_text() {
    // Binary mode keeps the line ends as written, which the check for blank lines by their \r\n
    // depends on. A file that can't be opened reads as empty text.
    std::ifstream in(config_path(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  testsupport::q58_links_caught links;
  current_robot_capture map_view;
  map_view_link* saved_map_view_ = nullptr;
};

using page = std::array<uint8_t, 34>;

}  // namespace

TEST_F(q58_settings, status_page_0_sets_the_robot_rows) {
  robot_with_rows robot(payload_class::q58);
  tdevice_rows& r = robot.record->rows;
  // Set to 0 beforehand so that the check for 0 further down shows the page left the row alone,
  // whatever value it starts with.
  r.forward_leds->set_value(0);
  page p{};
  // Bytes 5 and 6 count tenths: 12 becomes 1.2 and 25 becomes 2.5.
  p[5] = 12;
  p[6] = 25;
  p[7] = 0x01 | 0x02 | 3 << 2 | 0x40 | 0x80;  // both group boxes, EKF mode 3, motors sound, bit 7
  p[8] = 0xF1;
  const uint8_t pids[] = {11, 12, 13, 21, 22, 23};
  std::copy(std::begin(pids), std::end(pids), p.begin() + 9);
  // A signed byte: 0xF6 is 246, and 246 - 256 gives the -10 expected for the left motor.
  p[15] = 0xF6;
  p[16] = 25;
  // Hundredths here, unlike the speed byte: 150 becomes 1.5. The two EKF weights in bytes 21 and
  // 22 scale the same way, while the move times in 23 and 24 are tenths again.
  p[17] = 150;
  p[18] = 30, p[19] = 40, p[20] = 50;
  p[21] = 120, p[22] = 35;
  p[23] = 55, p[24] = 77;
  p[25] = 17;
  p[26] = 0x05;  // regular beeps off, alarms on; bit 2 means nothing here
  p[27] = 100;
  // The low nibbles make the firmware version and the high ones the embedded version: 0x32, 0x85,
  // 0x67 give 2.5.7 and 3.8.6. All six digits differ within their version, so a swapped nibble or
  // byte shows.
  p[29] = 0x32, p[30] = 0x85, p[31] = 0x67;
  q58(robot).apply_status_page(*robot.record, p);

  struct float_row {
    const char* name;
    tvodudoduz_parameter_float* row;
    double value;
  };
  const float_row floats[] = {
      {"speed", r.robot_speed, 1.2},           {"acceleration", r.acceleration_time, 2.5},
      {"delay", r.delay_between_commands, 1.5}, {"odometry weight", r.ekf_odometry_weight, 1.2},
      {"ultrasound weight", r.ekf_ultrasound_weight, 0.35}, {"without radio", r.time_of_move_without_radio, 5.5},
      {"without tracking", r.time_of_move_without_tracking, 7.7},
  };
  // Compared with a tolerance because values such as 1.2 and 0.35 have no exact binary form.
  for (const float_row& f : floats) EXPECT_NEAR(f.row->value(), f.value, 1e-6) << f.name;
  struct int_row {
    const char* name;
    int32_t value, want;
  };
  const int_row ints[] = {
      {"angle P", r.pid_angle_p->value(), 11},     {"angle I", r.pid_angle_i->value(), 12},
      {"angle D", r.pid_angle_d->value(), 13},     {"speed P", r.pid_speed_p->value(), 21},
      {"speed I", r.pid_speed_i->value(), 22},     {"speed D", r.pid_speed_d->value(), 23},
      {"left power", r.left_motor_power->value(), -10}, {"right power", r.right_motor_power->value(), 25},
      {"stop by rotation", r.stop_by_rotation->value(), 30}, {"stop by odometry", r.stop_by_odometry->value(), 40},
      {"stop by acceleration", r.stop_by_acceleration->value(), 50},
      {"direction error", r.max_direction_error->value(), 17},
      {"odometry rate", r.odometry_update_rate->value(), 100},
      {"EKF mode", r.ekf_use_mode->value(), 3},   {"motors", r.motors_type->value(), 1},
      {"motors sound", r.sound_of_motors_power->value(), 1},
      {"regular beeps", r.sound_of_regular_beeps->value(), 0}, {"alarms", r.sound_of_alarms->value(), 1},
      {"forward LEDs: no bit of the q58's", r.forward_leds->value(), 0},
  };
  for (const int_row& i : ints) EXPECT_EQ(i.value, i.want) << i.name;
  EXPECT_TRUE(r.lidars->checked());
  EXPECT_TRUE(r.sound->checked());
  // Versions as nibbles even with bit 7 of byte 30 set.
  const trobot_vodudoduz_parameters& d = *robot.record;
  const std::array<int32_t, 3> firmware{d.firmware_major, d.firmware_minor, d.firmware_build};
  const std::array<int32_t, 3> embedded{d.embedded_major, d.embedded_minor, d.embedded_build};
  EXPECT_EQ(firmware, (std::array<int32_t, 3>{2, 5, 7}));
  EXPECT_EQ(embedded, (std::array<int32_t, 3>{3, 8, 6}));
  EXPECT_EQ(links.window.parameters_shown, 1);

  // Byte 29 at 0 leaves the versions; the other bytes still count.
  p[29] = 0, p[30] = 0x11, p[31] = 0x11;
  // A new speed proves that the second page was applied, so the unchanged versions below are not
  // just the result of a page dropped whole.
  p[5] = 3;
  // The opposite of the first page in both sound bits: bit 1 turns the regular beeps on, and the
  // cleared bit 0 turns the alarms off.
  p[26] = 0x02;
  q58(robot).apply_status_page(*robot.record, p);
  // Taking the nibbles of 0x11 would have made this 1. The reference d still looks at the live
  // record, so it sees any change by the second page.
  EXPECT_EQ(d.firmware_minor, 5);
  EXPECT_EQ(d.embedded_build, 6);
  EXPECT_NEAR(r.robot_speed->value(), 0.3, 1e-6);
  EXPECT_EQ(r.sound_of_regular_beeps->value(), 1);
  EXPECT_EQ(r.sound_of_alarms->value(), 0);
  EXPECT_EQ(links.window.parameters_shown, 2);
}

TEST_F(q58_settings, page_0_makes_the_robot_current_only_when_its_beacon_is_the_controlled_one) {
  robot_with_rows robot(payload_class::q58, 3);
  // The beacon address 9 differs from the robot's own address 3, so a mix-up of the two shows in
  // the number handed to the map view.
  robot.record->rows.address_of_rovik_on_robot->set_value(9);
  page p{};
  links.host.controlled = 5;
  q58(robot).apply_status_page(*robot.record, p);
  EXPECT_EQ(map_view.changes, 0);
  EXPECT_EQ(links.window.parameters_shown, 1) << "the parameters are shown in any case";
  links.host.controlled = 9;
  q58(robot).apply_status_page(*robot.record, p);
  EXPECT_EQ(map_view.changes, 1);
  EXPECT_EQ(map_view.current, 3);
  // Another page is not the q58's.
  p[0] = 1;
  // Would set the speed to 2.0 if the page number in byte 0 were not looked at.
  p[5] = 20;
  q58(robot).apply_status_page(*robot.record, p);
  // Still the two from the page 0 calls above.
  EXPECT_EQ(links.window.parameters_shown, 2);
  EXPECT_NE(robot.record->rows.robot_speed->value(), 2.0);
}

TEST_F(q58_settings, the_configuration_file_is_written_in_order_and_read_back_into_another_robot) {
  robot_with_rows source(payload_class::q58);
  testsupport::perturb_robot(*source.record);
  q58(source).save_config_file(*source.record);
  ASSERT_EQ(q58(source).config_error, "");
  const std::string text = config_text();
  // The groups in their order, the sensors' keys parted from the motion keys by two blank
  // lines.
  const char* order[] = {"Robot_speed=", "Accel_time=", "Sound_enabled=", "Sound_alarms=", "Lidars_enabled=",
                         "Lidar01_enable=", "Lidar12_alarm_cm=", "Max_power_percents=", "Speed_control_mode=",
                         "Stop_distance=", "Rotation_speed_control_mode=", "Angle_control_mode=",
                         "EKF_use_mode=", "Move_time_without_radio=", "Move_path_without_tracking="};
  // The lowest position at which the next key may start. Each search begins at the top of the
  // text, so a key written too early is found before this and fails. The search minds case, so
  // Speed_control_mode= does not match inside Rotation_speed_control_mode=.
  size_t next = 0;
  for (const char* key : order) {
    const size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << key << "\n" << text;
    EXPECT_GE(at, next) << key;
    next = at + 1;
  }
  const size_t lidar12 = text.find("Lidar12_alarm_cm=");
  // The first line end after the last sensor key must also begin the run of three: one closes that
  // line and two make the blank lines. If the run is absent the search gives npos, which differs
  // from the position on the right.
  EXPECT_EQ(text.find("\r\n\r\n\r\nMax_power_percents="), text.find("\r\n", lidar12)) << text;
  for (const char* absent : {"Forward_leds_enabled", "Delay_between_commands", "IMU_filter", "Odo_ticks_per_meter",
                             "Sound_random_voice", "Lidars_filter_size", "EKF_extra_correction", "LED_1_up_mode"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  EXPECT_EQ(text.find("n/d"), std::string::npos) << "every key has its row, the stop distance too\n" << text;

  // Another robot finds the file on disk different from its rows: the file wins.
  robot_with_rows target(payload_class::q58);
  // True means the file differed and its values were taken over; the rejection list must stay
  // empty, or some key was refused on the way.
  EXPECT_TRUE(q58(target).sync_config_file(*target.record));
  EXPECT_TRUE(q58(target).config_rejections.empty());
  // Both robots are rendered afresh in memory and compared. Composing comes first and takes no
  // record, then filling brings in the values of that robot's rows.
  trobot_config_file_gen from_source("a.ini"), from_target("b.ini");
  q58(source).compose_config_file(from_source);
  q58(source).fill_config_file(from_source, *source.record);
  q58(target).compose_config_file(from_target);
  q58(target).fill_config_file(from_target, *target.record);
  // Comparing the list with an empty one, rather than only its size, makes a failure print the
  // keys that differ.
  EXPECT_EQ(from_source.differing_keys(from_target), std::vector<std::string>{});
  EXPECT_EQ(from_source.file_text(), text);
  // Now in step: nothing more goes to the robot.
  EXPECT_FALSE(q58(target).sync_config_file(*target.record));
}
