/*
 * Fits a line in two passes: the first rates eight bins by their mean local slope, the second sums
 * the points outside the odd bin in least_squares. Bins go by position in the vector, so the
 * points must come in series order.
 */
#include "base/util/line_fit.h"

#include <array>
#include <cmath>

namespace vz {

namespace {

constexpr size_t kBins = 8, kMinPoints = 64;

template <class Keep>
void least_squares(const std::vector<line_point>& points, Keep keep, double& intercept, double& slope) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    if (!keep(i)) continue;
    const line_point& p = points[i];
    n += 1, sx += p.x, sy += p.y, sxx += p.x * p.x, sxy += p.x * p.y;
  }
  intercept = slope = 0;
  if (n == 0) return;
  const double d = n * sxx - sx * sx;
  slope = d != 0 ? (n * sxy - sx * sy) / d : 0;
  intercept = (sy - slope * sx) / n;
}

}  // namespace

void robust_line_fit(const std::vector<line_point>& points, double& intercept, double& slope) {
  intercept = slope = 0;
  const size_t count = points.size();
  if (count < kMinPoints) return;
  // The remainder of the division belongs to no bin: with 100 points m is 12, and points 96 to 99
  // give i / m = 8, so they are always fitted.
  const size_t m = count / kBins;

  std::array<float, kBins> mean{};
  for (size_t k = 0; k < kBins; ++k) {
    float sum = 0;
    for (size_t i = k * m; i < k * m + m; ++i) {
      if (i == 0) continue;
      const double dx = points[i].x - points[i - 1].x;
      if (dx != 0) sum += float((points[i].y - points[i - 1].y) / dx);
    }
    mean[k] = sum / float(m);
  }

  // Smallest mean first; among equal means the later bin first. An insertion sort keeps
  // that order by itself and stays well defined should a mean be no number.
  std::array<size_t, kBins> order{};
  for (size_t j = 0; j < kBins; ++j) {
    const size_t bin = kBins - 1 - j;
    size_t at = j;
    while (at > 0 && mean[bin] < mean[order[at - 1]]) {
      order[at] = order[at - 1];
      --at;
    }
    order[at] = bin;
  }
  // The fifth smallest of eight, which is the upper of the two middle means.
  const float median = mean[order[4]];

  size_t outlier = kBins;
  float farthest = 0;
  for (size_t bin : order) {
    const float d = std::fabs(mean[bin] - median);
    if (d > farthest) farthest = d, outlier = bin;
  }

  // No bin lies off the median by more than 0, as on a perfectly even series, so all points count.
  if (outlier == kBins) {
    least_squares(points, [](size_t) { return true; }, intercept, slope);
  } else {
    least_squares(points, [&](size_t i) { return i / m != outlier; }, intercept, slope);
  }
}

}  // namespace vz
