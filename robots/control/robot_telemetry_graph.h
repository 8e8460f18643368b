// The robot control window's telemetry graph as data: the samples of the current sweep
// as points, thirteen line series made from them with the operator's scale and shift,
// the sweep over the graph time, the clear that keeps the start of the sweep as a left
// field, and the graph's ranges. Times are seconds of the program's monotonic clock.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "robots/control/robot_window_feed.h"

namespace vz {

// The stored values of a point, in series order.
enum graph_field : int {
  gf_left_path,
  gf_right_path,
  gf_left_speed,
  gf_right_speed,
  gf_power,
  gf_wanted_speed,
  gf_speed_delta,
  gf_left_power,
  gf_right_power,
  gf_imu_accel,
  gf_brake,
  gf_deviation_yaw,
  gf_yaw_pid,
  kGraphFieldCount
};

// The check boxes (each decides what future samples store) and the scale and shift edit
// pairs: both paths share one.
enum graph_group : int {
  gg_path,
  gg_speed_left,
  gg_speed_right,
  gg_power,
  gg_wanted_speed,
  gg_speed_delta,
  gg_motors_left,
  gg_motors_right,
  gg_imu_accel,
  gg_brake,
  gg_deviation_yaw,
  gg_yaw_pid,
  kGraphGroupCount
};
graph_group group_of(graph_field field);

struct graph_point {
  double time = 0;  // s since the start of the sweep; negative for points a clear kept
  int32_t sweep = 0;
  std::array<float, kGraphFieldCount> value{};
};

struct graph_xy {
  double x, y;
};

class robot_telemetry_graph {
 public:
  robot_telemetry_graph();

  // Operator's settings.
  std::array<bool, kGraphGroupCount> shown;   // all checked at first
  std::array<double, kGraphGroupCount> scale;  // 0.1 .. 100, 1.0 at first
  std::array<int32_t, kGraphGroupCount> shift{};
  int32_t graph_time = 15;           // s, 5 .. 1000
  int32_t left_field_percent = 20;   // 0 .. 100
  int32_t y_min = -50, y_max = 50;

  // A sample dropped while the graph is frozen: the next one does not advance the sweep.
  void drop_sample() { last_sample_time_ = -1; }
  // Advances the sweep and stores the sample at the current index; answers the counter.
  int32_t add_sample(const robot_telemetry_sample& sample, double now);
  void clear();
  // The series, each with a point (time, value × scale + shift) per stored point.
  std::array<std::vector<graph_xy>, kGraphFieldCount> series() const;

  double left_field() const { return left_field_; }
  // Horizontal range [-left field, graph time].
  double x_min() const { return -left_field_; }
  double x_max() const { return graph_time; }
  // A maximum below the minimum pulls the minimum down to it.
  void fix_vertical_range();
  // The value one wheel step moves in the direction (+1 or -1): 5 % of a value beyond 20
  // (rounded, halves to even), else 1.
  static int32_t wheel_step(int32_t value, int direction);

  const std::vector<graph_point>& points() const { return points_; }
  int32_t index() const { return index_; }
  int32_t sweep() const { return sweep_; }
  int32_t counter() const { return counter_; }

 private:
  std::vector<graph_point> points_;
  int32_t index_ = 0;
  int32_t sweep_ = 0;
  double elapsed_ = 0;
  double last_sample_time_ = -1;
  double left_field_ = 0;
  int32_t counter_ = 0;
};

}  // namespace vz
