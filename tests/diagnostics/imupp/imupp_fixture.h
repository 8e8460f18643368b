// Synthetic recordings of one mobile beacon: samples at a fixed period with a chosen
// acceleration and turn rate, and fixes placed on chosen samples.
#pragma once

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "diagnostics/imupp/imupp_channel.h"

namespace vz::imupp_test {

inline constexpr int32_t kBeacon = 7;
inline constexpr double kPi = std::numbers::pi;

struct recording_shape {
  int32_t samples = 100;
  int64_t period_ms = 20;
  tvector_3d acceleration{0, 0, 1};  // g, sensor frame; (0, 0, 1) is at rest and level
  tvector_3d rotation;               // degrees per second
  uint32_t static_flags = 0;
};

inline std::vector<timu_log_item> make_recording(const recording_shape& shape) {
  std::vector<timu_log_item> out;
  for (int32_t i = 0; i < shape.samples; ++i) {
    timu_log_item s;
    s.time = s.corrected_time = 1000 + i * shape.period_ms;
    s.address = kBeacon;
    s.acceleration = shape.acceleration;
    s.calibrated_rotation = shape.rotation;
    s.static_flags = shape.static_flags;
    out.push_back(s);
  }
  return out;
}

inline void put_fix(timu_log_item& s, const tvector_3d& fix, bool smoothed = true) {
  s.fix_position = s.primary_fix = fix;
  s.primary_fix_valid = 1;
  if (smoothed) {
    s.smoothed_fix = fix;
    s.smoothed_fix_valid = 1;
  }
}

struct channel_fixture : ::testing::Test {
  imupp_window_standin window;
  imupp_track_display display{window};
  timu_post_processing_channel channel{kBeacon, window, display};
  std::vector<imupp_dot>& dots = window.recorded.dots;
};

}  // namespace vz::imupp_test
