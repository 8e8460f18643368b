// A frame becoming the curve over distance: the sample period and distances against the
// speed of sound, the receive distance from the submaps, the averaged curve, invalid
// blocks as gaps, the receiver's markers and read-outs, the axis hysteresis and marks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frames_fixture.h"

using namespace vz;
using frames_test::header_bytes;
using frames_test::record_of;
using frames_test::speed_at;

namespace {

constexpr double kEps = 1e-4;

std::vector<uint8_t> flat(uint8_t level) { return std::vector<uint8_t>(300, level); }

size_t solid_points(const std::vector<chart_point>& s) {
  size_t n = 0;
  for (const chart_point& p : s) n += !p.gap();
  return n;
}

void expect_points(const std::vector<chart_point>& got, const std::vector<chart_point>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].gap(), want[i].gap());
    if (got[i].gap() || want[i].gap()) continue;
    EXPECT_NEAR(got[i].x, want[i].x, kEps);
    EXPECT_NEAR(got[i].y, want[i].y, kEps);
  }
}

// Distance of sample i as the axis shows it: travel at the air's speed of sound over i
// sample periods, corrected from the nominal 343 m/s, plus Parameter A and the shift.
double distance_of(int32_t i, int32_t period_us, int32_t temperature, double a, double shift_m = 0) {
  const float c = speed_at(temperature);
  const float travel = c * float(i) * float(period_us) / 1e6f;
  return double(c / 343.0f * travel) + a + shift_m;
}

class frame_display : public frames_test::frames_fixture {
 protected:
  void SetUp() override {
    frames_fixture::SetUp();
    // With an offset beyond the axis hysteresis every sample of a first frame lies
    // inside the axis: series index k is sample k + 1.
    acoustics.a = 1.0;
  }
};

}  // namespace

TEST_F(frame_display, sample_period_and_distances_follow_the_speed_of_sound) {
  struct period_case {
    int32_t temperature;
    uint32_t receive_m;
    uint8_t header_scale;
    int32_t scale_edit;
    int32_t period;
  } cases[] = {
      // trunc(1e6 / (256 · c) · h) div scale, at least 2
      {23, 10, 0, 1, 113},
      {23, 10, 0, 3, 37},   // no scale in the header: the edit's
      {23, 10, 2, 3, 56},   // the header's scale wins
      {-10, 10, 0, 1, 120}, // colder air, slower sound, longer period
      {40, 40, 0, 0, 439},  // an edit of 0 counts as 1
      {23, 1, 255, 1, 2},   // never below 2 µs
  };
  for (const period_case& c : cases) {
    SCOPED_TRACE(c.temperature * 1000 + c.scale_edit);
    acoustics.temperature = c.temperature;
    frames.settings.scale_edit = c.scale_edit;
    tsignal_frames fresh_model;
    fresh_model.settings = frames.settings;
    ASSERT_TRUE(fresh_model.add_signal_frame(flat(128).data(), 300,
                                             record_of(header_bytes{}.u8(20, c.header_scale), c.receive_m), false,
                                             false));
    EXPECT_EQ(fresh_model.sample_period(), c.period);
    const auto& main = fresh_model.series(false).main;
    ASSERT_EQ(main.size(), 254u);
    EXPECT_NEAR(main.front().x, distance_of(1, c.period, c.temperature, 1.0), kEps);
    EXPECT_NEAR(main[100].x, distance_of(101, c.period, c.temperature, 1.0), kEps);
    EXPECT_NEAR(fresh_model.x_last(), distance_of(254, c.period, c.temperature, 1.0), kEps);
  }
}

TEST_F(frame_display, the_shift_and_start_offset_move_the_curve) {
  // A register read without its information page carries no shift: the edit's counts.
  ultrasound_rcv_data r = record_of(header_bytes{});
  r.info18 = kNoHeaderShift;
  r.value = 0.5f;
  frames.settings.shift_edit_cm = 30;
  ASSERT_TRUE(add(flat(128), r));
  EXPECT_NEAR(frames.x_first(), distance_of(1, 113, 23, 1.0, 0.3 + 0.5), kEps);

  tsignal_frames other;
  other.settings.shift_edit_cm = 30;
  ASSERT_TRUE(other.add_signal_frame(flat(128).data(), 300, record_of(header_bytes{}.i16(18, -20)), false, false));
  EXPECT_NEAR(other.x_first(), distance_of(1, 113, 23, 1.0, -0.2), kEps);
}

