// The distances one chosen device measures to up to eight others, kept like a sweeping
// recorder: a ring clock moves a write position over one minute of points (20 ms each), and
// every distance that arrives fills the points from where its curve stopped up to the ring
// position, so a curve steps and holds until the next distance. Each channel keeps four
// curves: absolute and relative, for ordinary distances (mode 0) and for any other mode.
// Plain C++, GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vz {

constexpr int kChartChannels = 8;
constexpr int kChartRing = 1200;        // ring positions 0 .. 1199
constexpr int kChartPoints = 1201;      // x = j / 20 s for j = 0 .. 1200
constexpr double kChartPointSeconds = 0.05;
// An empty point: far enough from any real distance to be told apart, close enough to 0
// to stay out of the way on the chart.
constexpr double distance_placeholder = 0.0034567;

enum class chart_curve : int { absolute = 0, relative = 1, absolute_other = 2, relative_other = 3 };
constexpr int kChartCurves = 4;

// A row of the distance table as the chart takes it.
struct chart_row {
  uint8_t address = 0;
  uint8_t sub_key = 0;
};

// One distance of a devices-coordinates pack: the first device measured the second.
struct chart_pair {
  uint8_t first = 0, first_sub = 0;
  bool first_mobile = false;
  uint8_t second = 0, second_sub = 0;
  bool second_mobile = false;
  float metres = 0;
  uint8_t mode = 0;
};

using chart_points = std::array<double, kChartPoints>;

class distance_chart {
 public:
  distance_chart();

  // The ring clock's beat: one position on, back to 0 after 1199.
  void tick();
  int ring_position() const { return ring_; }

  void set_chosen(uint8_t address) { chosen_ = address; }
  uint8_t chosen() const { return chosen_; }

  // Every row but the chosen device's fills the next channel, in table order; the rest
  // after eight are left out.
  void rebuild_channels(const std::vector<chart_row>& rows);
  const chart_row& channel(int n) const { return channels_[size_t(n)]; }
  // The channel's address in decimal; empty for a channel without a device.
  std::string title(int n) const;

  // Draws the distance into its channel's curves; answers the channel drawn into, -1 when
  // the distance was dropped (not above 0, another device's, no channel for the second).
  int pair_distance(const chart_pair& p);

  // Every point of every curve becomes empty; the ring and the write positions stay.
  void clear();

  const chart_points& curve(int n, chart_curve c) const { return curves_[size_t(n)][size_t(c)]; }
  int last_written(int n, bool other_mode) const { return last_[size_t(n)][other_mode ? 1 : 0]; }

 private:
  std::array<chart_row, kChartChannels> channels_{};
  std::array<std::array<chart_points, kChartCurves>, kChartChannels> curves_{};
  std::array<std::array<int, 2>, kChartChannels> last_{};
  int ring_ = 0;
  uint8_t chosen_ = 0;
};

// ---- What the window shows ----

// A curve's line is shown when its channel has a device and its kind matches the coupling;
// the mode-0 curves also follow the channel's check box, the other modes' do not.
bool curve_line_shown(bool titled, chart_curve c, bool relative, bool checked);
// Its legend entry: titled and the kind matches; the mode-0 relative curve has none.
bool curve_legend_shown(bool titled, chart_curve c, bool relative);

struct chart_scale {
  const char* caption;
  double metres;
};
extern const std::array<chart_scale, 8> kAbsoluteScales;  // default "10 m"
extern const std::array<chart_scale, 9> kRelativeScales;  // default "0.10 m"
constexpr int kDefaultAbsoluteScale = 3;
constexpr int kDefaultRelativeScale = 3;

struct vertical_range {
  double min = 0, max = 0;
};
// -s .. +s for relative values, 0 .. s for absolute ones.
vertical_range chart_vertical_range(bool relative, double scale);

// The channels' colours (0xRRGGBB): the default line colour, red, green, blue, yellow,
// aqua, lime, sky blue.
extern const std::array<uint32_t, kChartChannels> kChannelColours;

}  // namespace vz
