/*
 * Carries a beacon's position through its recorded samples by dead reckoning and scores the result
 * against the smoothed fixes. process_channel runs either a full pass over the recording, once per
 * branch, or a short pass over the interval of current_point, which relies on the points and
 * point_ranges that a full pass left behind. The state decides what a restart fix does: record the
 * values carried so far, replay or try stored ones, or apply the final ones. Both kinds of pass
 * work on the same position, velocity, euler and orientation members, so each integration step
 * continues from whatever set them last. A final pass also collects the branches' values per fix
 * and ends by blending them and building the corrected track.
 */
#include "diagnostics/imupp/imupp_channel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vz {

namespace {

constexpr double kDegToRad = kImuDegToRad;
constexpr double kRadToDeg = kImuRadToDeg;
// Longer intervals are IMU gaps: the velocity is stopped instead of integrated.
constexpr double kMaxStep = 0.1;
// One g in m/s², as the engine has always taken it.
constexpr double kG = 10.0;

tvector_3d scaled(const tvector_3d& v, double k) { return vector_3d_scale(v, k); }
tvector_3d degrees_of(const tvector_3d& radians) { return scaled(radians, kRadToDeg); }
tvector_3d radians_of(const tvector_3d& degrees) { return scaled(degrees, kDegToRad); }
// One NaN component is enough: such an acceleration keeps its sample out of the costs and out of
// the stored end values.
bool has_nan(const tvector_3d& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }
// K·a + (1 − K)·b
tvector_3d blend(double k, const tvector_3d& a, const tvector_3d& b) {
  // With k 0.25, a 8 and b 4 a component becomes 0.25·8 + 0.75·4 = 5.
  return vector_3d_add(scaled(a, k), scaled(b, 1.0 - k));
}

}  // namespace

bool sample_has_fix(const timu_log_item& s, imu_fix_source source) {
  return (source == imu_fix_source::secondary ? s.secondary_fix_valid : s.primary_fix_valid) != 0;
}

// Does not look at the valid flag, so the caller tests sample_has_fix first.
const tvector_3d& sample_fix_position(const timu_log_item& s, imu_fix_source source) {
  return source == imu_fix_source::secondary ? s.secondary_fix : s.primary_fix;
}

// A valid smoothed fix wins whichever source is asked for. The fallback is returned without a
// validity check; the callers here come only with samples that have a fix.
const tvector_3d& sample_reference_fix(const timu_log_item& s, imu_fix_source source) {
  return s.smoothed_fix_valid ? s.smoothed_fix : sample_fix_position(s, source);
}

// The subtraction is done in 64-bit integers before the conversion, so large time values do not
// cost the small difference its precision.
float imu_step_seconds(int64_t t, int64_t previous) { return float(t - previous) / 1000.0f; }

tvector_3d static_fix_average(const std::vector<timu_log_item>& samples, int32_t i, imu_fix_source source) {
  // Sample i is counted without a test, so i must be a valid index of a sample with a fix. That
  // also keeps n at 1 or more for the division.
  tvector_3d sum = sample_fix_position(samples[size_t(i)], source);
  int32_t n = 1;
  auto walk = [&](int32_t from, int32_t step) {
    for (int32_t j = from; j >= 0 && j < int32_t(samples.size()); j += step) {
      const timu_log_item& s = samples[size_t(j)];
      // This test must stay ahead of the static one: a moving sample without a fix is passed over,
      // while a moving sample with a fix ends the walk.
      if (!sample_has_fix(s, source)) continue;
      if (!sample_is_static(s)) break;
      sum = vector_3d_add(sum, sample_fix_position(s, source));
      ++n;
    }
  };
  walk(i + 1, 1);
  walk(i - 1, -1);
  // With two static fixes after sample i and one before it, n is 4.
  return scaled(sum, 1.0 / n);
}