TEST(receive_distance, comes_from_the_header_else_from_the_submaps_of_either_unit) {
  struct case_row {
    const char* name;
    uint8_t header_m;
    std::vector<submap_range> receiving, transmitting;
    float h;
  } cases[] = {
      {"header", 15, {{true, 30}}, {}, 15},
      {"no submap holds either unit", 0, {}, {}, 1},
      {"limit + 2", 0, {{true, 30}}, {{true, 80}}, 32},
      {"largest of the submaps", 0, {{true, 30}, {true, 50}, {true, 10}}, {}, 52},
      {"a submap without limit", 0, {{true, 30}, {false, 0}}, {}, 60},
      {"the transmitting unit's when the receiving one has none", 0, {}, {{true, 20}}, 22},
  };
  for (const case_row& c : cases) {
    SCOPED_TRACE(c.name);
    frames_test::test_submaps submaps;
    submaps.by_address[10] = c.receiving;
    submaps.by_address[20] = c.transmitting;
    EXPECT_FLOAT_EQ(receive_distance_of(c.header_m, submaps, {10, 20}), c.h);
  }
}

TEST_F(frame_display, a_frame_without_receive_distance_scales_to_its_units_submaps) {
  submaps.by_address[device.pair.receiving] = {{true, 18}};
  ASSERT_TRUE(add(flat(128), record_of(header_bytes{}, 0)));
  EXPECT_FLOAT_EQ(frames.receive_distance(), 20);
  EXPECT_EQ(frames.sample_period(), 226);  // trunc(1e6 / (256 · 345.238) · 20)

  // Without a device the pair is 0 and 0.
  device.present = false;
  submaps.by_address[0] = {{true, 4}};
  ASSERT_TRUE(add(flat(128), record_of(header_bytes{}, 0)));
  EXPECT_FLOAT_EQ(frames.receive_distance(), 6);
}

TEST_F(frame_display, header_positions_are_millimetres_doubled_beyond_64_m) {
  const header_bytes h = header_bytes{}.u16(8, 30000).u16(23, 5).u16(25, 12345);
  ASSERT_TRUE(add(flat(128), record_of(h)));
  EXPECT_EQ(frames.readouts().distance, "Distance: 31.000 m");
  EXPECT_EQ(frames.readouts().candidate2, "Candidate2: 13.345 m");
  EXPECT_EQ(frames.readouts().candidate3, "");

  submaps.factor = 2;
  ASSERT_TRUE(add(flat(128), record_of(h)));
  EXPECT_EQ(frames.readouts().distance, "Distance: 61.000 m");
  EXPECT_EQ(frames.readouts().candidate2, "Candidate2: 25.690 m");
}

TEST_F(frame_display, the_averaged_curve_is_the_mean_of_the_window) {
  // 0.156 m at 113 µs is four samples; the window starts full of byte 1.
  frames.settings.average_m = 0.156;
  std::vector<uint8_t> s = flat(0);
  s[1] = 100;
  ASSERT_TRUE(add(s, record_of(header_bytes{})));
  EXPECT_EQ(frames.average_samples(), 4);
  const auto& avg = frames.series(false).averaged;
  ASSERT_EQ(avg.size(), 254u);
  const double means[] = {75, 75, 50, 25, 25, 0, 0};
  for (size_t j = 0; j < std::size(means); ++j) EXPECT_NEAR(avg[j].y, 16 * means[j] - 2048, kEps) << j;

  // Two-byte samples average as the values they draw: 512 and 0 in turn give 256.
  tsignal_frames wide;
  wide.settings.display_mode = 2;
  wide.settings.average_m = 0.156;  // two samples of 226 µs
  std::vector<uint8_t> pairs = flat(0);
  for (size_t j = 0; j < 128; j += 2) pairs[2 * j + 1] = 0x02;
  ASSERT_TRUE(wide.add_signal_frame(pairs.data(), pairs.size(), record_of(header_bytes{}), false, false));
  EXPECT_EQ(wide.average_samples(), 2);
  for (size_t k = 2; k < 10; ++k) EXPECT_NEAR(wide.series(false).averaged[k].y, 256 - 2048, kEps) << k;

  struct window_case {
    double metres;
    int32_t samples;
  } windows[] = {{0.01, 1}, {0.156, 4}, {1.0, 26}, {10.0, 256}};
  for (const window_case& w : windows) {
    frames.settings.average_m = w.metres;
    ASSERT_TRUE(add(s, record_of(header_bytes{})));
    EXPECT_EQ(frames.average_samples(), std::min(w.samples, 256)) << w.metres;
  }
}

