// The rules that turn a received frame into a curve, each apart so that the display and
// its tests use the same one: how a display mode decodes the sample bytes, the vertical
// offsets of the zero styles, the receive distance, the sample period, the averaged
// curve, the axis marks and the automatic amplifier's step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/frames/frames_links.h"

namespace vz {

// Display modes, as the oscilloscope's mode box lists them.
enum class display_mode : int32_t {
  regular = 0,             // "Regular mode": 256 one-byte samples
  colored = 1,             // "Colored frequencies": frequency code byte, then the sample byte
  high_vertical = 2,       // "High resolution vertical": 128 samples of 16 bits
  high_negative = 3,       // "High resolution -255..0"
  high_negative_short = 4  // "High resolution -30..0"
};
constexpr int32_t kDisplayModes = 5;

struct mode_decoding {
  int32_t samples = 256;      // n
  int32_t sample_bytes = 1;
  int32_t factor = 16;        // k
};
// Modes outside 0 … 4 decode as the regular mode.
mode_decoding decoding_of(int32_t mode);

// The raw value of sample j in a mode; bytes past the buffer read as 0.
int32_t raw_sample(const std::vector<uint8_t>& bytes, int32_t mode, int32_t j);

// Zero styles: 0 "Relative zero (2048)", 1 "Absolute zero".
struct vertical_offsets {
  int32_t o1 = 0;  // a sample is drawn at k·raw − o1
  int32_t o2 = 0;  // a header level is drawn at level − o1 − o2
  int32_t axis_y = 0;  // the x-axis line
};
// The second set (channel 2 of a two-channel frame) sits 2048 lower.
constexpr int32_t kSecondSetOffset = 2048;
vertical_offsets offsets_of(int32_t zero_style, int32_t mode, bool second_set);

// A receive distance in metres from the submaps that hold a unit: 1 when none does, 60
// when one of them has no limit, else the largest limit + 2.
float submap_receive_distance(const std::vector<submap_range>& submaps);
// The receive distance of a frame: the header's when it has one, else the receiving
// unit's from the submaps, else the transmitting unit's.
float receive_distance_of(uint8_t header_m, frames_submaps& submaps, unit_pair units);

// The sample period in whole microseconds: the time sound takes over the receive
// distance h split into n samples, divided by the window scale, at least 2.
int32_t sample_period_us(int32_t n, float speed_of_sound, float h, int32_t scale);

// The averaging window in samples: average_m of travel at the sample period, 1 … n.
int32_t average_window(double average_m, float speed_of_sound, int32_t period_us, int32_t n);
// The moving mean over the last w decoded samples of the mode (in the two-byte modes the
// mean of the samples as they are drawn, not of their bytes apart); before the window is
// full the sample that byte 1 belongs to fills the rest of it.
std::vector<double> averaged_samples(const std::vector<uint8_t>& bytes, int32_t mode, int32_t n, int32_t w);

// Whether sample i (from 1) of a frame lies in an invalid block.
bool in_invalid_block(uint8_t invalid_blocks, int32_t mode, int32_t i);

// The bottom axis: its number format by span and its marks.
struct axis_marks {
  const char* format = "%.3f";  // printf format of a mark
  const char* sample_text = "50.000";
  double step = 0;
  std::vector<double> marks;
};
// chart_width and text_width in pixels (text_width of sample_text).
axis_marks marks_of(double x_first, double x_last, double axis_min, double axis_max, double chart_width,
                    double text_width);
// The format and sample text alone (the window measures the text before the marks).
axis_marks mark_format_of(double span);

// The automatic amplifier's step on a frame minimum m at amplifier a: the next value, or
// nothing when it stops (the signal fits, or the amplifier is at its end).
constexpr int32_t kAmplifierMax = 4000;
std::optional<int32_t> amplifier_step(int32_t a, int32_t m);

// The colours of the frequency bars: entries by lower frequency bound, a colour box or
// none. A frequency below the first bound, or in an entry without a box, gets no bar.
class tfreq_colors {
 public:
  struct entry {
    int32_t bound_hz = 0;
    std::optional<uint32_t> colour;  // 0xRRGGBB
  };
  tfreq_colors();  // the seven entries the window starts with
  const std::vector<entry>& entries() const { return entries_; }
  std::optional<uint32_t> colour_of(int32_t frequency_hz) const;
  // A typed bound; false (nothing changes) when the text is no integer.
  bool set_bound(size_t index, const std::string& text);

 private:
  std::vector<entry> entries_;
};
// The frequency of a bar's code byte, 0 for code 0 (no bar).
int32_t frequency_of_code(uint8_t code);

}  // namespace vz