tvector_3d static_average_from(const std::vector<timu_log_item>& samples, int32_t i, imu_fix_source source,
                               bool& found) {
  // A negative i starts at the first sample. The average can still include fixes before i, because
  // static_fix_average walks both ways from the sample found.
  for (int32_t j = std::max(i, 0); j < int32_t(samples.size()); ++j) {
    const timu_log_item& s = samples[size_t(j)];
    if (sample_has_fix(s, source) && sample_is_static(s)) {
      found = true;
      return static_fix_average(samples, j, source);
    }
  }
  found = false;
  return {};
}

// The window and the display are kept as references, so both must outlive the channel.
timu_post_processing_channel::timu_post_processing_channel(int32_t beacon_address, imupp_window_link& window,
                                                           imupp_track_display& display)
    : address(beacon_address), window_(window), display_(display) {}

// The track is emptied first, so it stays empty if process_channel returns at once because another
// pass is running.
void run_pass(timu_post_processing_channel& channel) {
  channel.track.clear();
  channel.process_channel(imu_fix_source::primary);
}

void timu_post_processing_channel::set_start_orientation() {
  euler = {start_angles[0] * kDegToRad, start_angles[1] * kDegToRad, start_angles[2] * kDegToRad};
  orientation_from_euler();
}

// euler is the source and the quaternion follows from it; code that sets euler must call this, or
// the next integration step continues from the old orientation.
void timu_post_processing_channel::orientation_from_euler() {
  orientation = quaternion_from_euler(euler.x, euler.y, euler.z);
}

void timu_post_processing_channel::set_velocity_unless_static(const tvector_3d& v, uint32_t static_flags) {
  velocity = (static_flags & kImuStatic) ? tvector_3d{} : v;
}

void timu_post_processing_channel::imu_integration_step(const timu_log_item& sample, float dt,
                                                        tvector_3d& acceleration, uint32_t static_flags) {
  // A static sample or a gap leaves position, orientation and acceleration as they were. A step of
  // 99 ms is integrated, but 100 ms is 0.1 in single precision, about 0.1000000015 when widened,
  // and so counts as a gap.
  if ((static_flags & kImuStatic) || double(dt) > kMaxStep) {
    velocity = {};
    return;
  }
  if (dt == 0.0f) return;
  // The quaternion update takes half the rotation angle: 90 degrees per second over 0.01 s is
  // 0.0157 rad, so the half angle is 0.00785.
  const double half = double(dt) / 2.0;
  const double hx = sample.calibrated_rotation.x * kDegToRad * half;
  const double hy = sample.calibrated_rotation.y * kDegToRad * half;
  const double hz = sample.calibrated_rotation.z * kDegToRad * half;
  // Each line reads the components the lines before it already advanced; the stored
  // quaternion is left unnormalised and only its normalised copy is read.
  tquaternion& o = orientation;
  o.w = o.w - hx * o.x - hy * o.y - hz * o.z;
  o.x = o.x + hx * o.w + hz * o.y - hy * o.z;
  o.y = o.y + hy * o.w - hz * o.x + hx * o.z;
  o.z = o.z + hz * o.w + hy * o.x - hx * o.y;
  tquaternion q = o;
  quaternion_normalize(q);
  quaternion_to_euler(q);
  euler = {q.roll, q.pitch, q.yaw};
  o.roll = q.roll;
  o.pitch = q.pitch;
  o.yaw = q.yaw;

  // The up vector is divided by 1000 to match the acceleration in g. Gravity is taken off in the
  // sensor's own axes, before the rotation into world axes.
  const tquaternion up = imu_up_vector(float(q.w), float(q.x), float(q.y), float(q.z));
  const tvector_3d gravity{up.x / 1000.0, up.y / 1000.0, up.z / 1000.0};
  const imupp_settings& s = window_.settings();
  // The offset comes off before the scale is applied: a reading of 1.02 with an offset of 20 and a
  // scale of 0.5 gives (1.02 − 0.02)·0.5 = 0.5.
  const tvector_3d calibrated{(sample.acceleration.x - s.acc_offset_mg.x / 1000.0) * s.acc_scale.x,
                              (sample.acceleration.y - s.acc_offset_mg.y / 1000.0) * s.acc_scale.y,
                              (sample.acceleration.z - s.acc_offset_mg.z / 1000.0) * s.acc_scale.z};
  acceleration = quaternion_rotate_vector(q, vector_3d_sub(calibrated, gravity));
  // The velocity is advanced first and the position then uses the new value: from rest, 0.1 g over
  // 0.01 s adds 0.1·10·0.01 = 0.01 to the velocity and 0.0001 to the position.
  velocity = vector_3d_add(velocity, scaled(acceleration, kG * double(dt)));
  position = vector_3d_add(position, scaled(velocity, double(dt)));
}

