// The map view set by a command: framed on the placed devices, on the service zone, or at a
// scale given by the script; and a device selected as a click on its button does.
#pragma once

#include <string>
#include <vector>

namespace vz {

struct map_point_2d {
  double x = 0, y = 0;
};

// What "fitmap" frames: the points that lie within 25 m of the medians, their box (each side
// at least 0.5 m) and the scale that fits the box into a W x H panel (1..400 px/m).
struct fit_frame {
  bool ok = false;
  std::string error;  // when not ok: the reason as the answer gives it
  int kept = 0;
  double span_x = 0, span_y = 0, cx = 0, cy = 0, scale = 0;
};
fit_frame fit_cluster(const std::vector<map_point_2d>& points, int panel_w, int panel_h);

}  // namespace vz
