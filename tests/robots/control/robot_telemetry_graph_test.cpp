// The telemetry graph as data: the sweep over the graph time, the dropped samples of a
// frozen graph, the clear that keeps the start of the sweep, the stored values and the
// range rules.
#include <gtest/gtest.h>

#include "robots/control/robot_telemetry_graph.h"

using namespace vz;

namespace {

robot_telemetry_sample sample_with_path(float left_path) {
  robot_telemetry_sample s;
  s.robot_address = 5;
  s.left_path_m = left_path;
  return s;
}

}  // namespace

TEST(robot_telemetry_graph, the_sample_that_reaches_the_graph_time_starts_the_next_sweep) {
  robot_telemetry_graph g;  // 15 s
  double now = 100;
  for (int i = 0; i < 15; ++i, now += 1) g.add_sample(sample_with_path(float(i)), now);
  EXPECT_EQ(g.index(), 14);
  EXPECT_EQ(g.points()[14].time, 14);
  EXPECT_EQ(g.sweep(), 0);
  g.add_sample(sample_with_path(99), now);  // 15 s after the first
  EXPECT_EQ(g.index(), 0);
  EXPECT_EQ(g.sweep(), 1);
  EXPECT_EQ(g.points()[0].time, 0);
  EXPECT_EQ(g.points()[0].sweep, 1);
  EXPECT_FLOAT_EQ(g.points()[0].value[gf_left_path], 990);
  // The rest of the previous sweep stays until it is written over.
  EXPECT_EQ(g.points().size(), 15u);
  EXPECT_EQ(g.points()[1].sweep, 0);
}

TEST(robot_telemetry_graph, a_dropped_sample_keeps_the_next_one_at_the_same_index) {
  robot_telemetry_graph g;
  g.add_sample(sample_with_path(1), 10);
  g.add_sample(sample_with_path(2), 11);
  EXPECT_EQ(g.index(), 1);
  g.drop_sample();  // frozen
  g.add_sample(sample_with_path(3), 40);  // long after: the sweep does not move
  EXPECT_EQ(g.index(), 1);
  EXPECT_EQ(g.sweep(), 0);
  EXPECT_FLOAT_EQ(g.points()[1].value[gf_left_path], 30);
  EXPECT_EQ(g.points()[1].time, 1);
}

TEST(robot_telemetry_graph, clear_keeps_the_left_field_of_the_sweep_before_time_zero) {
  robot_telemetry_graph g;  // 15 s, left field 20 %: 3 s
  double now = 0;
  for (int i = 0; i < 10; ++i, now += 1) g.add_sample(sample_with_path(float(i)), now);
  g.clear();
  EXPECT_DOUBLE_EQ(g.left_field(), 3);
  EXPECT_EQ(g.x_min(), -3);
  EXPECT_EQ(g.x_max(), 15);
  ASSERT_EQ(g.points().size(), 3u);  // 0, 1 and 2 s
  EXPECT_EQ(g.points()[0].time, -3);
  EXPECT_EQ(g.points()[2].time, -1);
  EXPECT_EQ(g.counter(), 0);
  // The next sample follows the kept points at time 0.
  g.add_sample(sample_with_path(7), 500);
  ASSERT_EQ(g.points().size(), 4u);
  EXPECT_EQ(g.points()[3].time, 0);
  for (int i = 1; i < 5; ++i) g.add_sample(sample_with_path(7), 500 + i);
  // A second clear keeps only the last of the earlier negative points.
  g.clear();
  ASSERT_FALSE(g.points().empty());
  EXPECT_EQ(g.points()[0].time, -1 - 3);
  EXPECT_FLOAT_EQ(g.points()[0].value[gf_left_path], 20);
  EXPECT_EQ(g.points()[1].time, -3);
  EXPECT_EQ(g.points().size(), 4u);  // the old point and 0, 1, 2 s of the sweep
}

TEST(robot_telemetry_graph, values_are_stored_in_graph_units_and_unchecked_ones_as_zero) {
  robot_telemetry_graph g;
  robot_telemetry_sample s;
  s.left_path_m = 1.5f;
  s.right_path_m = 2;
  s.left_speed = 0.3f;
  s.right_speed = 0.2f;
  s.power = 12;
  s.left_motor_power = 40;
  s.right_motor_power = -40;
  s.wanted_speed = 0.25f;
  s.imu_acceleration = 100;
  s.flags = 0x02;
  s.deviation_yaw = -4;
  s.yaw_pid_output = 9;
  g.shown[gg_power] = false;
  g.add_sample(s, 1);
  const auto& v = g.points()[0].value;
  EXPECT_FLOAT_EQ(v[gf_left_path], 15);
  EXPECT_FLOAT_EQ(v[gf_right_path], 20);
  EXPECT_FLOAT_EQ(v[gf_left_speed], 30);
  EXPECT_FLOAT_EQ(v[gf_right_speed], 20);
  EXPECT_FLOAT_EQ(v[gf_power], 0);  // unchecked
  EXPECT_FLOAT_EQ(v[gf_wanted_speed], 25);
  EXPECT_NEAR(v[gf_speed_delta], -5, 1e-4);  // slower wheel against the wanted speed
  EXPECT_FLOAT_EQ(v[gf_left_power], 40);
  EXPECT_FLOAT_EQ(v[gf_right_power], -40);
  EXPECT_FLOAT_EQ(v[gf_imu_accel], 150);
  EXPECT_FLOAT_EQ(v[gf_brake], 0);  // bit 1 set
  EXPECT_FLOAT_EQ(v[gf_deviation_yaw], -4);
  EXPECT_FLOAT_EQ(v[gf_yaw_pid], 9);
  s.flags = 0;
  g.add_sample(s, 2);
  EXPECT_FLOAT_EQ(g.points()[1].value[gf_brake], 100);
  // Both path series share one scale and shift.
  g.scale[gg_path] = 2;
  g.shift[gg_path] = -5;
  const auto series = g.series();
  EXPECT_DOUBLE_EQ(series[gf_left_path][0].y, 25);
  EXPECT_DOUBLE_EQ(series[gf_right_path][0].y, 35);
  EXPECT_DOUBLE_EQ(series[gf_right_path][1].x, 1);
}

TEST(robot_telemetry_graph, vertical_range_and_wheel_steps) {
  robot_telemetry_graph g;
  g.y_min = -50;
  g.y_max = -80;
  g.fix_vertical_range();
  EXPECT_EQ(g.y_min, -80);
  struct row {
    int32_t value;
    int direction;
    int32_t expected;
  };
  const row rows[] = {{200, 1, 210}, {200, -1, 190}, {15, 1, 16}, {15, -1, 14},  {20, 1, 21},
                      {-200, 1, -190}, {30, 1, 32},  {50, 1, 52}, {70, 1, 74}, {0, -1, -1}};
  for (const row& r : rows)
    EXPECT_EQ(robot_telemetry_graph::wheel_step(r.value, r.direction), r.expected) << r.value << " " << r.direction;
}
