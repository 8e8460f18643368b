/*
 * Turns measured distances into step curves on a ring of points and decides which curves a chart
 * shows. tick() moves the shared ring position, rebuild_channels() ties devices to channels, and
 * pair_distance() fills a channel's points from its last write up to that position. Channels must
 * be built for the chosen device before its distances can be drawn. Empty points hold a
 * placeholder value, which the averaging for the relative curves leaves out.
 */
#include "diagnostics/distchart/distance_chart.h"

#include <cmath>

namespace vz {

namespace {
// Distances of the other modes are drawn this much shorter so that they sit apart from
// the ordinary ones on the absolute chart.
constexpr double kOtherModeOffset = 0.5;
// Values this close to the placeholder count as empty, about 0.0025 to 0.0045 m.
constexpr double kPlaceholderTolerance = 0.001;
}  // namespace

// The members start as zeros, and a zero is not an empty point: it differs from the placeholder by
// 0.0035, above the tolerance, and would pull the means down.
distance_chart::distance_chart() { clear(); }

void distance_chart::tick() {
  if (++ring_ >= kChartRing) ring_ = 0;
}

void distance_chart::rebuild_channels(const std::vector<chart_row>& rows) {
  // Unused channels fall back to address 0, which title() shows as empty. Only the assignment
  // changes here; curves and write positions stay with their channel number.
  channels_.fill({});
  size_t n = 0;
  for (const chart_row& r : rows) {
    if (n >= channels_.size()) break;
    if (r.address == chosen_) continue;
    channels_[n++] = r;
  }
}

std::string distance_chart::title(int n) const {
  const uint8_t a = channels_[size_t(n)].address;
  return a == 0 ? std::string() : std::to_string(a);
}

int distance_chart::pair_distance(const chart_pair& p) {
  // Written as !(metres > 0) so that NaN is dropped together with zero and negative values.
  if (!(p.metres > 0) || p.first != chosen_) return -1;
  int n = -1;
  for (int i = 0; i < kChartChannels; ++i)
    if (channels_[size_t(i)].address == p.second && channels_[size_t(i)].sub_key == p.second_sub) {
      n = i;
      break;
    }
  if (n < 0) return -1;
  const bool other = p.mode != 0;
  auto& curves = curves_[size_t(n)];
  chart_points& abs = curves[size_t(other ? chart_curve::absolute_other : chart_curve::absolute)];
  chart_points& rel = curves[size_t(other ? chart_curve::relative_other : chart_curve::relative)];
  int& last = last_[size_t(n)][other ? 1 : 0];
  // Several distances within one tick draw only the first. After the ring wraps, last is above
  // ring_, so that distance draws nothing and only moves the write position: from 1195 to 3, say,
  // after which the next one at 10 fills 3 to 10.
  if (last < ring_) {
    const double value = double(p.metres) - (other ? kOtherModeOffset : 0.0);
    // The point at last is overwritten too, so the new step begins where the old one ended.
    for (int j = last; j <= ring_; ++j) abs[size_t(j)] = value;
    // The mean covers all filled points of the absolute curve, including those just written, so
    // this loop must come after the fill. In mode 0, 5 m at points 0 to 2 and then 6 m at points 2
    // to 4 leave 5, 5, 6, 6, 6: the mean is 5.6 and the new relative points are 0.4. Earlier
    // relative points keep the mean of their own time.
    double sum = 0;
    int count = 0;
    for (int j = 0; j < kChartRing; ++j)
      if (std::fabs(abs[size_t(j)] - distance_placeholder) > kPlaceholderTolerance) {
        sum += abs[size_t(j)];
        ++count;
      }
    if (count > 0) {
      const double mean = sum / count;
      for (int j = last; j <= ring_; ++j) rel[size_t(j)] = double(p.metres) - mean;
    }
  }
  last = ring_;
  return n;
}

void distance_chart::clear() {
  for (auto& channel : curves_)
    for (chart_points& c : channel) c.fill(distance_placeholder);
}

bool curve_legend_shown(bool titled, chart_curve c, bool relative) {
  if (!titled || c == chart_curve::relative) return false;
  // With relative on, only relative_other has an entry; with it off, both absolute curves do.
  return c == chart_curve::relative_other ? relative : !relative;
}

bool curve_line_shown(bool titled, chart_curve c, bool relative, bool checked) {
  if (!titled) return false;
  const bool rel_kind = c == chart_curve::relative || c == chart_curve::relative_other;
  if (rel_kind != relative) return false;
  const bool mode0 = c == chart_curve::absolute || c == chart_curve::relative;
  // An unchecked box hides the channel's mode-0 line, while its line for the other modes stays.
  return !mode0 || checked;
}

// The default scale constants index these two tables: entry 3 is "10 m" here and "0.10 m" below,
// so inserting a row before it shifts the default.
const std::array<chart_scale, 8> kAbsoluteScales = {{{"1 m", 1},
                                                     {"2.5 m", 2.5},
                                                     {"5 m", 5},
                                                     {"10 m", 10},
                                                     {"25 m", 25},
                                                     {"50 m", 50},
                                                     {"100 m", 100},
                                                     {"150 m", 150}}};
const std::array<chart_scale, 9> kRelativeScales = {{{"0.01 m", 0.01},
                                                     {"0.025 m", 0.025},
                                                     {"0.05 m", 0.05},
                                                     {"0.10 m", 0.1},
                                                     {"0.25 m", 0.25},
                                                     {"0.50 m", 0.5},
                                                     {"1 m", 1},
                                                     {"2.5 m", 2.5},
                                                     {"5 m", 5}}};

vertical_range chart_vertical_range(bool relative, double scale) {
  // A scale of 0.1 gives -0.1 to 0.1 for relative curves, and 10 gives 0 to 10 for absolute ones.
  return relative ? vertical_range{-scale, scale} : vertical_range{0, scale};
}

const std::array<uint32_t, kChartChannels> kChannelColours = {0x000000, 0xFF0000, 0x008000, 0x0000FF,
                                                              0xFFFF00, 0x00FFFF, 0x00FF00, 0xA6CAF0};

}  // namespace vz
