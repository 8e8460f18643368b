#include "diagnostics/listener/listener_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vz {
namespace {

constexpr double kSpeed = 343;

std::vector<uint8_t> dump_of(const std::vector<uint16_t>& words) {
  std::vector<uint8_t> bytes(1501, 0);
  for (size_t i = 0; i < words.size(); ++i) {
    bytes[2 * i] = uint8_t(words[i] & 0xFF);
    bytes[2 * i + 1] = uint8_t(words[i] >> 8);
  }
  return bytes;
}

std::vector<uint16_t> constant(uint16_t w) { return std::vector<uint16_t>(kListenerSamples, w); }

std::vector<uint16_t> tone(double frequency, double amplitude) {
  std::vector<uint16_t> w(kListenerSamples);
  for (int32_t i = 0; i < kListenerSamples; ++i)
    w[size_t(i)] = uint16_t(32768 + amplitude * std::sin(2 * M_PI * frequency * i * kListenerPeriodUs / 1e6));
  return w;
}

TEST(listener_frames, only_a_dump_that_differs_in_its_first_256_bytes_is_new) {
  tlistener_plot plot;
  std::vector<uint8_t> a = dump_of(constant(1000));
  EXPECT_TRUE(plot.is_new_frame(a.data(), a.size()));
  EXPECT_FALSE(plot.is_new_frame(a.data(), a.size()));
  std::vector<uint8_t> b = a;
  b[300] ^= 1;  // beyond the compared bytes
  EXPECT_FALSE(plot.is_new_frame(b.data(), b.size()));
  b[255] ^= 1;
  EXPECT_TRUE(plot.is_new_frame(b.data(), b.size()));
  EXPECT_EQ(plot.new_frames(), 2);
  // A dump of zeros after the stored frame is new, once.
  std::vector<uint8_t> zeros(10, 0);
  EXPECT_TRUE(plot.is_new_frame(zeros.data(), zeros.size()));
  EXPECT_FALSE(plot.is_new_frame(zeros.data(), zeros.size()));
}

TEST(listener_signal, first_frame_places_the_distance_window_and_the_levels) {
  tlistener_plot plot;
  std::vector<uint16_t> w = constant(0x8000);
  w[0] = 0;
  w[1] = 0xFFFF;
  std::vector<uint8_t> d = dump_of(w);
  plot.draw_signal(d.data(), d.size(), kListenerNoOffset, kSpeed);
  ASSERT_EQ(plot.signal.size(), size_t(510));
  // The first x (4 us of travel, 1.4 mm) is within 4 cm of 0: the edge moves in by 2 cm.
  EXPECT_NEAR(plot.window.x_min, 0.02, 1e-6);
  const double last_x = 510 * 4e-6 * kSpeed;
  EXPECT_NEAR(plot.window.x_max, std::round(last_x * 100) / 100, 1e-6);
  EXPECT_NEAR(plot.signal[0].x, 0.02, 1e-6);  // drawn at the left edge
  EXPECT_DOUBLE_EQ(plot.signal[0].y, -48);   // word / 16 - 48
  EXPECT_NEAR(plot.signal[1].y, 65535.0 / 16 - 48, 1e-9);
  EXPECT_EQ(plot.signal_axis_decimals, 3);
  // The first frame had no right edge: its points are not held back by one.
  EXPECT_NEAR(plot.signal.back().x, last_x, 1e-9);
}

TEST(listener_signal, start_offset_places_the_left_edge) {
  struct row {
    int32_t offset_cm;
    double x_min;  // after the first frame
  };
  // Within 4 cm of the edge the edge is pulled in by 2 cm; farther it jumps to the frame.
  for (const row& r : {row{kListenerNoOffset, 0.02}, row{250, 2.50}, row{-100, -1.00}, row{3, 0.05}}) {
    tlistener_plot plot;
    std::vector<uint8_t> d = dump_of(constant(0x8000));
    plot.draw_signal(d.data(), d.size(), r.offset_cm, kSpeed);
    ASSERT_EQ(plot.signal.size(), size_t(510)) << r.offset_cm;
    EXPECT_NEAR(plot.window.x_min, r.x_min, 1e-6) << r.offset_cm;
    EXPECT_EQ(plot.signal_axis_decimals, 3) << r.offset_cm;
  }
  tlistener_plot few;
  std::vector<uint8_t> two(4, 0);
  few.draw_signal(two.data(), two.size(), kListenerNoOffset, kSpeed);
  EXPECT_TRUE(few.signal.empty());
}

TEST(listener_signal, small_moves_keep_the_edges_and_clamp_the_points) {
  tlistener_plot plot;
  std::vector<uint8_t> d = dump_of(constant(0x8000));
  plot.draw_signal(d.data(), d.size(), kListenerNoOffset, kSpeed);
  const double right = plot.window.x_max;
  EXPECT_NEAR(right, 0.70, 1e-6);
  // One centimetre further: both ends moved by less than 4 cm, the edges stay and the
  // points beyond them are drawn at the edges.
  plot.draw_signal(d.data(), d.size(), 1, kSpeed);
  EXPECT_NEAR(plot.window.x_min, 0.02, 1e-6);
  EXPECT_NEAR(plot.window.x_max, right, 1e-6);
  EXPECT_NEAR(plot.signal.front().x, 0.02, 1e-6);
  EXPECT_NEAR(plot.signal.back().x, right, 1e-6);
  // Ten centimetres further the edges follow the frame.
  plot.draw_signal(d.data(), d.size(), 10, kSpeed);
  EXPECT_NEAR(plot.window.x_min, 0.10, 1e-6);
  EXPECT_NEAR(plot.window.x_max, 0.80, 1e-6);
}

TEST(listener_spectrum, a_tone_peaks_at_its_bin_and_nothing_lies_above_100_khz) {
  tlistener_plot plot;
  // 40 kHz sits on bin 40000 / 488.28 ≈ 81.9.
  std::vector<uint8_t> d = dump_of(tone(40000, 8000));
  plot.draw_spectrum(d.data(), d.size(), false);
  ASSERT_EQ(plot.spectrum.size(), size_t(205));  // bins 0 … 204
  EXPECT_NEAR(plot.spectrum.back().x, 204 * 488.28125, 1e-6);
  size_t peak = 0;
  for (size_t k = 0; k < plot.spectrum.size(); ++k)
    if (plot.spectrum[k].y > plot.spectrum[peak].y) peak = k;
  EXPECT_NEAR(plot.spectrum[peak].x, 40000, 500);
  for (const listener_point& p : plot.spectrum) EXPECT_LE(p.y, kListenerSpectrumCap);
}

TEST(listener_spectrum, flat_dumps_draw_nothing_and_log_mode_keeps_finite_capped_values) {
  tlistener_plot plot;
  std::vector<uint8_t> flat = dump_of(constant(0x1234));
  plot.draw_spectrum(flat.data(), flat.size(), false);
  EXPECT_TRUE(plot.spectrum.empty());
  plot.draw_spectrum(flat.data(), flat.size(), true);
  EXPECT_TRUE(plot.spectrum.empty());

  // A loud tone: linear values beyond the cap are drawn at the cap; in log mode every
  // value is a number (silent bins sit at the log chart's floor).
  std::vector<uint8_t> loud = dump_of(tone(40000, 30000));
  plot.draw_spectrum(loud.data(), loud.size(), false);
  bool capped = false;
  for (const listener_point& p : plot.spectrum) capped |= p.y == kListenerSpectrumCap;
  EXPECT_TRUE(capped);
  plot.draw_spectrum(loud.data(), loud.size(), true);
  ASSERT_FALSE(plot.spectrum.empty());
  for (const listener_point& p : plot.spectrum) {
    EXPECT_TRUE(std::isfinite(p.y));
    EXPECT_GE(p.y, kListenerLogFloor);
  }
  // Fewer than 512 samples: no spectrum.
  std::vector<uint8_t> short_dump(1000, 7);
  plot.draw_spectrum(short_dump.data(), short_dump.size(), false);
  EXPECT_TRUE(plot.spectrum.empty());
}

TEST(listener_names, caption_and_picture_names) {
  EXPECT_EQ(listener_caption(""), "Ultrasound listener oscilloscope");
  EXPECT_EQ(listener_caption("modem can not be used"), "Ultrasound listener oscilloscope: modem can not be used");
  EXPECT_EQ(listener_picture_name("A1B2C3", "2026_12_15", false, 5, 0), "us_listener_A1B2C3_2026_12_15_s_n05_n05_000.png");
  EXPECT_EQ(listener_picture_name("A1B2C3", "2026_12_15", true, 123, 1001),
            "us_listener_A1B2C3_2026_12_15_sp_n123_n123_1001.png");
}

}  // namespace
}  // namespace vz
