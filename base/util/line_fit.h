// A straight line through a series of points that ignores one stretch going its own way:
// the series is cut into eight equal stretches, and the stretch whose mean local slope lies
// farthest from the median stretch's is left out of the least-squares fit. The battery
// test's discharge curve uses it, where a load step would otherwise tilt the line.
#pragma once

#include <utility>
#include <vector>

namespace vz {

struct line_point {
  double x = 0, y = 0;
};

// Fewer than 64 points give intercept and slope 0. Two neighbours with the same x count as
// a flat local slope; when every fitted point has the same x, the slope is 0 and the
// intercept the mean of their y.
void robust_line_fit(const std::vector<line_point>& points, double& intercept, double& slope);

}  // namespace vz
