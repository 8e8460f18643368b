/*
 * Turns post-processing results into coloured dots for the window's dot sink and fills a channel's
 * track with the points of the running pass. Settings, time cut and beacon listing are asked of
 * the window on each call, so a changed control takes effect at the next dot. The running pass and
 * the smoothed fixes each have a step clock that remembers one step only, so labelling one dot per
 * 100 ms relies on points arriving in time order.
 */
#include "diagnostics/imupp/imupp_display.h"

#include "diagnostics/imupp/imupp_channel.h"
#include "map/view/track_dots.h"

namespace vz {

namespace {

// Integer division in C++ truncates towards zero; this rounds down, so steps stay equally wide
// below zero: -1 by 100 gives -1, not 0.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

int64_t imu_time_cut(const std::vector<timu_log_item>& recording, int64_t position) {
  if (position < 0 || position >= int64_t(recording.size())) return kNoTimeCut;
  return recording[size_t(position)].corrected_time;
}

// Compares t with the step of the previous call only, then replaces it: 1230 and 1290 share step
// 12, 1300 opens step 13. Without any, a first time in step 0 would count as a repeat.
bool imupp_track_display::step_clock::same_step(int64_t t) {
  const int64_t s = floor_div(t, 100);
  const bool same = any && s == step;
  any = true;
  step = s;
  return same;
}

// 1234 lies in step 12 and gives 2; rounding down keeps the digit in 0..9 for negative times too,
// -1 giving 9.
int32_t imupp_track_display::step_digit(int64_t t) {
  const int64_t s = floor_div(t, 100);
  return int32_t(s - floor_div(s, 10) * 10);
}

void imupp_track_display::dot(int32_t address, const tvector_3d& position, color_t colour, int32_t kind,
                              int32_t label) {
  window_.dots().add_dot({uint8_t(address), position, colour, kind, label});
}

void imupp_track_display::add_track_point(timu_post_processing_channel& channel, const tvector_3d& position,
                                          int64_t t, bool has_fix, imu_fix_source, bool add_point,
                                          uint32_t static_flags) {
  // A point past the cut is neither kept nor drawn, and it leaves the step clock untouched.
  if (t > window_.time_cut()) return;
  const bool same = pass_clock_.same_step(t);
  int32_t kind = same ? kDotSmall : kDotNormal;
  const int32_t label = same ? -1 : step_digit(t);
  const imupp_settings& s = window_.settings();
  const bool is_static = (static_flags & kImuStatic) != 0;
  // The number goes up after a fix is stored, so the points leading up to a fix share its number:
  // the first fix has 1, the points after it 2, up to and including the second fix.
  auto keep = [&] {
    if (channel.track.empty()) fix_ordinal_ = 1;
    channel.track.push_back({t, position, uint8_t(is_static ? 1 : 0), uint8_t(has_fix ? 1 : 0), fix_ordinal_});
    if (has_fix) ++fix_ordinal_;
  };
  if (!s.imu_track) {
    if (add_point && channel.state == kImuStateFinal) keep();
    return;
  }
  bool coloured = true;
  color_t colour = 0;
  if (channel.state == kImuStateIdle)
    colour = has_fix ? kImuFixOrange : kImuTrackOrange;
  else if (s.show_current_case)
    colour = kImuMagenta;
  else
    coloured = false;
  // Keeping comes before the colour check, so a pass that draws nothing still records its track.
  if (add_point) keep();
  if (!coloured) return;
  // A static point overrides colour and size but not the label, so repeats within a step are
  // full-sized without a digit.
  if (is_static) {
    colour = kImuStaticRed;
    kind = kDotNormal;
  }
  dot(channel.address, position, colour, kind, label);
}

void imupp_track_display::draw_best_track(const timu_post_processing_channel& channel) {
  for (const auto& p : channel.best_track) {
    if (p.is_static)
      dot(channel.address, p.position, kImuStaticRed, kDotNormal, -1);
    else
      dot(channel.address, p.position, kImuTrackOrange, kDotSmall, -1);
  }
}

void imupp_track_display::draw_final_track(const timu_post_processing_channel& channel) {
  const beacon_listing listed = window_.listing(channel.address);
  if (listed == beacon_listing::unticked) return;
  const color_t colour = listed == beacon_listing::ticked_selected ? kImuTrackOrange : kImuGrey;
  const imupp_settings& s = window_.settings();
  if (s.final_imu_track)
    for (const auto& p : channel.final_track) dot(channel.address, p.position, colour, kDotNormal, -1);
  if (s.us_track)
    for (const auto& sample : channel.samples)
      if (sample_has_fix(sample, imu_fix_source::primary))
        draw_us_fix(channel.address, sample.corrected_time, sample_fix_position(sample, imu_fix_source::primary));
}

void imupp_track_display::draw_us_fix(int32_t address, int64_t t, const tvector_3d& position) {
  if (!window_.settings().us_track || t > window_.time_cut()) return;
  dot(address, position, kImuFixBlue, kDotNormal, -1);
}

void imupp_track_display::draw_rtp_fix(int32_t address, int64_t t, const tvector_3d& position, imu_fix_source,
                                       bool& first) {
  if (!window_.settings().rtp_track) return;
  // The clock moves before the cut is tested, and the first dot takes up its step although drawn
  // small, so later dots of that step stay small as well.
  const bool same = rtp_clock_.same_step(t) || first;
  first = false;
  if (t > window_.time_cut()) return;
  dot(address, position, kImuRtpGreen, same ? kDotSmall : kDotNormal, same ? -1 : step_digit(t));
}

void imupp_track_display::draw_acceleration(int32_t address, const tvector_3d& position,
                                            const tvector_3d& acceleration, imu_fix_source) {
  if (!window_.settings().show_acceleration) return;
  for (int k = 1; k <= 100; ++k)
    dot(address, vector_3d_add(position, vector_3d_scale(acceleration, k * 0.001)), kImuTrackOrange, kDotSmall, -1);
}

}  // namespace vz
