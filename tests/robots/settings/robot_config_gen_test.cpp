// The robot configuration file bound to the settings rows: each key group stored from one
// robot, written, read back and applied to another gives that robot the same rows; keys
// the rows cannot take are refused one by one, and the rest still applies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/util/data_folders.h"
#include "robots/settings/robot_config_gen.h"
#include "settings_fixture.h"
#include "support/temp_folder.h"

using namespace vz;
using testsupport::robot_with_rows;

namespace {

// Keeps the test's configuration files in a home of its own.
class config_home : public ::testing::Test {
 protected:
  // The old value is copied into a string before setenv runs, since setenv may invalidate what
  // getenv returned. The cache is reset last, so that the next folder lookup uses the new home and
  // not one remembered from an earlier test.
  void SetUp() override {
    const char* old = std::getenv("VODUDODUZ_HOME");
    had_home_ = old != nullptr;
    if (old) saved_home_ = old;
    setenv("VODUDODUZ_HOME", home_.path().c_str(), 1);
    reset_folder_cache();
  }
  // had_home_ tells a variable that was unset from one set to an empty string: the first is
  // removed again, the second put back as empty. The cache is reset so that later tests do not
  // look in home_, which is destroyed after this.
  void TearDown() override {
    if (had_home_)
      setenv("VODUDODUZ_HOME", saved_home_.c_str(), 1);
    else
      unsetenv("VODUDODUZ_HOME");
    reset_folder_cache();
  }
  // The name is joined to the folder with no separator, so config_folder() has to end with one.
  // Binary mode keeps the CRLF line ends as given, and trunc drops what an earlier file of that
  // name held.
  static void put_text(const std::string& name, const std::string& text) {
    std::ofstream out(config_folder() + name, std::ios::binary | std::ios::trunc);
    out << text;
  }

  testsupport::temp_folder home_;
  bool had_home_ = false;
  std::string saved_home_;
};

// Keys and comments come out in the order the groups are appended, so the order of the list
// matters to file_text(). The items have no values until store, set_value or read_file gives them
// some.
trobot_config_file_gen file_of(const std::string& name, std::initializer_list<config_key_group> groups) {
  trobot_config_file_gen f(name);
  for (config_key_group g : groups) f.append(g);
  return f;
}

}  // namespace

TEST_F(config_home, every_key_group_carries_its_rows_to_another_robot_through_the_file) {
  struct group_case {
    const char* name;
    config_key_group group;
    payload_class model;
  } cases[] = {
      {"speed", config_key_group::speed, payload_class::q58},
      {"sound", config_key_group::sound, payload_class::q58},
      {"sound, full", config_key_group::sound_full, payload_class::kubrel2},
      {"lidars header", config_key_group::lidars_header, payload_class::q58},
      {"lidars", config_key_group::lidars, payload_class::q58},
      {"lidars, full", config_key_group::lidars_full, payload_class::kubrel2},
      {"power", config_key_group::power, payload_class::kubrel},
      {"speed control", config_key_group::speed_control, payload_class::q58},
      {"rotation control", config_key_group::rotation_control, payload_class::kubrel},
      {"angle control", config_key_group::angle_control, payload_class::q58},
      {"EKF", config_key_group::ekf, payload_class::kubrel},
      {"EKF, full", config_key_group::ekf_full, payload_class::kubrel2},
      {"motion limits", config_key_group::motion_limits, payload_class::q58},
      {"miscellaneous", config_key_group::miscellaneous, payload_class::kubrel2},
      {"LEDs", config_key_group::leds, payload_class::kubrel2},
  };
  for (const group_case& c : cases) {
    robot_with_rows source(c.model);
    testsupport::perturb_robot(*source.record);
    robot_with_rows target(c.model);

    trobot_config_file_gen written = file_of("round_trip.ini", {c.group});
    written.store(c.group, *source.record);
    for (const trobot_config_file_item& item : written.items())
      if (item.type != config_comment) EXPECT_TRUE(item.has_value) << c.name << ": " << item.name;
    written.write_file();

    // A second object with the same keys but no values: what it holds after read_file can have
    // come only from the disk.
    trobot_config_file_gen read = file_of("round_trip.ini", {c.group});
    ASSERT_TRUE(read.read_file().read) << c.name;
    EXPECT_TRUE(read.apply_to_robot(*target.record).empty()) << c.name;

    // What the target's rows give now is what the source's gave.
    trobot_config_file_gen again = file_of("again.ini", {c.group});
    again.store(c.group, *target.record);
    // differing_keys compares values by key; the texts are compared as well, to cover comments,
    // order and number format.
    EXPECT_EQ(again.differing_keys(written), std::vector<std::string>{}) << c.name;
    EXPECT_EQ(again.file_text(), written.file_text()) << c.name;

    // And the group did move something: the target's rows no longer are its defaults.
    trobot_config_file_gen defaults = file_of("defaults.ini", {c.group});
    robot_with_rows untouched(c.model);
    defaults.store(c.group, *untouched.record);
    // If perturb_robot had changed none of the group's rows, the checks above would pass even with
    // a file that carried nothing.
    EXPECT_FALSE(defaults.differing_keys(written).empty()) << c.name;
  }
}

