/*
 * Turns frame bytes and header values into plottable figures: samples, offsets, timing, a moving
 * average, axis marks, an amplifier step and bar colours. The offsets, the average and the
 * invalid-block test take sample width or sign from decoding_of, so they stay in agreement. The
 * receive distance feeds the sample period, which in turn feeds the averaging window. Only
 * tfreq_colors keeps state between calls.
 */
#include "diagnostics/frames/frame_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vz {

namespace {

uint8_t byte_at(const std::vector<uint8_t>& bytes, int64_t i) {
  return i >= 0 && size_t(i) < bytes.size() ? bytes[size_t(i)] : 0;
}

constexpr int32_t kNoLimitDistance = 60;
constexpr float kLimitMargin = 2;
constexpr int32_t kMinPeriodUs = 2;

}  // namespace

mode_decoding decoding_of(int32_t mode) {
  switch (display_mode(mode)) {
    case display_mode::colored: return {128, 2, 16};
    case display_mode::high_vertical: return {128, 2, 1};
    case display_mode::high_negative:
    case display_mode::high_negative_short: return {256, 1, -1};
    default: return {256, 1, 16};
  }
}

// The layouts must match sample_bytes in decoding_of. The 16-bit mode is low byte first: bytes
// 0x34, 0x12 read as 0x1234.
int32_t raw_sample(const std::vector<uint8_t>& bytes, int32_t mode, int32_t j) {
  switch (display_mode(mode)) {
    case display_mode::colored: return byte_at(bytes, 2 * int64_t(j) + 1);
    case display_mode::high_vertical: return byte_at(bytes, 2 * int64_t(j)) | byte_at(bytes, 2 * int64_t(j) + 1) << 8;
    default: return byte_at(bytes, j);
  }
}

// With style 0 in the regular mode, raw 128 is drawn at 16 · 128 − 2048 = 0, and in the second set
// at −2048.
vertical_offsets offsets_of(int32_t zero_style, int32_t mode, bool second_set) {
  const bool negative = decoding_of(mode).factor < 0;
  vertical_offsets o;
  if (zero_style == 0) {
    o.o1 = negative ? 0 : 2048;
    o.o2 = negative ? 2048 : 0;
  } else {
    o.o1 = negative ? -2048 : 0;
    o.o2 = negative ? 2048 : 0;
  }
  if (second_set) {
    o.o1 += kSecondSetOffset;
    o.axis_y = -kSecondSetOffset;
  }
  return o;
}

float submap_receive_distance(const std::vector<submap_range>& submaps) {
  float h = 1;
  for (const submap_range& s : submaps) {
    if (!s.limited) return kNoLimitDistance;
    h = std::max(h, s.limit_m + kLimitMargin);
  }
  return h;
}

float receive_distance_of(uint8_t header_m, frames_submaps& submaps, unit_pair units) {
  if (header_m) return header_m;
  // 1 stands for "no submap" here: a limited submap with a limit of 0 or more gives at least 2.
  const float h = submap_receive_distance(submaps.submaps_with(units.receiving));
  return h != 1 ? h : submap_receive_distance(submaps.submaps_with(units.transmitting));
}

int32_t sample_period_us(int32_t n, float speed_of_sound, float h, int32_t scale) {
  const int32_t l = std::clamp(scale, 1, 255);
  const float t = 1e6f / (float(n) * speed_of_sound) * h;
  // The cast needs a finite value within int32_t, hence the check and the clamp. With n = 256,
  // speed 340, h = 60 and scale 4, t is about 689.3, cut to 689 and then to 172.
  const int32_t whole = std::isfinite(t) ? int32_t(std::clamp(t, 0.0f, 2e9f)) : 0;
  return std::max(whole / l, kMinPeriodUs);
}

int32_t average_window(double average_m, float speed_of_sound, int32_t period_us, int32_t n) {
  // At speed 340 and 100 µs a sample spans 0.034 m, so 0.1 m rounds to 3 samples. A zero period
  // gives no finite result.
  const double w = std::round(average_m / (double(speed_of_sound) * period_us / 1e6));
  if (!std::isfinite(w)) return 1;
  return int32_t(std::clamp(w, 1.0, double(std::max(n, 1))));
}