double timu_post_processing_channel::distance(const tvector_3d& a, const tvector_3d& b) const {
  return vector_3d_distance(a, b, window_.settings().xy_only ? kDistanceHorizontal : kDistance3d);
}

int32_t timu_post_processing_channel::us_points() const {
  // The edit keeps 2..30; a stored value outside would make the restart phase meaningless.
  return std::clamp(window_.settings().branch_us_points, 2, 30);
}

// Restarts happen only with multi_imu_mode on and simple mode off; otherwise one branch covers the
// recording. With restarts there are as many branches as fixes between two restarts of a branch.
int32_t timu_post_processing_channel::branch_count() const {
  if (window_.run_state().simple_mode || !window_.settings().multi_imu_mode) return 1;
  return us_points();
}

// kus is the weight of the fix: 0 leaves the position alone, 1 moves it onto the fix.
void timu_post_processing_channel::pull_towards_fix(const timu_log_item& s, imu_fix_source source) {
  position = blend(window_.settings().kus, sample_reference_fix(s, source), position);
}

void timu_post_processing_channel::take_angles(const tvector_3d& degrees) {
  euler = radians_of(degrees);
  orientation_from_euler();
}

// Fix numbers start at 1 and index the contexts from 0. If fix 5 is the first one recorded, the
// list grows to five entries and the first four stay empty until other branches fill them.
void timu_post_processing_channel::record_fix_context(int32_t fix_number, int32_t sample, int32_t beacon_samples) {
  if (fix_number < 1) return;
  if (int32_t(fix_contexts.size()) < fix_number) fix_contexts.resize(size_t(fix_number));
  timu_us_point_context& c = fix_contexts[size_t(fix_number - 1)];
  // Beyond the capacity (more than 11 branches) further contributions are left out, so the
  // means stay over the ones kept.
  if (c.position_count < timu_us_point_context::kCapacity)
    c.positions[size_t(c.position_count++)] = {position, sample, points_count - 1};
  if (c.velocity_count < timu_us_point_context::kCapacity) c.velocities[size_t(c.velocity_count++)] = velocity;
  if (c.orientation_count < timu_us_point_context::kCapacity) c.orientations[size_t(c.orientation_count++)] = euler;
  c.beacon_sample_ordinal = beacon_samples;
}

void timu_post_processing_channel::process_channel(imu_fix_source source) {
  imupp_run_state& run = window_.run_state();
  if (run.busy) return;
  run.busy = true;
  // Clears busy on every way out, including an exception; a flag left set would make each later
  // pass return at once.
  struct busy_clear {
    imupp_run_state& run;
    ~busy_clear() { run.busy = false; }
  } clear_busy{run};

  // The short pass needs a range for each point of the last full pass and a current_point inside
  // both lists. If that does not hold, the full pass runs and rebuilds the ranges.
  // process_channel_segment raises pass_counter itself.
  if (state == kImuStateRestartSearch && points_count > 0 && points_count == int32_t(point_ranges.size()) &&
      current_point >= 0 && current_point < points_count && current_point < int32_t(points.size())) {
    process_channel_segment(source);
    return;
  }
  run_branches(source);
  ++run.pass_counter;
}