TEST_F(config_home, the_groups_write_their_keys_and_comments_in_order) {
  robot_with_rows k2(payload_class::kubrel2);
  trobot_config_file_gen f =
      file_of("order.ini", {config_key_group::sound_full, config_key_group::ekf, config_key_group::leds});
  f.store(config_key_group::sound_full, *k2.record);
  f.store(config_key_group::ekf, *k2.record);
  f.store(config_key_group::leds, *k2.record);
  // Groups follow in the appended order, and each opens with a blank line; the LED group has no
  // heading under it. A key is followed by an equals sign and one space, switches are written as 0
  // or 1 and the weights with two decimals.
  EXPECT_EQ(f.file_text(),
            "\r\n"
            "; Sound settings\r\n"
            "Sound_enabled= 1\r\n"
            "Sound_motors_power= 1\r\n"
            "Sound_regular_beeps= 1\r\n"
            "Sound_alarms= 1\r\n"
            "Sound_random_voice= 1\r\n"
            "Sound_IMU_fusion_voice= 1\r\n"
            "Sound_no_tracking_voice= 1\r\n"
            "Sound_image_recognition= 1\r\n"
            "Sound_voice_volume= 96\r\n"
            "\r\n"
            "; EKF control\r\n"
            "EKF_use_mode= 0\r\n"
            "EKF_odometry_weight= 1.00\r\n"
            "EKF_oultrasound_weight= 1.00\r\n"
            "\r\n"
            "LED_1_up_mode= 0\r\n"
            "LED_2_up_mode= 0\r\n");
}

TEST_F(config_home, a_bad_value_is_refused_alone_and_an_unknown_key_is_ignored) {
  robot_with_rows q58(payload_class::q58);
  trobot_vodudoduz_parameters_robot& robot = *q58.record;
  // The lines cover the possible outcomes: 500, 9 and 1.5 lie outside what their rows take, n/d
  // stands for no value, Unknown_key matches no item, and the other lines are good.
  put_text("q58_hand.ini",
           "Max_power_percents= 500\r\n"
           "Min_power_percents= 20\r\n"
           "Unknown_key= 7\r\n"
           "Power_apply_rate= 9\r\n"
           "Lidar05_enable= 0\r\n"
           "Lidar05_alarm_cm= 30\r\n"
           "Lidar06_alarm_cm= n/d\r\n"
           "Speed_control_power_down_coefficient= 0.99\r\n"
           "Stop_distance= 1.5\r\n"
           "Odo_ticks_per_meter= 6000\r\n");
  trobot_config_file_gen f = file_of(
      "q58_hand.ini", {config_key_group::lidars, config_key_group::power, config_key_group::speed_control});
  f.add_item("Odo_ticks_per_meter", config_integer);
  ASSERT_TRUE(f.read_file().read);
  trobot_settings_rows& s = q58.rows();
  s.lidar_alarm[5]->set_value(44);
  const std::vector<robot_config_rejection> refused = f.apply_to_robot(robot);

  std::vector<std::string> keys;
  for (const robot_config_rejection& r : refused) keys.push_back(r.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"Max_power_percents", "Power_apply_rate", "Stop_distance"}));
  EXPECT_EQ(s.max_power->value(), 100);  // refused: kept
  EXPECT_EQ(s.power_apply_rate->value(), 0);
  EXPECT_DOUBLE_EQ(s.move_stop_distance->value(), 0.0);
  EXPECT_EQ(s.min_power->value(), 20);  // the rest applies
  EXPECT_NEAR(s.move_power_down->value(), 0.99, 1e-6);
  // Keys count sensors from 1 and rows from 0, so Lidar05_enable and Lidar05_alarm_cm both land in
  // lidar_alarm[4], the one as its box and the other as its value.
  EXPECT_FALSE(s.lidar_alarm[4]->checked());
  EXPECT_EQ(s.lidar_alarm[4]->value(), 30);
  EXPECT_EQ(s.lidar_alarm[5]->value(), 44);  // no value in the file: unchanged
  EXPECT_EQ(robot.odo_ticks_per_meter, 6000);
  EXPECT_FALSE(s.min_power->modified);  // as if the robot had reported it
}

