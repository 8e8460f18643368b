// The robot payload base on its own: the answers of a robot that reported nothing, the
// settings files each model keeps, the manual motor powers, and the silence and reset
// countdowns judged from a handler's time stamps on a stepped clock.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/util/mono_clock.h"
#include "robots/payload/robot_payload_base.h"

using namespace vz;

namespace {

// A handler that keeps the time stamps, as the model handlers do.
class stamped_robot : public tuser_payload_robot {
 public:
  stamped_robot() : tuser_payload_robot(payload_class::kubrel2) {}
  double get_last_status_time() const override { return last_status; }
  void touch_status_time() override { last_status = mono_now(); }
  void set_reset_time(double time) override { reset = time; }
  double get_reset_time() const override { return reset; }
  double last_status = 0;
  double reset = 0;
};

class robot_clock : public ::testing::Test {
 protected:
  void SetUp() override {
    mono_clock_hook() = [this] { return now; };
  }
  void TearDown() override { mono_clock_hook() = {}; }
  double now = 5000;
};

std::vector<device_file_id> file_ids(tuser_payload_robot& h) {
  std::vector<device_file_id> ids;
  for (device_file_id id : {kFileRangeAlarms, kFileMotionSettings, kFileRobotProgram})
    if (h.files.find(id)) ids.push_back(id);
  return ids;
}

}  // namespace

TEST(robot_payload_base, each_model_keeps_its_settings_files_and_its_beacon_spacing) {
  struct row {
    payload_class model;
    std::vector<device_file_id> files;
    float spacing;
  };
  const row rows[] = {
      {payload_class::q58, {kFileRangeAlarms, kFileMotionSettings}, 0.65f},
      {payload_class::kubrel, {kFileMotionSettings}, 0.27f},
      {payload_class::kubrel2, {kFileRangeAlarms, kFileMotionSettings}, 0.27f},
  };
  for (const row& r : rows) {
    tuser_payload_robot h(r.model);
    EXPECT_EQ(file_ids(h), r.files) << int(r.model);
    EXPECT_FLOAT_EQ(h.get_beacon_spacing(), r.spacing) << int(r.model);
    // The file list keeps the order the reads go in: alarms before motion settings.
    EXPECT_EQ(h.files.next_due_read()->id, r.files.front());
  }
}

TEST(robot_payload_base, a_robot_that_reported_nothing_answers_plainly) {
  tuser_payload_robot h(payload_class::q58);
  float x = 9, y = 9, z = 9;
  EXPECT_FALSE(h.get_position(x, y, z));
  EXPECT_EQ(x + y + z, 0.0f);
  EXPECT_FALSE(h.get_odometry_position(x, y, z));
  EXPECT_FALSE(h.get_target_position(x, y, z));
  std::string obstacle = "stale";
  h.get_obstacle_text(obstacle);
  EXPECT_EQ(obstacle, "");
  std::vector<robot_range_sector> sectors(3);
  std::vector<robot_corner> corners(2);
  h.get_range_sectors(sectors, corners);
  EXPECT_TRUE(sectors.empty());
  EXPECT_TRUE(corners.empty());
  EXPECT_EQ(h.get_stored_program_checksum(), -1);
  EXPECT_EQ(h.get_path_item_total(), 0);
  EXPECT_FALSE(h.is_tracking_interrupted());
  EXPECT_FALSE(h.has_second_status_page());
}

TEST(robot_payload_base, the_manual_power_drives_both_motors_alike) {
  tuser_payload_robot h(payload_class::kubrel);
  for (int32_t direction : {0, 1, 2, 3})
    for (int32_t value : {-100, 0, 35, 100}) {
      int32_t left = 7, right = 7;
      h.get_manual_power(direction, value, left, right);
      EXPECT_EQ(left, value);
      EXPECT_EQ(right, value);
    }
}

TEST_F(robot_clock, a_handler_without_time_stamps_never_looks_silent) {
  tuser_payload_robot h(payload_class::q58);
  int32_t seconds = -1;
  now += 1e6;
  EXPECT_FALSE(h.get_silence_countdown(seconds));
  EXPECT_FALSE(h.get_reset_countdown(seconds));
  EXPECT_EQ(seconds, -1);
}

TEST_F(robot_clock, silence_counts_down_from_the_last_status) {
  stamped_robot h;
  h.touch_status_time();
  // Seconds since the last status, then the countdown shown (nothing: not silent).
  const std::pair<double, std::optional<int32_t>> cases[] = {
      {0, std::nullopt}, {5.0, std::nullopt}, {5.2, 55}, {10.4, 50}, {59.6, 0}, {75, -15},
  };
  for (const auto& [age, shown] : cases) {
    now = h.last_status + age;
    int32_t seconds = 999;
    EXPECT_EQ(h.get_silence_countdown(seconds), shown.has_value()) << age;
    if (shown) {
      EXPECT_EQ(seconds, *shown) << age;
    }
  }
}

TEST_F(robot_clock, the_reset_countdown_follows_a_reset_for_two_minutes_of_silence_only) {
  stamped_robot h;
  h.touch_status_time();
  int32_t seconds = 0;
  now += 10;
  EXPECT_FALSE(h.get_reset_countdown(seconds)) << "no reset asked";
  h.set_reset_time(now);
  EXPECT_TRUE(h.get_reset_countdown(seconds));
  EXPECT_EQ(seconds, 50);
  h.touch_status_time();  // the robot speaks again
  EXPECT_FALSE(h.get_reset_countdown(seconds));
  now += 119;
  EXPECT_TRUE(h.get_reset_countdown(seconds));
  now += 2;  // 121 s after the reset
  EXPECT_FALSE(h.get_reset_countdown(seconds));
  EXPECT_TRUE(h.get_silence_countdown(seconds));
}