std::vector<double> averaged_samples(const std::vector<uint8_t>& bytes, int32_t mode, int32_t n, int32_t w) {
  const mode_decoding dec = decoding_of(mode);
  w = std::clamp(w, 1, std::max(n, 1));
  // The ring starts full of the sample that byte 1 belongs to.
  std::vector<int32_t> ring(size_t(w), raw_sample(bytes, mode, 1 / dec.sample_bytes));
  int64_t sum = int64_t(ring[0]) * w;
  std::vector<double> avg(size_t(std::max(n, 0)));
  for (int32_t j = 0; j < n; ++j) {
    // Slot j % w holds the oldest value, so swapping it keeps sum equal to the ring's total.
    int32_t& slot = ring[size_t(j % w)];
    const int32_t v = raw_sample(bytes, mode, j);
    sum += v - slot;
    slot = v;
    avg[size_t(j)] = double(sum) / w;
  }
  return avg;
}

bool in_invalid_block(uint8_t invalid_blocks, int32_t mode, int32_t i) {
  if (invalid_blocks == 0) return false;
  // Each mask bit covers 32 bytes: in a two-byte mode i = 20 is byte 40, so bit 1 decides.
  const int32_t byte = decoding_of(mode).sample_bytes == 2 ? 2 * i : i;
  const int32_t block = byte >> 5;
  return block < 8 && (invalid_blocks >> block & 1);
}

axis_marks mark_format_of(double span) {
  axis_marks m;
  if (span < 1) {
    m.format = "%.3f", m.sample_text = "50.000";
  } else if (span < 10) {
    m.format = "%.2f", m.sample_text = "50.00";
  } else {
    m.format = "%.1f", m.sample_text = "50.0";
  }
  return m;
}

axis_marks marks_of(double x_first, double x_last, double axis_min, double axis_max, double chart_width,
                    double text_width) {
  axis_marks m = mark_format_of(x_last - x_first);
  static constexpr double kSteps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5};
  const double per_mark = text_width + 20;
  const double count = chart_width > 0 ? chart_width / per_mark : 0;
  // A chart 600 wide with text 40 wide has room for 10 marks; an axis span of 3 then asks for 0.3
  // and gets 0.5.
  double step = count > 0 ? (axis_max - axis_min) / count : 0;
  if (!std::isfinite(step) || step <= 0) return m;
  for (double s : kSteps)
    if (s >= step) {
      step = s;
      break;
    }
  m.step = step;
  // Spans far beyond the chart make no marks rather than millions of them.
  if ((axis_max - axis_min) / step > 1000) return m;
  // For a positive axis_min this can start left of the axis: 1.2 with step 0.5 starts at 1.0.
  const double first = std::trunc(axis_min / step) * step;
  for (int k = 0; first + k * step < axis_max; ++k) m.marks.push_back(first + k * step);
  return m;
}

std::optional<int32_t> amplifier_step(int32_t a, int32_t m) {
  constexpr int32_t kTooHigh = -1800, kFits = -1300;
  int32_t next;
  if (m < kTooHigh) {
    if (a == 0) return std::nullopt;
    next = a < 5 ? a - 1 : a / 2;
  } else if (m <= kFits) {
    return std::nullopt;
  } else {
    if (a >= kAmplifierMax) return std::nullopt;
    if (a == 0) {
      next = 1;
    } else {
      // Aims to bring m to −1300, then goes 70 % of the way: a = 100, m = −650 gives c = 200 and
      // next = 170. m = 0 cannot divide and counts as doubling.
      const double c = m == 0 ? 2.0 * a : std::round(double(-kFits) / double(-m) * a);
      next = int32_t(std::round(0.3 * a + 0.7 * c));
      // Rounding could return a itself and stall: a = 10, m = −1299 gives 10, raised to 11.
      if (next <= a) next = a + 1;
    }
  }
  return std::min(next, kAmplifierMax);
}

tfreq_colors::tfreq_colors()
    : entries_{{25000, 0x008000}, {29000, 0xFF0000},        {33000, 0xFF00FF}, {38000, 0xFF9428},
               {42000, 0x05C4D3}, {46000, 0x000000},        {50000, std::nullopt}} {}

std::optional<uint32_t> tfreq_colors::colour_of(int32_t frequency_hz) const {
  std::optional<uint32_t> found;
  // A later match overwrites an earlier one, so list order matters: 30000 Hz passes 25000 and
  // 29000 and takes 0xFF0000.
  for (const entry& e : entries_)
    if (e.bound_hz <= frequency_hz && e.colour) found = e.colour;
  return found;
}

bool tfreq_colors::set_bound(size_t index, const std::string& text) {
  if (index >= entries_.size()) return false;
  int32_t v = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, v);
  if (r.ec != std::errc() || r.ptr != end) return false;
  entries_[index].bound_hz = v;
  return true;
}

// Higher codes mean lower frequencies: code 1 gives 35476 Hz, code 255 gives 22695 Hz.
int32_t frequency_of_code(uint8_t code) { return code ? 16000000 / (code + 450) : 0; }

}  // namespace vz
