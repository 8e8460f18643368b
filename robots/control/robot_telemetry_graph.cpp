/*
 * Turns telemetry samples into the points and line series of a sweeping graph. add_sample moves
 * the index, elapsed time and sweep number together and overwrites points in place, so an earlier
 * sweep stays ahead of the newest point until it is reached. clear keeps the start of the sweep as
 * the left field. series applies scale and shift on reading, so changing them also moves stored
 * points.
 */
#include "robots/control/robot_telemetry_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vz {

graph_group group_of(graph_field field) {
  // The entries follow graph_field's order, and field indexes them unchecked.
  static constexpr graph_group groups[kGraphFieldCount] = {
      gg_path,        gg_path,         gg_speed_left,   gg_speed_right, gg_power,
      gg_wanted_speed, gg_speed_delta, gg_motors_left,  gg_motors_right, gg_imu_accel,
      gg_brake,       gg_deviation_yaw, gg_yaw_pid};
  return groups[field];
}

robot_telemetry_graph::robot_telemetry_graph() {
  shown.fill(true);
  scale.fill(1.0);
  clear();
}

int32_t robot_telemetry_graph::add_sample(const robot_telemetry_sample& s, double now) {
  ++counter_;
  // A negative last time, left by clear or drop_sample, keeps index and elapsed time as they are:
  // the sample takes the current slot and the gap is not counted.
  if (last_sample_time_ >= 0) {
    elapsed_ += now - last_sample_time_;
    if (elapsed_ >= graph_time) {
      index_ = 0;
      elapsed_ = 0;
      ++sweep_;
    } else {
      ++index_;
    }
  }
  if (points_.size() < size_t(index_) + 1) points_.resize(size_t(index_) + 1);
  last_sample_time_ = now;
  graph_point& p = points_[size_t(index_)];
  p.time = elapsed_;
  p.sweep = sweep_;
  const float left_speed = s.left_speed * 100, right_speed = s.right_speed * 100;
  const float wanted = s.wanted_speed * 100;
  const std::array<float, kGraphFieldCount> v = {s.left_path_m * 10,
                                                 s.right_path_m * 10,
                                                 left_speed,
                                                 right_speed,
                                                 s.power,
                                                 wanted,
                                                 (std::min(s.left_speed, s.right_speed) - s.wanted_speed) * 100,
                                                 float(s.left_motor_power),
                                                 float(s.right_motor_power),
                                                 float(s.imu_acceleration) / 10 + 140,
                                                 (s.flags & 0x02) ? 0.0f : 100.0f,
                                                 s.deviation_yaw,
                                                 s.yaw_pid_output};
  // An unchecked group stores 0, so its line runs flat at its shift and the missed values cannot
  // come back.
  for (int f = 0; f < kGraphFieldCount; ++f) p.value[size_t(f)] = shown[group_of(graph_field(f))] ? v[size_t(f)] : 0;
  return counter_;
}

void robot_telemetry_graph::clear() {
  counter_ = 0;
  last_sample_time_ = -1;
  elapsed_ = 0;
  left_field_ = double(graph_time) * left_field_percent / 100.0;
  // Of the points a clear kept before, only the last stays ahead of the sweep's own.
  const auto first_current =
      std::find_if(points_.begin(), points_.end(), [](const graph_point& p) { return p.time >= 0; });
  // With every point negative, only the last one survives this.
  if (first_current != points_.begin()) points_.erase(points_.begin(), std::prev(first_current));
  const auto beyond =
      std::find_if(points_.begin(), points_.end(), [this](const graph_point& p) { return p.time >= left_field_; });
  points_.erase(beyond, points_.end());
  // At 15 s and 20 % the field is 3 s, so a point at 2 s moves to -1 s.
  for (graph_point& p : points_) p.time -= left_field_;
  // The next sample does not advance, so the index must already name the slot behind the kept
  // points.
  index_ = int32_t(points_.size());
}

std::array<std::vector<graph_xy>, kGraphFieldCount> robot_telemetry_graph::series() const {
  std::array<std::vector<graph_xy>, kGraphFieldCount> out;
  for (int f = 0; f < kGraphFieldCount; ++f) {
    const graph_group g = group_of(graph_field(f));
    out[size_t(f)].reserve(points_.size());
    for (const graph_point& p : points_) out[size_t(f)].push_back({p.time, p.value[size_t(f)] * scale[g] + shift[g]});
  }
  return out;
}

void robot_telemetry_graph::fix_vertical_range() {
  if (y_max < y_min) y_min = y_max;
}

int32_t robot_telemetry_graph::wheel_step(int32_t value, int direction) {
  // The step ignores the sign: one step up from -100 gives -95.
  const int32_t magnitude = std::abs(value);
  const int32_t step = magnitude > 20 ? int32_t(std::nearbyint(magnitude * 0.05)) : 1;
  return value + (direction < 0 ? -step : step);
}

}  // namespace vz
