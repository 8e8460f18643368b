// The final track: what the branches arrived with at each ultrasound fix is blended into one
// position, velocity and orientation per fix, and the track is rebuilt from those with the
// jumps at the fixes spread over the samples before them.
#include <cmath>

#include "diagnostics/imupp/imupp_channel.h"

namespace vz {

namespace {

// A branch that restarted just before the fix knows it best; one at the end of its
// interval weighs exp(-2.5).
constexpr double kRestartAgeWeight = 2.5;

bool sample_of(const timu_log_item& s, int32_t address) { return s.address == address; }

}  // namespace

void timu_post_processing_channel::blend_fix_contexts() {
  for (timu_us_point_context& c : fix_contexts) {
    tvector_3d sum;
    double weights = 0;
    for (int32_t i = 0; i < c.position_count; ++i) {
      const tbranch_point_w& e = c.positions[size_t(i)];
      if (e.restart_fix < 0 || e.restart_fix >= int32_t(point_ranges.size())) continue;
      const timu_branch_pos& range = point_ranges[size_t(e.restart_fix)];
      if (e.sample < range.first || e.sample > range.last || range.last == range.first) continue;
      const double w = std::exp(-kRestartAgeWeight * double(e.sample - range.first) / double(range.last - range.first));
      sum = vector_3d_add(sum, vector_3d_scale(e.position, w));
      weights += w;
    }
    c.mean_position_valid = weights > 0;
    c.mean_position = weights > 0 ? vector_3d_scale(sum, 1.0 / weights) : tvector_3d{};

    auto mean = [](const auto& values, int32_t count) {
      tvector_3d m;
      for (int32_t i = 0; i < count; ++i) m = vector_3d_add(m, values[size_t(i)]);
      return count > 0 ? vector_3d_scale(m, 1.0 / count) : m;
    };
    c.mean_velocity = mean(c.velocities, c.velocity_count);
    c.mean_velocity_valid = c.velocity_count > 0;
    c.mean_orientation = mean(c.orientations, c.orientation_count);
    c.mean_orientation_valid = c.orientation_count > 0;
  }
}

void timu_post_processing_channel::build_corrected_track(imu_fix_source source) {
  const bool smooth_jumps = window_.settings().smooth_jumps;
  const int32_t contexts = int32_t(fix_contexts.size());
  tvector_3d a;
  // Context j (1-based) of the fixes after the first smoothed one.
  auto context = [this](int32_t j) -> timu_us_point_context& { return fix_contexts[size_t(j - 1)]; };
  // The samples strictly between fix j and fix j + 1.
  auto gap_samples = [&](int32_t j) {
    return context(j + 1).beacon_sample_ordinal - context(j).beacon_sample_ordinal - 1;
  };
  // Towards the velocity the next fix wants, along a logistic curve over the gap.
  auto steer = [&](int32_t j, int32_t k, int32_t n) {
    const timu_us_point_context& next = context(j + 1);
    if (!next.velocity_target_valid) return;
    const double w = 1.0 / (std::exp(5.0 - 10.0 * double(k) / double(n)) + 1.0);
    velocity = vector_3d_add(vector_3d_scale(next.velocity_target, w), vector_3d_scale(velocity, 1.0 - w));
  };

  for (int32_t pass = 1; pass <= 3; ++pass) {
    set_start_orientation();
    bool first_smoothed = true;
    int32_t j = 0, k = 0;
    int64_t previous_time = -1;
    for (int32_t i = 0; i < int32_t(samples.size()); ++i) {
      const timu_log_item& s = samples[size_t(i)];
      if (!sample_of(s, address)) continue;
      const int64_t t = s.corrected_time;
      const int64_t last = previous_time;
      previous_time = t;
      const bool has_fix = sample_has_fix(s, source);
      if (has_fix && first_smoothed && s.smoothed_fix_valid) {
        first_smoothed = false;
        if (pass == 3) position = s.smoothed_fix;
        continue;
      }
      if (has_fix) {
        ++j;
        if (pass == 3 && j >= contexts) break;  // the last fix closes the track
        if (j > contexts) continue;
        timu_us_point_context& c = context(j);
        if (c.mean_position_valid) {
          if (pass < 3) {
            c.correction = vector_3d_sub(c.mean_position, position);
            c.correction_valid = 1;
          }
          position = c.mean_position;
        }
        if (c.mean_orientation_valid) {
          euler = c.mean_orientation;
          orientation_from_euler();
        }
        if (pass == 1 && c.mean_velocity_valid) {
          c.velocity_target = c.mean_velocity;
          c.velocity_target_valid = 1;
          set_velocity_unless_static(c.mean_velocity, s.static_flags);
        }
        if (pass == 3) {
          if (j < contexts - 1 && c.mean_velocity_valid) set_velocity_unless_static(c.mean_velocity, s.static_flags);
          display_.add_track_point(*this, position, t, has_fix, source, true, s.static_flags);
        }
        k = 0;
        continue;
      }
      if (first_smoothed || last <= 0) continue;
      if (pass == 3 && j == 0) continue;
      ++k;
      imu_integration_step(s, imu_step_seconds(t, last), a, s.static_flags);
      corrected_position = position;
      if (pass == 1) continue;
      const bool between = j > 0 && j < contexts && !sample_is_static(s);
      const int32_t n = between ? gap_samples(j) : 0;
      const bool spread = between && n > 0 && smooth_jumps;
      if (pass == 3 && spread) {
        const timu_us_point_context& next = context(j + 1);
        if (next.correction_valid)
          corrected_position = vector_3d_add(position, vector_3d_scale(next.correction, double(k) / double(n)));
      }
      if (spread) steer(j, k, n);
      if (pass == 3) display_.add_track_point(*this, corrected_position, t, has_fix, source, true, s.static_flags);
    }
  }
}

}  // namespace vz