timu_post_processing_channel::pass_setup timu_post_processing_channel::read_setup() const {
  const imupp_settings& settings = window_.settings();
  return {settings, window_.run_state().simple_mode, settings.multi_imu_mode, us_points(), branch_count()};
}

// With 4 branches, 15 contributions give 0.001, while 16 with a sum of 3.2 give 0.2. The callers
// pass a count above 0.
double timu_post_processing_channel::interval_cost(double sum, int32_t count, int32_t branches) {
  // Too few contributions for the branches to judge: a small cost that still counts.
  return count < branches * branches ? 0.001 : sum / count;
}

void timu_post_processing_channel::run_branches(imu_fix_source source) {
  const auto [settings, simple, multi, u, branches] = read_setup();
  const branch_mode mode = settings.branches_mode;
  start_cost = 0;
  int32_t start_count = 0;
  points_count = 0;
  point_ranges.clear();
  segment_cost = 0;
  int32_t segment_count = 0;
  // Set once a branch has scored the interval under trial, so that the branches after it skip
  // their samples after that.
  bool segment_evaluated = false;
  fix_contexts.clear();
  first_rtp_dot_ = true;
  tvector_3d a;

  for (int32_t k = 0; k < branches; ++k) {
    // position is not reset here: the branch's first smoothed fix sets it, and until then nothing
    // is integrated.
    velocity = {};
    bool first_smoothed = true;
    int32_t fixes_seen = 0, moving_fixes = 0, beacon_samples = 0;
    int64_t last_time = -1;
    bool record_contexts = false;
    // The branch's own restarts: before its first one the samples belong to no restart of
    // this branch, and must not stretch the last range of the branch before.
    int32_t branch_restarts = 0;
    set_start_orientation();
    for (int32_t i = 0; i < int32_t(samples.size()); ++i) {
      const timu_log_item& s = samples[size_t(i)];
      if (s.address != address) continue;
      const int64_t t = s.corrected_time;
      ++beacon_samples;
      bool dot_drawn = false;
      const bool has_fix = sample_has_fix(s, source);
      if (simple && has_fix) pull_towards_fix(s, source);
      // The start-angle search judges only the beginning of the recording.
      if (state == kImuStateStartSearch && moving_fixes > 16) break;
      if (has_fix && s.smoothed_fix_valid) {
        // Without branches there are no restarts to supply a velocity, so each smoothed fix brings
        // its own.
        if (!multi) set_velocity_unless_static(s.smoothed_velocity, s.static_flags);
        if (first_smoothed) {
          position = s.smoothed_fix;
          first_smoothed = false;
          // Skipping the rest leaves this fix out of fixes_seen, so the restart phases count from
          // the fix after it.
          continue;
        }
      }
      bool restart = false;
      if (has_fix) {
        ++fixes_seen;
        if (!sample_is_static(s)) ++moving_fixes;
        // With u 4, branch 0 restarts at fixes 1, 5 and 9, and branch 3 at 4, 8 and 12. The right
        // side needs the modulo too, as k + 1 reaches u for the last branch.
        restart = multi && !simple && fixes_seen % u == (k + 1) % u;
      }
      if (restart) {
        // The final pass keeps the carried position here, because it is blended with the point's
        // final position below.
        if (state != kImuStateFinal) position = sample_reference_fix(s, source);
        // Points are numbered across the branches: with u 4 and 10 counted fixes, branch 0 takes
        // points 0 to 2 and branch 1 starts at point 3.
        ++points_count;
        ++branch_restarts;
        point_ranges.push_back({i, i});
        const bool held = points_count <= int32_t(points.size());
        if (state == kImuStateFinal) {
          if (held) {
            timu_start_branch_item& p = points[size_t(points_count - 1)];
            take_angles(p.final_angles);
            set_velocity_unless_static(p.final_velocity, s.static_flags);
            position = blend(settings.kus, p.final_position, position);
            record_fix_context(fixes_seen, i, beacon_samples);
            record_contexts = true;
          }
        } else if (state == kImuStateRestartSearch) {
          // points_count already includes this restart, so its index is points_count − 1. Only the
          // restart under trial receives trial values.
          if (held && points_count == current_point + 1) {
            timu_start_branch_item& p = points[size_t(points_count - 1)];
            if (mode != branch_mode::angles) set_velocity_unless_static(p.trial_velocity, s.static_flags);
            take_angles(p.trial_start_angles);
          }
        } else {
          // The list grows but is not shortened, so it can hold more entries than points_count;
          // loops over this pass's restarts need points_count.
          if (!held) points.resize(size_t(points_count));
          timu_start_branch_item& p = points[size_t(points_count - 1)];
          if (replay) {
            if (mode != branch_mode::velocity) take_angles(p.trial_start_angles);
            if (mode != branch_mode::angles) set_velocity_unless_static(p.trial_velocity, s.static_flags);
          } else {
            // euler and velocity are what the dead reckoning carried up to this fix, whereas
            // position has already been replaced by the fix.
            p.recorded_start_angles = p.trial_start_angles = degrees_of(euler);
            p.recorded_velocity = velocity;
            p.trial_velocity = {};
            p.position_at_fix = p.position_at_fix_copy = position;
            p.fix_number = fixes_seen;
          }
        }
        // The restart sample is not integrated. Moving last_time to it makes the next step start
        // at the fix instead of including time before it.
        last_time = t;
        continue;
      }

      if (branch_restarts > 0) point_ranges[size_t(points_count - 1)].last = i;
      // Samples outside the interval under trial are passed over, but last_time still follows them
      // so that a later step does not look like a gap.
      if (state == kImuStateRestartSearch &&
          ((points_count > 0 && points_count - 1 != current_point) || segment_evaluated)) {
        last_time = t;
        continue;
      }
      const bool in_interval = state == kImuStateRestartSearch && points_count - 1 == current_point &&
                               current_point < int32_t(points.size());
      if (!first_smoothed && last_time >= 0) {
        imu_integration_step(s, imu_step_seconds(t, last_time), a, s.static_flags);
        if (!has_nan(a) && !sample_is_static(s)) {
          if (state == kImuStateIdle || state == kImuStateStartSearch) {
            if (s.smoothed_fix_valid) {
              start_cost += distance(position, s.smoothed_fix);
              ++start_count;
            }
          } else if (in_interval) {
            timu_start_branch_item& p = points[size_t(current_point)];
            // Overwritten at each moving sample, so after the pass these hold the values at the
            // interval's last one.
            p.end_angles = euler;
            p.end_velocity = velocity;
            if (s.smoothed_fix_valid) {
              segment_cost += distance(position, s.smoothed_fix);
              ++segment_count;
            }
          }
        }
        if (sample_is_static(s) && in_interval) {
          timu_start_branch_item& p = points[size_t(current_point)];
          if (!p.static_average_done) {
            bool found = false;
            p.static_average_fix = static_average_from(samples, i, source, found);
            p.position_at_static = position;
            // Stays open when no static fix was found, so a later static sample tries again; once
            // found, the average and its matching position are kept.
            p.static_average_done = found;
          }
        }
        display_.add_track_point(*this, position, t, has_fix, source, state != kImuStateFinal, s.static_flags);
        dot_drawn = true;
      }
      last_time = t;
      if (s.smoothed_fix_valid) {
        display_.draw_rtp_fix(address, t, s.smoothed_fix, source, first_rtp_dot_);
        if (dot_drawn) display_.draw_acceleration(address, position, a, source);
      }
      // Restart fixes are recorded in the restart branch above, which skips this line; this one
      // adds the fixes that follow, once the branch has taken a final point.
      if (record_contexts && has_fix) record_fix_context(fixes_seen, i, beacon_samples);
    }
    if (state == kImuStateRestartSearch && segment_count > 0) segment_evaluated = true;
  }

  if (state == kImuStateFinal) {
    blend_fix_contexts();
    build_corrected_track(source);
  }
  if (segment_count > 0) segment_cost = interval_cost(segment_cost, segment_count, branches);
  if (start_count > 0) start_cost /= start_count;
  euler_at_end = euler;
  last_acceleration = a;
}

