/*
 * Turns stage marks into entries of a ring for the timing diagram. A start fills the stage's own
 * slot, and the matching stop completes that slot and copies it into the ring. So nested stages
 * don't disturb each other, and the ring is ordered by stop time.
 */
#include "diagnostics/imupp/imupp_stage_timings.h"

#include <cmath>

namespace vz {

const imu_timing_stage_look& imu_timing_stage_info(timu_timing_stage stage) {
  static const std::array<imu_timing_stage_look, kImuTimingStages> looks{{
      {"Branches calc", rgb_color(0xFF, 0xFF, 0x00), 50},
      {"Final track calc", rgb_color(0xFF, 0x00, 0x00), 70},
      {"Really final track calc", rgb_color(0x00, 0x80, 0x00), 99},
      {"Search start angles", rgb_color(0x00, 0xFF, 0xFF), 50},
      {"Calc RTP", rgb_color(0x80, 0x00, 0x80), 80},
  }};
  return looks[size_t(stage)];
}

imu_stage_timings::imu_stage_timings(seconds_clock clock) : clock_(std::move(clock)), reference_(now()) {}

void imu_stage_timings::reset() {
  write_ = 0;
  reference_ = now();
  ++run_;
}

int32_t imu_stage_timings::elapsed_us() const {
  // nearbyint rounds halves to even; through 64 bits so that a run beyond 2147 s wraps
  // instead of overflowing the conversion.
  const double us = std::nearbyint((now() - reference_) * 1e6);
  // 2147483648 microseconds comes out as -2147483648.
  return int32_t(uint32_t(int64_t(us)));
}

void imu_stage_timings::start(timu_timing_stage stage) {
  const size_t k = size_t(stage);
  current_[k].stage = int32_t(stage);
  current_[k].start = elapsed_us();
  running_[k] = true;
  data_ = true;
}

void imu_stage_timings::stop(timu_timing_stage stage) {
  const size_t k = size_t(stage);
  if (!running_[k]) return;
  current_[k].stop = elapsed_us();
  store_[size_t(write_)] = current_[k];
  // After entry 999 the position returns to 0, so a longer run overwrites its oldest entries.
  write_ = (write_ + 1) % kCapacity;
  redraw_needed_ = true;
  current_[k].start = 0;
  running_[k] = false;
}

}  // namespace vz
