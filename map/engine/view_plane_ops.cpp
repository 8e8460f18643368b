/*
 * Lets map items work in the active view plane without knowing which one it is. World points are
 * split into in-plane components u and v and a depth, and plane coordinates are turned back into
 * world points. In the axis-aligned planes this only picks components; in the submap plane it goes
 * through the transform's direction rotation. The grid step and the world proximity test depend on
 * the view's scale instead.
 */
#include "map/engine/view_plane_ops.h"

#include <cmath>

namespace vz {

namespace {

// Grid steps change at these scales; the step is 62.5 divided by the first one that is not
// below the scale.
constexpr float kGridThresholds[] = {2.5f, 12.5f, 62.5f, 250.0f, 1250.0f, 6250.0f};
constexpr double kSnapNudge = 0.00001;
constexpr double kNearOnScreenPixels = 9;

// nearbyint alone takes ties to even, so 2.5 steps would give 2; the nudge makes it 3. For
// negative values up means towards zero: -2.5 steps become -2. The step must not be 0.
double snap(double v, double step) { return std::nearbyint(v / step + kSnapNudge) * step; }

}  // namespace

// A scale of 10 stops at the threshold 12.5 and gives 62.5 / 12.5 = 5 m. A scale above the last
// threshold keeps the finest step, 0.01 m.
double grid_step(double scale) {
  const float s = float(scale);
  for (float threshold : kGridThresholds)
    if (s <= threshold) return 25 * 2.5 / threshold;
  return 25 * 2.5 / kGridThresholds[std::size(kGridThresholds) - 1];
}

void snap_pair_to_grid(double& a, double& b, double step) {
  a = snap(a, step);
  b = snap(b, step);
}

void snap_to_grid(const taffine_transform_map_view& t, tvector_3d& p) {
  const double step = grid_step(t.scale());
  switch (t.view_plane()) {
    case kViewPlaneXY: snap_pair_to_grid(p.x, p.y, step); break;
    case kViewPlaneYZ: snap_pair_to_grid(p.y, p.z, step); break;
    case kViewPlaneXZ: snap_pair_to_grid(p.x, p.z, step); break;
    case kViewPlaneSubmap: {
      tvector_3d s = t.forward_point(p);
      snap_pair_to_grid(s.x, s.y, step);
      p = t.back_point(s);
      break;
    }
    default: break;
  }
}

// The limit itself is outside: points exactly 9 pixels apart are not near.
bool near_on_screen(double x1, double y1, double x2, double y2) {
  return std::hypot(x2 - x1, y2 - y1) < kNearOnScreenPixels;
}

bool near_in_world(const taffine_transform_map_view& t, double x1, double y1, double x2, double y2) {
  // The pixel limit is turned into metres, as the points are in world units: at scale 2 it is 64 ×
  // 0.09 = 5.76 m.
  return 128 / float(t.scale()) * 0.09 > std::hypot(x2 - x1, y2 - y1);
}

// The turn of an axis-aligned view is not applied: in the top view u is world x even when the map
// is rotated. In the submap plane the point is rotated as a direction, so neither the view offset
// nor the scale enters.
double plane_u(const taffine_transform_map_view& t, const tvector_3d& p) {
  switch (t.view_plane()) {
    case kViewPlaneYZ: return p.y;
    case kViewPlaneSubmap: return t.forward_direction(p).x;
    default: return p.x;
  }
}

double plane_v(const taffine_transform_map_view& t, const tvector_3d& p) {
  switch (t.view_plane()) {
    case kViewPlaneYZ:
    case kViewPlaneXZ: return p.z;
    case kViewPlaneSubmap: return t.forward_direction(p).y;
    default: return p.y;
  }
}

double plane_depth(const taffine_transform_map_view& t, const tvector_3d& p) {
  switch (t.view_plane()) {
    case kViewPlaneYZ: return p.x;
    case kViewPlaneXZ: return p.y;
    case kViewPlaneSubmap: return t.forward_direction(p).z;
    default: return p.z;
  }
}

const char* plane_u_name(const taffine_transform_map_view& t) {
  switch (t.view_plane()) {
    case kViewPlaneXY:
    case kViewPlaneXZ:
    case kViewPlaneSubmap: return "X";
    case kViewPlaneYZ: return "Y";
    default: return "?";
  }
}

const char* plane_v_name(const taffine_transform_map_view& t) {
  switch (t.view_plane()) {
    case kViewPlaneXY:
    case kViewPlaneSubmap: return "Y";
    case kViewPlaneYZ:
    case kViewPlaneXZ: return "Z";
    default: return "?";
  }
}

tvector_3d plane_u_axis(const taffine_transform_map_view& t, double l) {
  switch (t.view_plane()) {
    case kViewPlaneXY:
    case kViewPlaneXZ: return {l, 0, 0};
    case kViewPlaneYZ: return {0, l, 0};
    case kViewPlaneSubmap: return t.back_direction({l, 0, 0});
    default: return {0, 0, l};
  }
}

tvector_3d plane_v_axis(const taffine_transform_map_view& t, double l) {
  switch (t.view_plane()) {
    case kViewPlaneXY: return {0, l, 0};
    case kViewPlaneYZ:
    case kViewPlaneXZ: return {0, 0, l};
    case kViewPlaneSubmap: return t.back_direction({0, l, 0});
    default: return {0, 0, l};
  }
}

// Reverses plane_u, plane_v and plane_depth, so its cases must stay matched with theirs. In the YZ
// plane (u, v, d) = (1, 2, 3) gives the world point (3, 1, 2), whose y, z and x are again 1, 2 and
// 3.
tvector_3d plane_point(const taffine_transform_map_view& t, double u, double v, double d) {
  switch (t.view_plane()) {
    case kViewPlaneYZ: return {d, u, v};
    case kViewPlaneXZ: return {u, d, v};
    case kViewPlaneSubmap: return t.back_direction({u, v, d});
    default: return {u, v, d};
  }
}

bool view_plane_is_xy(const taffine_transform_map_view& t) { return t.view_plane() == kViewPlaneXY; }

void copy_plane_components(const tvector_3d& source, tvector_3d& target, int32_t plane) {
  switch (plane) {
    case kViewPlaneXY:
      target.x = source.x;
      target.y = source.y;
      break;
    case kViewPlaneYZ:
      target.y = source.y;
      target.z = source.z;
      break;
    case kViewPlaneXZ:
      target.x = source.x;
      target.z = source.z;
      break;
    // In a tilted plane a move along u or v can change all three world components, so the whole
    // point is copied.
    case kViewPlaneSubmap: target = source; break;
    default: break;
  }
}

}  // namespace vz