TEST_F(frame_display, invalid_blocks_are_gaps_never_values) {
  struct gap_case {
    const char* name;
    int32_t display_mode;
    int32_t window_mode;
    uint8_t invalid;
    uint8_t level;
    std::vector<int32_t> gap_samples;  // sample numbers i (from 1) drawn as gaps
    int32_t minimum;
  } cases[] = {
      {"block 1 of the regular mode", 0, kFromBeacon, 0x02, 100, {32, 63}, 16 * 100 - 2048},
      {"two-byte samples: block 1 is samples 16 to 31", 2, kFromBeacon, 0x02, 1, {16, 31}, 257 - 2048},
      // With the negative factor an invalid sample must not turn into a deep value.
      {"negative mode", 3, kFromBeacon, 0x01, 200, {1, 31}, -200},
      {"the multichannel view ignores the blocks", 0, kMultichannel, 0xFF, 100, {}, 16 * 100 - 2048},
  };
  for (const gap_case& c : cases) {
    SCOPED_TRACE(c.name);
    tsignal_frames f;
    f.settings.display_mode = c.display_mode;
    f.settings.window_mode = c.window_mode;
    ultrasound_rcv_data r = record_of(header_bytes{});
    r.page2_extra = c.invalid;
    ASSERT_TRUE(f.add_signal_frame(flat(c.level).data(), 300, r, false, false));
    const auto& main = f.series(false).main;
    const int32_t n = decoding_of(c.display_mode).samples;
    // Gaps inside the frame take one point each (the first sample also has its anchor).
    size_t k = 0;
    for (int32_t i = 1; i <= n - 2; ++i) {
      const bool want_gap = !c.gap_samples.empty() && i >= c.gap_samples[0] && i <= c.gap_samples[1];
      if (want_gap && i == 1) ++k;
      ASSERT_LT(k, main.size());
      EXPECT_EQ(main[k].gap(), want_gap) << i;
      ++k;
    }
    EXPECT_EQ(f.frame_minimum(), c.minimum);
  }
}

TEST_F(frame_display, all_blocks_invalid_leave_only_gaps_and_the_two_anchors) {
  ultrasound_rcv_data r = record_of(header_bytes{});
  r.page2_extra = 0xFF;
  ASSERT_TRUE(add(flat(100), r));
  const auto& main = frames.series(false).main;
  ASSERT_EQ(solid_points(main), 2u);
  EXPECT_NEAR(main.front().x, frames.x_first(), kEps);
  EXPECT_EQ(main.front().y, 0);
  EXPECT_TRUE(main.back().gap());
  const chart_point last_anchor = main[main.size() - 2];
  EXPECT_NEAR(last_anchor.x, frames.x_last(), kEps);
  EXPECT_EQ(last_anchor.y, 0);
  EXPECT_TRUE(frames.series(false).averaged.empty());
  EXPECT_EQ(frames.frame_minimum(), 0);
  EXPECT_EQ(frames.readouts().amplitude, "Amplitude= 0");
}

