// Preparing a beacon's samples for the dead reckoning: the tail after its last fix cut off,
// motionless intervals found from the accelerometer, and the fixes cleaned of jumps and
// smoothed by the post-processing player. The smoothed fixes and the velocities between
// them are what the passes are scored against and restart from. GUI thread only.
#pragma once

#include <cstdint>

#include "diagnostics/imupp/imupp_channel.h"

namespace vz {

// A fix further than this many samples from the end leaves the tail as it is.
inline constexpr int32_t kImuTrimWindow = 100;
// Static runs shorter than this are no runs; the rest lose this many samples less one at
// their end (unless they reach the end of the recording).
inline constexpr int32_t kImuStaticMinRun = 8;
// A fix implying more speed (m/s) or a larger velocity change (m/s²) than this is a jump.
inline constexpr double kImuJumpSpeed = 5.0;
inline constexpr double kImuJumpChange = 5.0;
// After this many jumps in a row the next fix is taken whatever it implies.
inline constexpr int32_t kImuMaxJumpsInRow = 3;

// Removes the samples after the newest fix among the last 100 samples.
void trim_samples(timu_post_processing_channel& channel);

void mark_static(std::vector<timu_log_item>& samples, int32_t i);
void unmark_static(std::vector<timu_log_item>& samples, int32_t i);
void detect_static_intervals(timu_post_processing_channel& channel);

// Jump test and smoothing of the fixes up to the time cut (stage "Calc RTP").
void smooth_fixes(timu_post_processing_channel& channel, imu_fix_source source);
// The player's output points become the samples' smoothed fixes and velocities.
void take_smoothed_fixes(timu_post_processing_channel& channel);
void smooth_and_run_pass(timu_post_processing_channel& channel);

}  // namespace vz
