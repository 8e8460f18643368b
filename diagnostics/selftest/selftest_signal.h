// The ultrasound self-test's view of one self-receive dump: the received signal against
// distance, its magnitude spectrum against frequency with the channel's dominant frequency,
// and, while the frequency codes are scanned, the spectral score of the code under test.
//
// The self-test lets a unit receive its own emission on one transmitter channel at a time
// and draws each answer into the series of its channel and round; earlier rounds stay
// drawn. Channel c is drawn around the base line (4 - c) * 4000 in the signal chart and
// 2000 lower in the spectrum chart, so the five channels stack in a fixed range of
// -2050 ... 18000. GUI thread only.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "diagnostics/fft/fft.h"
#include "tessaro.h"

namespace vz {

struct selftest_point {
  double x = 0;
  double y = 0;
};
using selftest_series = std::vector<selftest_point>;

// The distance span of a signal chart, kept from frame to frame: an edge follows the
// frame's first or last distance only when that moved by 4 cm or more, else it is pulled
// in by 2 cm, so small jitter does not make the axis twitch. Edges are in whole
// centimetres; points beyond them are drawn at the edge.
struct distance_window {
  double x_min = 0;
  double x_max = 100500.0;  // no frame yet
  void take_first(double x);
  void take_last(double x);
  double clamp(double x) const { return std::min(std::max(x, x_min), x_max); }
};
// Decimals of the distance axis labels for a frame spanning `span` metres.
int32_t distance_axis_decimals(double span);

constexpr int32_t kSelftestChannels = 5;
constexpr int32_t kSelftestSpectrumLength = 256;
// The dump's distance offset field when the unit gives no offset.
constexpr int32_t kSelftestNoOffset = 100500;

// Measure modes of the self-test.
enum : int32_t { kMeasureSinglePulse = 0, kMeasureSingleFrequency = 1, kMeasureAllFrequencies = 2 };

// What the self-test tells of the answer being drawn.
struct selftest_plot_settings {
  int32_t round_index = 0;
  uint8_t frequency_code = 0;  // 0 ... 9, sent with the request
  bool single_round = true;    // no scan: the code's score is not accumulated
  int32_t measure_mode = kMeasureSingleFrequency;
  int32_t device_frequency_hz = 0;   // the unit's ultrasound frequency setting
  bool sixteen_bit_samples = false;  // 512 little-endian words at 8 us, else 1024 bytes at 6 us
};

class tselftest_plot {
 public:
  // |frequency - 45000| < 1000: the 45 kHz units' weak self-receive is amplified.
  static bool near_45khz(double frequency);
  // The 45 kHz gain of a sample on the 8-bit scale: (v - 128) * 4 + 128 within 0 ... 256,
  // in the single-pulse mode only.
  float apply_gain(float value, bool gain) const;

  // Draws the signal of one answer into the series of (channel, round) and moves the
  // distance window x_min ... x_max. n is the sample count; samples the dump does not
  // hold are not read.
  void plot_signal(std::span<const uint8_t> dump, const ultrasound_rcv_data& header, int32_t n, int32_t period_us,
                   int32_t channel);
  // Draws the spectrum of the 256 samples after the first 10 cm of travel and returns the
  // dominant frequency in Hz (0: none, too weak, or too few samples to draw).
  int32_t plot_spectrum(std::span<const uint8_t> dump, const ultrasound_rcv_data& header, int32_t n,
                        int32_t period_us, int32_t channel);

  // The series of (channel, round): index channel + 5 * round, made on first use.
  selftest_series& signal_series(int32_t channel, int32_t round);
  selftest_series& spectrum_series(int32_t channel, int32_t round);

  selftest_plot_settings settings;
  std::vector<selftest_series> chart_rx5;  // signal against distance (m)
  std::vector<selftest_series> chart_sp5;  // spectrum against frequency (Hz)
  distance_window window;
  std::array<double, 10> code_scores{};
  // The score labels of the codes during a scan ("19:" ... "34:" and the rounded score);
  // codes 0 and 6 have none.
  std::array<std::string, 10> score_labels{};
  // Decimals of the bottom axis labels.
  int32_t signal_axis_decimals = 3;
  int32_t spectrum_axis_decimals = 0;

 private:
  float sample(std::span<const uint8_t> dump, int32_t i, bool gain) const;

  TFFT fft_{kSelftestSpectrumLength, false};
};

}  // namespace vz