TEST_F(frame_display, legacy_markers_and_read_outs) {
  const header_bytes h = header_bytes{}
                             .u16(0, 3000).i16(2, 2500)    // A0
                             .u16(4, 2500).i16(6, 2100)    // A1
                             .u16(8, 2600)                 // distance
                             .u16(12, 3200).i16(14, 2300)  // front end
                             .u16(21, 900)                 // contrast
                             .u16(23, 50).u16(25, 4000)    // candidate 2
                             .u16(27, 10).u16(29, 12000);  // candidate 3, beyond the 10 m
  ASSERT_TRUE(add(flat(128), record_of(h)));
  const frame_series& s = frames.series(false);
  expect_points(s.trigger, {{3.5, 2100 - 2048}, {4.0, 2500 - 2048}});
  expect_points(s.candidate2, {gap_point(), {5.0, -200}, {5.0, 200}});
  EXPECT_TRUE(s.candidate3.empty());
  expect_points(s.distance, {gap_point(), {3.6, -200}, {3.6, 200}, gap_point(), {3.6, 0}, {4.2, 2300 - 2048}});
  const frame_readouts& t = frames.readouts();
  EXPECT_EQ(t.distance, "Distance: 3.600 m");
  EXPECT_EQ(t.candidate2, "Candidate2: 5.000 m");
  EXPECT_EQ(t.candidate3, "Candidate3: 13.000 m");
  EXPECT_EQ(t.raise_current, "8.0");  // 400 levels over 50 cm
  EXPECT_EQ(t.raise_minmax, "8.0..8.0");
  EXPECT_EQ(t.contrast, "K: 15 (900, 50, 10)");

  // A steeper front widens the extremes; clearing them takes the current speed.
  ASSERT_TRUE(add(flat(128), record_of(header_bytes(h).u16(4, 2900))));
  EXPECT_EQ(frames.readouts().raise_current, "40.0");
  EXPECT_EQ(frames.readouts().raise_minmax, "8.0..40.0");
  frames.clear_raise_speed();
  EXPECT_EQ(frames.readouts().raise_minmax, "40.0..40.0");

  // Zero levels of the absolute zero style: a header level sits at level − o1 − o2.
  frames.settings.zero_style = 1;
  frames.settings.display_mode = 3;
  ASSERT_TRUE(add(flat(128), record_of(h)));
  expect_points(frames.series(false).trigger, {{3.5, 2100}, {4.0, 2500}});
}

TEST_F(frame_display, a_front_without_length_has_no_raise_speed) {
  const header_bytes h = header_bytes{}.u16(0, 3000).i16(2, 2500).u16(4, 2500).i16(6, 2100);
  ASSERT_TRUE(add(flat(128), record_of(h)));
  ASSERT_EQ(frames.readouts().raise_current, "8.0");
  ASSERT_TRUE(add(flat(128), record_of(header_bytes(h).u16(4, 3000))));
  EXPECT_EQ(frames.readouts().raise_current, "low");
  EXPECT_EQ(frames.readouts().raise_minmax, "8.0..8.0");
  EXPECT_TRUE(std::isfinite(frames.raise_speed_max()));
}

TEST_F(frame_display, missing_header_values_hide_their_markers) {
  struct hidden_case {
    const char* name;
    header_bytes h;
    bool show_trigger;
  } cases[] = {
      {"nothing detected", header_bytes{}, true},
      {"one trigger position missing", header_bytes{}.u16(0, 3000).u16(8, 2600), true},
      {"trigger display off", header_bytes{}.u16(0, 3000).u16(4, 2500).u16(8, 2600).u16(21, 5), false},
  };
  for (const hidden_case& c : cases) {
    SCOPED_TRACE(c.name);
    tsignal_frames f;
    f.settings.show_trigger = c.show_trigger;
    ASSERT_TRUE(f.add_signal_frame(flat(128).data(), 300, record_of(c.h), false, false));
    const frame_series& s = f.series(false);
    EXPECT_TRUE(s.trigger.empty() && s.candidate2.empty() && s.candidate3.empty() && s.distance.empty());
    EXPECT_EQ(f.readouts().raise_current, "low");
    EXPECT_EQ(f.readouts().contrast, "K: unknown");
  }
  tsignal_frames f;
  ASSERT_TRUE(f.add_signal_frame(flat(128).data(), 300, record_of(header_bytes{}), false, false));
  EXPECT_EQ(f.readouts().distance, "Distance: unknown");
  EXPECT_EQ(f.readouts().candidate2, "");
}