TEST_F(config_home, ticks_per_metre_default_to_5000_and_a_non_positive_count_is_refused) {
  robot_with_rows q58(payload_class::q58);
  EXPECT_EQ(q58.record->odo_ticks_per_meter, 5700);
  trobot_config_file_gen f = file_of("q58.ini", {config_key_group::speed});
  // The file has no Odo_ticks_per_meter item, and apply then sets the record to 5000 in place of
  // the 5700 it started with. The speed keys have no values, so nothing is refused.
  EXPECT_TRUE(f.apply_to_robot(*q58.record).empty());
  EXPECT_EQ(q58.record->odo_ticks_per_meter, 5000);

  f.add_item("Odo_ticks_per_meter", config_integer);
  ASSERT_TRUE(f.set_value("Odo_ticks_per_meter", int32_t(0)));
  const std::vector<robot_config_rejection> refused = f.apply_to_robot(*q58.record);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].key, "Odo_ticks_per_meter");
  EXPECT_EQ(q58.record->odo_ticks_per_meter, 5000);
}

TEST_F(config_home, nothing_applies_to_a_record_that_is_no_robot_or_has_no_rows_yet) {
  trobot_config_file_gen f = file_of("any.ini", {config_key_group::power});
  ASSERT_TRUE(f.set_value("Min_power_percents", int32_t(33)));

  trobot_vodudoduz_parameters device(9);
  std::shared_ptr<tuser_payload> handler = make_user_payload(payload_class::q58);
  handler->configure_device_rows(device);  // rows built, but in a device's record
  EXPECT_TRUE(f.apply_to_robot(device).empty());
  // The minimum power stays at 10 though the file holds 33. The rows are there, so it is the kind
  // of record that stops the apply, and no refusal is reported.
  EXPECT_EQ(settings_rows_of(device)->min_power->value(), 10);

  trobot_vodudoduz_parameters_robot bare(4);
  EXPECT_TRUE(f.apply_to_robot(bare).empty());
  // Still 5700 and not the 5000 that an apply without the key gives, so the apply stops before the
  // tick count when there are no rows.
  EXPECT_EQ(bare.odo_ticks_per_meter, 5700);
  f.store(config_key_group::power, bare);  // no rows: the file keeps its values
  bool has = false;
  EXPECT_EQ(std::get<int32_t>(f.get_value("Min_power_percents", has)), 33);
}

TEST_F(config_home, the_kubrel2_store_leaves_the_stop_distance_as_the_file_had_it) {
  robot_with_rows k2(payload_class::kubrel2);
  k2.rows().move_stop_distance->set_value(0.6);
  trobot_config_file_gen f = file_of("k2.ini", {config_key_group::speed_control});
  ASSERT_TRUE(f.set_value("Stop_distance", 0.25));
  // The last argument, false, keeps store from overwriting Stop_distance: 0.25 stays although the
  // row holds 0.6. A Kubrel-2's motion file carries no stop distance and reading one sets the row
  // to 0, so after such a read the row no longer tells the configured distance.
  f.store(config_key_group::speed_control, *k2.record, false);
  bool has = false;
  EXPECT_DOUBLE_EQ(std::get<double>(f.get_value("Stop_distance", has)), 0.25);
  f.store(config_key_group::speed_control, *k2.record);
  EXPECT_NEAR(std::get<double>(f.get_value("Stop_distance", has)), 0.6, 1e-6);
}