// Repeats the dead reckoning for the interval of current_point alone, starting at the first sample
// of its range. process_channel has checked the indexes used here.
void timu_post_processing_channel::process_channel_segment(imu_fix_source source) {
  const auto [settings, simple, multi, u, branches] = read_setup();
  timu_start_branch_item& p = points[size_t(current_point)];
  segment_cost = 0;
  segment_gap = 0;
  fix_contexts.clear();
  p.current_interval_points.clear();
  int32_t count = 0;
  bool gap = false, before_restart = true, first_smoothed = true;
  int32_t fixes = 0;
  velocity = {};
  const tvector_3d trial = p.trial_start_angles;
  tvector_3d a;

  const int32_t i0 = point_ranges[size_t(current_point)].first;
  int64_t last_time = i0 > 0 && i0 - 1 < int32_t(samples.size()) ? samples[size_t(i0 - 1)].corrected_time : -1;
  for (int32_t i = std::max(i0, 0); i < int32_t(samples.size()); ++i) {
    const timu_log_item& s = samples[size_t(i)];
    if (s.address != address) continue;
    const int64_t t = s.corrected_time;
    const bool has_fix = sample_has_fix(s, source);
    if (simple && has_fix) pull_towards_fix(s, source);
    if (has_fix && s.smoothed_fix_valid) {
      if (!multi) set_velocity_unless_static(s.smoothed_velocity, s.static_flags);
      if (first_smoothed) {
        position = s.smoothed_fix;
        first_smoothed = false;
      }
    }
    if (has_fix) {
      // The interval spans U fixes.
      if (++fixes > u) break;
      if (before_restart) {
        before_restart = false;
        position = sample_reference_fix(s, source);
        if (settings.branches_mode != branch_mode::angles) set_velocity_unless_static(p.trial_velocity, s.static_flags);
        take_angles(trial);
        last_time = t;
        continue;
      }
    }
    if (before_restart) continue;
    if (!first_smoothed && last_time >= 0) {
      const float dt = imu_step_seconds(t, last_time);
      imu_integration_step(s, dt, a, s.static_flags);
      if (double(dt) > kMaxStep) gap = true;
      if (!has_nan(a) && !sample_is_static(s)) {
        p.end_angles = euler;
        p.end_velocity = velocity;
        if (s.smoothed_fix_valid) {
          const double before = segment_cost;
          segment_cost += distance(position, s.smoothed_fix);
          // A NaN distance would spoil the whole sum, so the sum before it is restored and the
          // sample is neither counted nor kept as an interval point.
          if (std::isnan(segment_cost)) {
            segment_cost = before;
            continue;
          }
          ++count;
        }
      }
      if (sample_is_static(s) && !p.static_average_done) {
        bool found = false;
        p.static_average_fix = static_average_from(samples, i, source, found);
        p.position_at_static = position;
        p.static_average_done = found;
      }
      p.current_interval_points.push_back({i, position});
      display_.add_track_point(*this, position, t, has_fix, source, state != kImuStateFinal, s.static_flags);
    }
    last_time = t;
    if (s.smoothed_fix_valid) display_.draw_rtp_fix(address, t, s.smoothed_fix, source, first_rtp_dot_);
  }
  if (gap) {
    segment_cost = 0.0001;
    segment_gap = 1;
  }
  if (count > 0) segment_cost = interval_cost(segment_cost, count, branches);
  euler_at_end = euler;
  ++window_.run_state().pass_counter;
}

}  // namespace vz