TEST_F(frame_display, newer_layout_draws_the_detection_windows) {
  device.newer = true;
  // Window 1: no correction (19), 100 mm wide, A0 100, at 5 m, front 50 mm to A1 150.
  header_bytes h = header_bytes{}.u8(0, 19).u8(1, 10).u8(2, 100).u16(3, 5000).u8(5, 5).u8(6, 150);
  h.u16(8, 1234);  // the legacy distance gives way to window 1
  ASSERT_TRUE(add(flat(128), record_of(h)));
  const frame_series& s = frames.series(false);
  const double y_a0 = 100 * 16 - 2048, y_mid = 0, y_a1 = 150 * 16 - 2048;
  expect_points(s.distance, {gap_point(), {5.71, y_a0}, {5.81, y_a0}, gap_point(), {6.0, y_mid}, {6.05, y_a1},
                             gap_point(), {6.0, -256}, {6.0, 256}});
  EXPECT_TRUE(s.trigger.empty());
  EXPECT_EQ(frames.readouts().distance, "Distance: 6.000 m");
  EXPECT_EQ(frames.readouts().a0, "A0: -448, 0, 0");
  EXPECT_EQ(frames.readouts().a1, "A1: 352, 0, 0");
  // The close zoom starts half a metre before the window and ends 50 cm after the front.
  EXPECT_EQ(last_front_zoom().shift_cm, 421);
  EXPECT_NEAR(last_front_zoom().factor, (frames.x_last() - frames.x_first()) * 100 / (655 - 421), 1e-9);

  // A correction moves the window and its front to the left.
  ASSERT_TRUE(add(flat(128), record_of(header_bytes(h).u8(0, 25))));
  expect_points(frames.series(false).distance, {gap_point(), {5.46, y_a0}, {5.56, y_a0}, gap_point(),
                                                {5.75, y_mid}, {5.80, y_a1}, gap_point(), {6.0, -256}, {6.0, 256}});
}

TEST_F(frame_display, extended_windows_draw_the_device_points_and_clip_at_the_axis) {
  device.newer = true;
  ultrasound_rcv_data r = record_of(header_bytes{}.u8(0, 19).u8(1, 10).u8(2, 100).u16(3, 300));
  r.two_info_pages = 1;
  r.g1_p2_w0 = 6100, r.g1_p2_b2 = 200;  // point 1
  r.g1_p2_w3 = 5900, r.g1_p2_b5 = 50;   // point 2
  ASSERT_TRUE(add(flat(128), r));
  const auto& d = frames.series(false).distance;
  ASSERT_EQ(d.size(), 9u);
  // The window starts 1.01 m, left of the first sample: it begins at the axis.
  EXPECT_NEAR(d[1].x, frames.axis_x_min(), kEps);
  EXPECT_NEAR(d[2].x, 1.11, kEps);
  expect_points({d[4], d[5]}, {{6.9, 50 * 16 - 2048}, {7.1, 200 * 16 - 2048}});

  // A window wholly left of the axis is not drawn; its stroke still is.
  ultrasound_rcv_data left = record_of(header_bytes{}.u8(0, 19).u8(1, 10).u8(2, 100).u16(3, 100));
  ASSERT_TRUE(add(flat(128), left));
  const auto& l = frames.series(false).distance;
  EXPECT_EQ(solid_points(l), 4u);  // the front segment and the stroke
}

