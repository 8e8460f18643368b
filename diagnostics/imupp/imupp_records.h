// The records of the inertial post-processing: one recorded IMU sample of a mobile beacon with
// the ultrasound fix matched to it, the points of a dead-reckoned track, and what the search
// keeps per restart fix. Plain values; the channel (imupp_channel.h) works on them.
#pragma once

#include <array>
#include <cstdint>
#include <numbers>
#include <vector>

#include "base/util/vector_3d.h"


namespace vz {

inline constexpr double kImuDegToRad = std::numbers::pi / 180.0;
inline constexpr double kImuRadToDeg = 180.0 / std::numbers::pi;

// Bit 0 of a sample's static flags: the sample lies in a motionless interval.
inline constexpr uint32_t kImuStatic = 0x1;

// Which of a sample's two fixes the engine reads. Every caller today uses the primary one.
enum class imu_fix_source : int32_t { primary = 0, secondary = 1 };

struct timu_log_item {
  int64_t time = 0;            // device milliseconds as received
  int64_t corrected_time = 0;  // time plus the IMU shift; every interval uses this one
  int32_t address = 0;
  tvector_3d raw_acceleration;  // milli-g counts
  tvector_3d acceleration;      // g
  double static_indicator = 0;
  tvector_3d raw_rotation;         // gyroscope counts
  tvector_3d scaled_rotation;      // degrees per second
  tvector_3d calibrated_rotation;  // zero removed, degrees per second; the dead reckoning's input
  tvector_3d fix_position;         // metres; zero when none
  tvector_3d primary_fix;
  uint8_t primary_fix_valid = 0;
  tvector_3d secondary_fix_copy;
  tvector_3d secondary_fix;
  uint8_t secondary_fix_valid = 0;
  uint8_t smoothed_fix_valid = 0;
  tvector_3d smoothed_fix;
  tvector_3d smoothed_velocity;  // m/s
  uint32_t static_flags = 0;
  int32_t source_tag = 0;
};

struct timu_point_record {
  int64_t corrected_time = 0;
  tvector_3d position;
  uint8_t is_static = 0;
  uint8_t has_fix = 0;
  int32_t fix_ordinal = 0;
};
using timu_point_array = std::vector<timu_point_record>;

// The samples one restart fix covers, indexes into the channel's samples.
struct timu_branch_pos {
  int32_t first = 0, last = 0;
};

struct timu_branch_point {
  int32_t sample = 0;
  tvector_3d position;
};

// One restart fix. Angles are degrees unless the field says otherwise.
struct timu_start_branch_item {
  tvector_3d recorded_start_angles;
  tvector_3d trial_start_angles;
  tvector_3d recorded_velocity;
  tvector_3d trial_velocity;
  tvector_3d position_at_fix, position_at_fix_copy;
  int32_t fix_number = 0;
  tvector_3d end_angles;  // radians
  tvector_3d best_end_angles;
  tvector_3d end_velocity, best_end_velocity;
  uint8_t static_average_done = 0;
  tvector_3d static_average_fix;
  tvector_3d position_at_static;
  tvector_3d final_velocity, final_angles, final_position;
  std::vector<timu_branch_point> best_interval_points;
  std::vector<timu_branch_point> current_interval_points;
  double best_cost = 0;
};

struct timu_monte_karlo_vector2 {
  tvector_3d angles, velocity, position;
};

struct tbranch_point_w {
  tvector_3d position;
  int32_t sample = 0;
  int32_t restart_fix = 0;  // index into the channel's points
};

// What the final pass gathers at one ultrasound fix from every branch.
struct timu_us_point_context {
  static constexpr int32_t kCapacity = 11;
  int32_t position_count = 0;
  std::array<tbranch_point_w, kCapacity> positions{};
  tvector_3d mean_position;
  uint8_t mean_position_valid = 0;
  tvector_3d correction;
  uint8_t correction_valid = 0;
  int32_t velocity_count = 0;
  std::array<tvector_3d, kCapacity> velocities{};
  tvector_3d mean_velocity;
  uint8_t mean_velocity_valid = 0;
  tvector_3d velocity_target;
  uint8_t velocity_target_valid = 0;
  int32_t orientation_count = 0;
  std::array<tvector_3d, kCapacity> orientations{};  // Euler angles, radians
  tvector_3d mean_orientation;
  uint8_t mean_orientation_valid = 0;
  int32_t beacon_sample_ordinal = 0;
};

// Angles in degrees (single precision), then a velocity; the start search uses the angles only.
struct timu_trial {
  std::array<float, 3> angles{};
  tvector_3d velocity;
};

inline bool sample_is_static(const timu_log_item& s) { return (s.static_flags & kImuStatic) != 0; }
bool sample_has_fix(const timu_log_item& s, imu_fix_source source);
const tvector_3d& sample_fix_position(const timu_log_item& s, imu_fix_source source);
// The smoothed fix when there is one, else the fix itself.
const tvector_3d& sample_reference_fix(const timu_log_item& s, imu_fix_source source);

}  // namespace vz
