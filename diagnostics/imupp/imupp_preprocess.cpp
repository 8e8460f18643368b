#include "diagnostics/imupp/imupp_preprocess.h"

#include <algorithm>
#include <cmath>

namespace vz {

namespace {

tvector_3d calibrated_acceleration(const timu_log_item& s, const imupp_settings& set) {
  return {(s.acceleration.x - set.acc_offset_mg.x / 1000.0) * set.acc_scale.x,
          (s.acceleration.y - set.acc_offset_mg.y / 1000.0) * set.acc_scale.y,
          (s.acceleration.z - set.acc_offset_mg.z / 1000.0) * set.acc_scale.z};
}

}  // namespace

void trim_samples(timu_post_processing_channel& channel) {
  std::vector<timu_log_item>& samples = channel.samples;
  const int32_t n = int32_t(samples.size());
  for (int32_t j = n - 1; j >= std::max(0, n - kImuTrimWindow); --j) {
    if (sample_has_fix(samples[size_t(j)], imu_fix_source::primary)) {
      samples.resize(size_t(j + 1));
      return;
    }
  }
}

void mark_static(std::vector<timu_log_item>& samples, int32_t i) {
  timu_log_item& s = samples[size_t(i)];
  s.static_flags |= kImuStatic;
  s.static_indicator = 1.0;
}

void unmark_static(std::vector<timu_log_item>& samples, int32_t i) {
  timu_log_item& s = samples[size_t(i)];
  s.static_flags &= ~kImuStatic;
  s.static_indicator = 0.0;
}

void detect_static_intervals(timu_post_processing_channel& channel) {
  const imupp_settings& set = channel.window().settings();
  std::vector<timu_log_item>& samples = channel.samples;
  const int32_t n = int32_t(samples.size());
  const int32_t np = std::clamp(set.static_np, 1, 100);
  const int32_t half = np / 2;
  std::vector<double> length(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) length[size_t(i)] = vector_3d_length(calibrated_acceleration(samples[size_t(i)], set), kDistance3d);

  // Cleared ahead of the tests rather than at each sample's own turn: the end windows mark
  // samples whose turn comes later, and those must keep their indicator.
  for (int32_t i = 0; i < n; ++i) unmark_static(samples, i);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t s = i - half;
    if (s < 0 || s + np - 1 >= n) continue;
    double mean = 0;
    for (int32_t k = s; k < s + np; ++k) mean += length[size_t(k)];
    mean /= np;
    double spread = 0;
    for (int32_t k = s; k < s + np; ++k) spread += (mean - length[size_t(k)]) * (mean - length[size_t(k)]);
    if (std::sqrt(spread / np) >= set.static_sigma) continue;
    mark_static(samples, i);
    // The first and last windows stand for the samples before and after them that no
    // window of their own covers.
    if (s == 0)
      for (int32_t k = 0; k < half; ++k) mark_static(samples, k);
    if (s + np - 1 == n - 1)
      for (int32_t k = n - np; k < n; ++k) mark_static(samples, k);
  }

  // Too short to be a rest: a run is cut where a moving sample follows within 7 samples.
  for (int32_t i = 0; i < n; ++i) {
    if (!sample_is_static(samples[size_t(i)])) continue;
    int32_t m = 1;
    while (m < kImuStaticMinRun && i + m < n && sample_is_static(samples[size_t(i + m)])) ++m;
    if (m < kImuStaticMinRun && i + m < n)
      for (int32_t k = i; k <= i + m; ++k) unmark_static(samples, k);
  }
}

void smooth_fixes(timu_post_processing_channel& channel, imu_fix_source source) {
  imupp_window_link& window = channel.window();
  const imu_stage_timing_switch& timing = window.stage_timings();
  timing.start(timu_timing_stage::rtp);
  imupp_post_player& player = window.post_player();
  player.begin();

  std::vector<timu_log_item>& samples = channel.samples;
  int32_t count = 0, secondary = 0;
  for (timu_log_item& s : samples) {
    if (s.address != channel.address) continue;
    player.add_output_time(s.corrected_time);
    ++count;
    if (s.secondary_fix_valid) ++secondary;
    s.smoothed_fix_valid = 0;
  }
  // Halves to even, as the player's owner has always rounded it.
  if (secondary > 0) player.set_secondary_fix_ratio(int32_t(std::nearbyint(double(count) / secondary)));

  const int64_t cut = window.time_cut();
  bool accepted_any = false;
  int64_t t0 = 0;
  tvector_3d f0, w0;
  // The first accepted fix has no step before it to judge the next one by.
  double last_speed = -1;
  int32_t rejected = 0;
  for (int32_t i = 0; i < int32_t(samples.size()); ++i) {
    timu_log_item& s = samples[size_t(i)];
    if (s.address != channel.address) continue;
    const int64_t t = s.corrected_time;
    if (t > cut) break;
    if (!sample_has_fix(s, source)) continue;
    const tvector_3d f = sample_fix_position(s, source);
    // Two fixes at one time give no velocity: the later one is taken as it is.
    const bool timed = accepted_any && t != t0;
    tvector_3d v;
    if (timed) v = vector_3d_scale(vector_3d_sub(f, f0), 1000.0 / double(t - t0));
    if (timed && rejected < kImuMaxJumpsInRow) {
      // The second fix is judged by its speed alone; from the third on the change of
      // velocity against the last accepted step counts too.
      const double speed = vector_3d_length(v, kDistance3d);
      const double change =
          last_speed >= 0 ? vector_3d_length(vector_3d_sub(v, w0), kDistance3d) * 1000.0 / double(t - t0) : 0.0;
      if (speed > kImuJumpSpeed || change > kImuJumpChange) {
        s.primary_fix_valid = 0;
        s.secondary_fix_valid = 0;
        ++rejected;
        continue;
      }
    }
    if (timed) {
      w0 = v;
      last_speed = vector_3d_length(v, kDistance3d);
    }
    accepted_any = true;
    f0 = f;
    t0 = t;
    rejected = 0;
    const tvector_3d point = sample_is_static(s) ? static_fix_average(samples, i, source) : f;
    player.add_point(channel.address, float(point.x), float(point.y), float(point.z), t);
  }

  take_smoothed_fixes(channel);
  player.end();
  timing.stop(timu_timing_stage::rtp);
}

void take_smoothed_fixes(timu_post_processing_channel& channel) {
  const std::vector<imupp_smoothed_point> points = channel.window().post_player().output(channel.address);
  if (points.empty()) return;
  std::vector<timu_log_item>& samples = channel.samples;
  for (timu_log_item& s : samples) s.smoothed_fix_valid = 0;
  const int64_t cut = channel.window().time_cut();
  size_t p = 0;
  bool any = false;
  tvector_3d previous;
  int64_t previous_time = 0;
  for (timu_log_item& s : samples) {
    if (s.address != channel.address) continue;
    const int64_t t = s.corrected_time;
    if (t > cut) break;
    while (p < points.size() && points[p].time < t) ++p;
    if (p >= points.size()) break;
    if (points[p].time != t) continue;
    s.smoothed_fix = points[p].position;
    s.smoothed_fix_valid = 1;
    s.smoothed_velocity = any && t != previous_time
                              ? vector_3d_scale(vector_3d_sub(s.smoothed_fix, previous), 1.0 / (double(t - previous_time) * 0.001))
                              : tvector_3d{};
    previous = s.smoothed_fix;
    previous_time = t;
    any = true;
  }
}

void smooth_and_run_pass(timu_post_processing_channel& channel) {
  smooth_fixes(channel, imu_fix_source::primary);
  run_pass(channel);
}

}  // namespace vz