TEST_F(frame_display, the_axis_bounds_follow_with_hysteresis) {
  auto first_sample_at = [&](tsignal_frames& f, int16_t shift_cm) {
    ASSERT_TRUE(f.add_signal_frame(flat(128).data(), 300, record_of(header_bytes{}.i16(18, shift_cm)), false, false));
  };
  tsignal_frames f;
  first_sample_at(f, 0);
  const double x1 = f.x_first(), xn = f.x_last();
  EXPECT_NEAR(f.axis_x_min(), x1, kEps);
  EXPECT_NEAR(f.axis_x_max(), xn, kEps);

  first_sample_at(f, 5);  // 0.05 m on: the bound moves past the sample
  EXPECT_NEAR(f.axis_x_min(), x1 + 0.05 + 0.04, kEps);
  EXPECT_NEAR(f.axis_x_max(), xn, kEps);  // the end moved 0.05 m outward: kept
  // A sample left of the bound is drawn at the bound.
  EXPECT_NEAR(f.series(false).main.front().x, f.axis_x_min(), kEps);
  EXPECT_TRUE(f.series(false).averaged.size() < 254u);

  tsignal_frames g;
  first_sample_at(g, 0);
  first_sample_at(g, 10);  // 0.1 m on: the bound jumps to the sample
  EXPECT_NEAR(g.axis_x_min(), x1 + 0.1, kEps);
  EXPECT_NEAR(g.axis_x_max(), xn + 0.1, kEps);
  first_sample_at(g, 5);   // 0.05 m back: the end bound comes in by 0.04 past it
  EXPECT_NEAR(g.axis_x_max(), xn + 0.05 - 0.04, kEps);
}

TEST_F(frame_display, dropped_frames_change_nothing) {
  ASSERT_TRUE(add(flat(128), record_of(header_bytes{}.u16(8, 2600))));
  const int32_t counter = frames.frame_counter();
  const std::vector<chart_point> before = frames.series(false).main;
  struct drop_case {
    const char* name;
    void (*set)(frame_settings&, frames_test::test_device&);
  } cases[] = {
      {"frozen", [](frame_settings& s, frames_test::test_device&) { s.frozen = true; }},
      {"signal hidden", [](frame_settings& s, frames_test::test_device&) { s.show_signal = false; }},
      {"click pause", [](frame_settings& s, frames_test::test_device&) { s.paused = true; }},
      {"settings write queued", [](frame_settings&, frames_test::test_device& d) { d.queued = true; }},
  };
  for (const drop_case& c : cases) {
    SCOPED_TRACE(c.name);
    frame_settings saved = frames.settings;
    frames_test::test_device saved_device = device;
    c.set(frames.settings, device);
    EXPECT_FALSE(add(flat(200), record_of(header_bytes{})));
    EXPECT_EQ(frames.frame_counter(), counter);
    EXPECT_EQ(frames.readouts().distance, "Distance: 3.600 m");
    EXPECT_EQ(frames.series(false).main.size(), before.size());
    EXPECT_EQ(frames.series(false).main[10].y, before[10].y);
    frames.settings = saved;
    device.queued = saved_device.queued;
  }
}

TEST_F(frame_display, fresh_frames_count_and_stream_changes_clear_the_second_set) {
  ultrasound_rcv_data stale = record_of(header_bytes{});
  stale.page5_flag = 0;
  ASSERT_TRUE(add(flat(128), record_of(header_bytes{})));
  ASSERT_TRUE(add(flat(128), stale));
  EXPECT_EQ(frames.frame_counter(), 1);
  EXPECT_TRUE(frames.readouts().counter_odd);
  EXPECT_FALSE(frames.last_fresh());
  ASSERT_TRUE(add(flat(128), record_of(header_bytes{})));
  EXPECT_EQ(frames.readouts().counter, "2");
  EXPECT_FALSE(frames.readouts().counter_odd);

  // A listener packet fills both sets; channel 2 sits 2048 lower.
  oscill_2chan p{};
  p.value_62 = 10000;
  std::fill(std::begin(p.samples1), std::end(p.samples1), 128);
  std::fill(std::begin(p.samples2), std::end(p.samples2), 128);
  frames.vertical_ranges_due = false;
  frames.add_listener_frame(p);
  EXPECT_TRUE(frames.vertical_ranges_due);
  EXPECT_EQ(frames.series(false).main[5].y, 0);
  EXPECT_EQ(frames.series(true).main[5].y, -2048);
  EXPECT_EQ(frames.series(true).x_axis.front().y, -2048);
  EXPECT_EQ(frames.frame_counter(), 4);

  // Back to register reads: the second set goes.
  ASSERT_TRUE(add(flat(128), record_of(header_bytes{})));
  EXPECT_TRUE(frames.series(true).main.empty());
}

