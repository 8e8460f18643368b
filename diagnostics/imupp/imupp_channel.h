// One mobile beacon's share of an IMU recording and the dead reckoning over it. Between
// ultrasound fixes the position is carried forward from the gyroscope and the accelerometer;
// at restart fixes the dead reckoning starts again from the fix with an orientation and a
// velocity that the search tries out. With several branches each restarts at every U-th fix
// with its own phase, so every fix is some branch's restart fix. A pass scores the branches
// by how far their positions lie from the smoothed fixes.
//
// Numeric code: built without floating-point contraction, so a pass gives the same track on
// every build.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/util/vector_3d.h"
#include "diagnostics/imupp/imupp_display.h"
#include "diagnostics/imupp/imupp_links.h"
#include "diagnostics/imupp/imupp_records.h"

namespace vz {

inline constexpr int32_t kImuStateIdle = 0;
inline constexpr int32_t kImuStateStartSearch = 1;
inline constexpr int32_t kImuStateRestartSearch = 2;
inline constexpr int32_t kImuStateFinal = 3;

// Seconds between two corrected times as the engine takes them: the difference in single
// precision divided by 1000 in single precision, so exactly 100 ms lies just above 0.1 s.
float imu_step_seconds(int64_t t, int64_t previous);

// The mean of the fixes of sample i and of the static fix samples next to it (samples without
// a fix neither count nor end the walk).
tvector_3d static_fix_average(const std::vector<timu_log_item>& samples, int32_t i, imu_fix_source source);
// static_fix_average from the first static sample with a fix at or after i; found false and
// (0, 0, 0) when there is none.
tvector_3d static_average_from(const std::vector<timu_log_item>& samples, int32_t i, imu_fix_source source,
                               bool& found);

class timu_post_processing_channel {
 public:
  timu_post_processing_channel(int32_t beacon_address, imupp_window_link& window, imupp_track_display& display);
  virtual ~timu_post_processing_channel() = default;

  // One pass over the samples; its results stay in the channel.
  virtual void process_channel(imu_fix_source source);
  // Hooks of the live feeds; nothing relies on them.
  virtual void on_position_fix() {}
  virtual void on_imu_sample() {}
  virtual void on_reserved() {}

  void set_start_orientation();
  void orientation_from_euler();
  void set_velocity_unless_static(const tvector_3d& v, uint32_t static_flags);
  // One dead-reckoning step of dt seconds; acceleration receives the world acceleration in g
  // (unchanged when the step only stops the beacon).
  void imu_integration_step(const timu_log_item& sample, float dt, tvector_3d& acceleration, uint32_t static_flags);

  int32_t address = 0;
  std::array<float, 3> start_angles{};  // degrees
  uint8_t segment_done = 0;
  uint8_t start_search_done = 0;
  timu_point_array track, best_track, final_track;
  tvector_3d final_start_angles;
  double search_started = 0;
  tvector_3d position, corrected_position, velocity;
  tvector_3d euler;  // radians
  tvector_3d euler_at_end;
  tvector_3d last_acceleration;
  tquaternion orientation = quaternion_identity();
  double best_cost = 0, start_cost = 0, segment_cost = 0;
  uint8_t segment_gap = 0;
  int32_t iterations = 0;
  timu_trial best_start_trial, best_segment_trial, previous_best_trial;
  uint8_t improved = 0;
  int32_t local_search_left = 0;
  std::vector<timu_monte_karlo_vector2> final_values;
  int32_t points_count = 0;
  int32_t current_point = 0;
  std::vector<timu_start_branch_item> points;
  std::vector<timu_branch_pos> point_ranges;
  std::vector<timu_us_point_context> fix_contexts;
  uint8_t replay = 0;
  int32_t state = kImuStateIdle;
  int32_t segment_iterations = 0, start_iterations = 0;
  std::vector<timu_log_item> samples;

  imupp_window_link& window() const { return window_; }
  imupp_track_display& display() const { return display_; }

  // The end of a final pass: every fix context's branches blended into one position,
  // velocity and orientation.
  void blend_fix_contexts();
  // The final track from the blended contexts: three passes over the samples, the last one
  // keeping its points in track.
  void build_corrected_track(imu_fix_source source);

 private:
  imupp_window_link& window_;
  imupp_track_display& display_;
  bool first_rtp_dot_ = true;

  struct pass_setup {
    const imupp_settings& settings;
    bool simple, multi;
    int32_t u, branches;
  };
  pass_setup read_setup() const;
  static double interval_cost(double sum, int32_t count, int32_t branches);
  void run_branches(imu_fix_source source);
  void process_channel_segment(imu_fix_source source);
  double distance(const tvector_3d& a, const tvector_3d& b) const;
  int32_t us_points() const;
  int32_t branch_count() const;
  void pull_towards_fix(const timu_log_item& s, imu_fix_source source);
  void take_angles(const tvector_3d& degrees);
  void record_fix_context(int32_t fix_number, int32_t sample, int32_t beacon_samples);
};

// Empties the track and runs one pass with the primary fixes.
void run_pass(timu_post_processing_channel& channel);

}  // namespace vz
