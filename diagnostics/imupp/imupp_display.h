// The post-processing's dots on the map: the running pass, the best and the final tracks, the
// ultrasound and smoothed fixes and the acceleration arrows, each in its colour, and the track
// points a pass keeps. Dots of one 100 ms step after the first are drawn small and unlabelled,
// so the map shows one labelled dot per step with the step's last digit.
#pragma once

#include <cstdint>
#include <vector>

#include "base/util/colors.h"
#include "diagnostics/imupp/imupp_links.h"
#include "diagnostics/imupp/imupp_records.h"

namespace vz {

inline constexpr color_t kImuFixOrange = rgb_color(0xFF, 0xA8, 0x61);
inline constexpr color_t kImuTrackOrange = rgb_color(0xDC, 0x58, 0x01);
inline constexpr color_t kImuMagenta = rgb_color(0xFF, 0x00, 0xFF);
inline constexpr color_t kImuStaticRed = rgb_color(0xFF, 0x00, 0x00);
inline constexpr color_t kImuGrey = rgb_color(0x80, 0x80, 0x80);
inline constexpr color_t kImuFixBlue = rgb_color(0x00, 0x00, 0xFF);
inline constexpr color_t kImuRtpGreen = rgb_color(0x00, 0x80, 0x00);

// The time cut of the recording scrolled to a position: that sample's corrected time, or no
// cut when the position is not a sample of it.
int64_t imu_time_cut(const std::vector<timu_log_item>& recording, int64_t position);

class imupp_track_display {
 public:
  explicit imupp_track_display(imupp_window_link& window) : window_(window) {}

  // The running pass's point: kept in the channel's track when add_point is set (or, with the
  // IMU track hidden, only for the final pass) and drawn when the settings show it.
  void add_track_point(timu_post_processing_channel& channel, const tvector_3d& position, int64_t t, bool has_fix,
                       imu_fix_source source, bool add_point, uint32_t static_flags);
  void draw_best_track(const timu_post_processing_channel& channel);
  void draw_final_track(const timu_post_processing_channel& channel);
  void draw_us_fix(int32_t address, int64_t t, const tvector_3d& position);
  // first: the pass's first smoothed-fix dot, which never opens a step; cleared here.
  void draw_rtp_fix(int32_t address, int64_t t, const tvector_3d& position, imu_fix_source source, bool& first);
  // An arrow of 100 small dots, 0.1 m per g.
  void draw_acceleration(int32_t address, const tvector_3d& position, const tvector_3d& acceleration,
                         imu_fix_source source);

 private:
  struct step_clock {
    bool any = false;
    int64_t step = 0;
    // Whether t falls into the previous dot's 100 ms step; the step is taken as the last.
    bool same_step(int64_t t);
  };
  imupp_window_link& window_;
  step_clock pass_clock_, rtp_clock_;
  // Shared by every channel: restarts at 1 with every track's first point.
  int32_t fix_ordinal_ = 1;

  void dot(int32_t address, const tvector_3d& position, color_t colour, int32_t kind, int32_t label);
  static int32_t step_digit(int64_t t);
};

}  // namespace vz
