/*
 * Turns the raw samples of one self-receive dump into the points of two charts and a dominant
 * frequency. Both drawing paths cut the caller's sample count to what the dump holds and read the
 * values through sample(), which brings 8-bit and 16-bit dumps onto one scale centred on 128. The
 * caller fills settings before each answer, since they pick the series, the sample width, the gain
 * and the spectrum scale. The distance window and the code scores carry over from one answer to
 * the next.
 */
#include "diagnostics/selftest/selftest_signal.h"

#include <algorithm>
#include <cmath>

#include "devices/records/acoustics.h"

namespace vz {

namespace {

constexpr double kNominalSpeedOfSound = 343;
constexpr double kSkippedTravel = 0.1;        // m: the transmitter's own ring-down
constexpr double kTraceTopFrequency = 50000;  // Hz
constexpr int32_t kSpectrumBins = kSelftestSpectrumLength / 2;
constexpr double kWindowStep = 0.04;  // m: smaller moves of the first or last distance keep the window
constexpr double kWindowMargin = 0.02;

// The empty prefixes of codes 0 and 6 keep plot_spectrum from making a label for them.
const char* const kScorePrefix[10] = {"", "19:", "25:", "31:", "37:", "45:", "", "22:", "28:", "34:"};

// Rounded to 0.01, the division in single precision.
double to_centimetres(double x) { return double(float(std::lround(x * 100)) / 100.0f); }

double base_line(int32_t channel) { return double((4 - channel) * 4000); }

// The samples the dump holds for a count the caller gives.
int32_t held_samples(std::span<const uint8_t> dump, int32_t n, bool sixteen_bit) {
  // Two bytes make one 16-bit sample, so 700 bytes asked for 512 samples give 350; a negative
  // count becomes 0.
  const int64_t held = sixteen_bit ? int64_t(dump.size() / 2) : int64_t(dump.size());
  return int32_t(std::clamp<int64_t>(n, 0, held));
}

double spectrum_scale(const selftest_plot_settings& s) {
  if (!s.single_round) return 500;
  switch (s.frequency_code) {
    case 1:
    case 2:
    case 4:
    case 7:
    case 8:
    case 9: return 500 * 0.3;
    case 3: return 500 * 0.5;
    default: return 500;
  }
}

}  // namespace

// From an edge of 0.50, a first distance of 0.52 is within the step, so the edge goes to 0.54; a
// second 0.52 lies below it and changes nothing.
void distance_window::take_first(double x) {
  if (std::abs(x - x_min) >= kWindowStep)
    x_min = x;
  else if (x > x_min)
    x_min = x + kWindowMargin;
  x_min = to_centimetres(x_min);
}

// Mirrors take_first: from an edge of 2.00, a last distance of 1.99 pulls it in to 1.97, and a
// second 1.99 leaves it there.
void distance_window::take_last(double x) {
  if (std::abs(x - x_max) >= kWindowStep)
    x_max = x;
  else if (x < x_max)
    x_max = x - kWindowMargin;
  x_max = to_centimetres(x_max);
}

int32_t distance_axis_decimals(double span) { return span < 1.0 ? 3 : span < 10.0 ? 2 : 1; }

bool tselftest_plot::near_45khz(double frequency) { return std::abs(frequency - 45000) < 1000; }

// With the gain, 138 becomes 168, while 60 would give -144 and is held at 0.
float tselftest_plot::apply_gain(float value, bool gain) const {
  if (settings.measure_mode != kMeasureSinglePulse || !gain) return value;
  return std::clamp((value - 128.0f) * 4.0f + 128.0f, 0.0f, 256.0f);
}

// Does no bounds check, so i must be below the count held_samples gave. The bytes 0x80, 0x81 form
// 0x8180, which is 129.5 on the 8-bit scale.
float tselftest_plot::sample(std::span<const uint8_t> dump, int32_t i, bool gain) const {
  if (!settings.sixteen_bit_samples) return float(dump[size_t(i)]);
  const uint32_t word = uint32_t(dump[size_t(2 * i)]) | uint32_t(dump[size_t(2 * i + 1)]) << 8;
  return apply_gain(float(word) / 256.0f, gain);
}

// The reference holds until a later call enlarges the vector, which may move the series.
selftest_series& tselftest_plot::signal_series(int32_t channel, int32_t round) {
  const size_t index = size_t(std::max(0, channel + kSelftestChannels * round));
  if (chart_rx5.size() <= index) chart_rx5.resize(index + 1);
  return chart_rx5[index];
}

selftest_series& tselftest_plot::spectrum_series(int32_t channel, int32_t round) {
  const size_t index = size_t(std::max(0, channel + kSelftestChannels * round));
  if (chart_sp5.size() <= index) chart_sp5.resize(index + 1);
  return chart_sp5[index];
}

void tselftest_plot::plot_signal(std::span<const uint8_t> dump, const ultrasound_rcv_data& header, int32_t n,
                                 int32_t period_us, int32_t channel) {
  if (channel < 0 || channel >= kSelftestChannels) return;
  selftest_series& series = signal_series(channel, settings.round_index);
  series.clear();
  n = held_samples(dump, n, settings.sixteen_bit_samples);
  if (n < 3) return;  // no first and last distance to place the window by
  const bool gain = near_45khz(settings.device_frequency_hz);
  const float offset = header.info18 == kSelftestNoOffset ? 0.0f : float(header.info18) / 100.0f;
  const double speed = speed_of_sound();
  double first_x = 0, last_x = 0;
  series.reserve(size_t(n - 2));
  for (int32_t i = 1; i <= n - 2; ++i) {
    const float s = sample(dump, i - 1, gain);
    double y = double(s) * 16 - 2048;
    const double x = offset + (double(i) * period_us / 1e6) * speed;
    if (i == 1) {
      first_x = last_x = x;
      // The left edge moves before the first point is clamped to it.
      window.take_first(x);
    } else {
      last_x = x;
    }
    y += base_line(channel);
    series.push_back({window.clamp(x), y});
  }
  window.take_last(last_x);
  const double span = last_x - first_x;
  signal_axis_decimals = distance_axis_decimals(span);
}

int32_t tselftest_plot::plot_spectrum(std::span<const uint8_t> dump, const ultrasound_rcv_data& header, int32_t n,
                                     int32_t period_us, int32_t channel) {
  (void)header;  // the spectrum needs no distance
  const int32_t needed = settings.sixteen_bit_samples ? 512 : 1024;
  if (n < needed || period_us <= 0 || channel < 0 || channel >= kSelftestChannels) return 0;
  n = held_samples(dump, n, settings.sixteen_bit_samples);
  // At 8 us a sample covers 2.744 mm, so 36 samples are skipped; at 6 us it is 49.
  const int32_t skip = int32_t(std::lround(kSkippedTravel / (kNominalSpeedOfSound * period_us / 1e6)));
  // Leaving here keeps the series as it was drawn before.
  if (n < needed || skip + kSelftestSpectrumLength > n) return 0;

  selftest_series& series = spectrum_series(channel, settings.round_index);
  series.clear();
  const bool gain = near_45khz(settings.device_frequency_hz);
  TFFTVector v(kSelftestSpectrumLength);
  float sum = 0;
  for (int32_t i = 0; i < kSelftestSpectrumLength; ++i) {
    v[size_t(i)] = sample(dump, i + skip, gain) - 128.0f;
    sum += float(v[size_t(i)]);
  }
  const float mean = sum / float(kSelftestSpectrumLength);
  // Without this a constant offset of the samples would show up as a peak in bin 0.
  for (double& x : v) x = double(float(x) - mean);
  TFFTVector magnitude(kSelftestSpectrumLength);
  fft_.magnitude_spectrum(v, magnitude);
  const double fs = 1e6 / period_us;
  // At 8 us the sampling rate is 125 kHz and a bin is about 488.3 Hz wide.
  auto bin_frequency = [&](int32_t m) { return double(m) / kSpectrumBins * fs / 2; };

  const double scale = spectrum_scale(settings);
  double max = 0;
  for (int32_t m = 0; m < kSpectrumBins; ++m) max = std::max(max, magnitude[size_t(m)]);
  int32_t dominant = 0;
  const uint8_t code = settings.frequency_code;
  if (max == 0) {
    std::fill(magnitude.begin(), magnitude.end(), 0.0);
  } else {
    const double threshold = scale * max * 0.8;
    double contributions = 0;
    for (int32_t m = 0; m < kSpectrumBins; ++m) {
      // The peak bin adds 4000 and the others their share of it, so a narrow spectrum sums to less
      // than a broad one, and the lower score is the better.
      contributions += 4000 / max * magnitude[size_t(m)];
      magnitude[size_t(m)] *= scale;
    }
    if (code < code_scores.size()) {
      if (!settings.single_round) code_scores[code] += contributions;
      code_scores[code] /= max;
      if (!settings.single_round && kScorePrefix[code][0] != '\0')
        score_labels[code] = kScorePrefix[code] + std::to_string(std::lround(code_scores[code]));
    }
    // At scale 500 the peak must reach 1.2 for a dominant frequency, at scale 150 it must reach 4.
    if (scale * max >= 600) {
      double total = 0, weighted = 0;
      for (int32_t m = 0; m < kSpectrumBins; ++m) {
        if (magnitude[size_t(m)] < threshold) continue;
        if (bin_frequency(m) > kTraceTopFrequency) break;
        total += magnitude[size_t(m)];
        weighted += m * magnitude[size_t(m)];
      }
      // The magnitude-weighted mean bin falls between bins: equal peaks in 82 and 83 at 8 us give
      // 82.5, or 40283 Hz.
      if (total != 0) dominant = int32_t(std::lround(weighted / total / kSpectrumBins * fs / 2));
    }
  }

  const double bottom = base_line(channel) - 2000;
  for (int32_t m = 0; m < kSpectrumBins; ++m) {
    const double f = bin_frequency(m);
    if (f > kTraceTopFrequency) break;
    // The cap of 3990 keeps a trace below the next channel's bottom line, 4000 higher.
    series.push_back({f, bottom + std::min(magnitude[size_t(m)], 3990.0)});
  }
  spectrum_axis_decimals = 0;
  return dominant;
}

}  // namespace vz