TEST_F(frame_display, coloured_frequencies_put_bars_under_the_curve) {
  frames.settings.display_mode = 1;
  std::vector<uint8_t> s = flat(0);
  for (int j = 0; j < 128; ++j) s[size_t(2 * j + 1)] = 140;
  s[2 * 3] = 190;  // 25000 Hz
  s[2 * 4] = 80;   // 30188 Hz
  s[2 * 5] = 255;  // 22695 Hz: below the first bound
  ASSERT_TRUE(add(s, record_of(header_bytes{})));
  const auto& bars = frames.series(false).bars;
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(bars[0].colour, 0x008000u);
  EXPECT_EQ(bars[1].colour, 0xFF0000u);
  EXPECT_NEAR(bars[0].x, frames.series(false).main[3].x, kEps);
  EXPECT_EQ(frames.series(false).main[0].y, 140 * 16 - 2048);
}

TEST(freq_colors, bounds_and_typed_bounds) {
  tfreq_colors c;
  struct colour_case {
    int32_t hz;
    std::optional<uint32_t> colour;
  } cases[] = {{0, std::nullopt},     {24999, std::nullopt}, {25000, 0x008000}, {28999, 0x008000},
               {29000, 0xFF0000},     {45999, 0x05C4D3},     {46000, 0x000000}, {50000, 0x000000},
               {1000000, 0x000000}};
  for (const colour_case& k : cases) EXPECT_EQ(c.colour_of(k.hz), k.colour) << k.hz;
  EXPECT_EQ(frequency_of_code(190), 25000);
  EXPECT_EQ(frequency_of_code(0), 0);
  EXPECT_FALSE(c.set_bound(0, "25k"));
  EXPECT_FALSE(c.set_bound(0, ""));
  EXPECT_FALSE(c.set_bound(9, "1"));
  EXPECT_EQ(c.entries()[0].bound_hz, 25000);
  EXPECT_TRUE(c.set_bound(0, "20000"));
  EXPECT_EQ(c.colour_of(21000), 0x008000u);
}

TEST(axis_marks, step_rounds_up_to_the_next_round_value) {
  struct mark_case {
    double min, max, width, text;
    double step;
    size_t count;
    const char* format;
  } cases[] = {
      {0, 0.5, 600, 40, 0.05, 10, "%.3f"},   // 10 marks of 60 px
      {1.03, 1.5, 600, 40, 0.05, 10, "%.3f"},  // from trunc(min / step) · step
      {0, 5, 600, 40, 0.5, 10, "%.2f"},
      {0, 70, 600, 40, 7, 10, "%.1f"},        // beyond 5 the step stays as computed
      {0, 3, 100, 40, 2, 2, "%.2f"},
  };
  for (const mark_case& c : cases) {
    const axis_marks m = marks_of(c.min, c.max, c.min, c.max, c.width, c.text);
    EXPECT_NEAR(m.step, c.step, 1e-12) << c.max;
    EXPECT_EQ(m.marks.size(), c.count) << c.max;
    EXPECT_STREQ(m.format, c.format);
  }
  EXPECT_TRUE(marks_of(0, 1, 0, 1, 0, 40).marks.empty());
}

TEST_F(frame_display, an_automatic_filter_reports_its_choice) {
  struct filter_case {
    uint8_t report;
    bool device;
    std::optional<int32_t> code;
  } cases[] = {{255, true, std::nullopt}, {0x83, true, 4}, {0x80, true, 1}, {0x03, true, std::nullopt},
               {0x83, false, std::nullopt}};
  for (const filter_case& c : cases) {
    device.present = c.device;
    ASSERT_TRUE(add(flat(128), record_of(header_bytes{}, 10, c.report)));
    EXPECT_EQ(frames.auto_filter_code(), c.code) << int(c.report);
  }
}
