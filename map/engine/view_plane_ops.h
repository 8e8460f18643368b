// The small view operations every map item uses: the grid step and snapping, proximity
// tests, and the axes of the active view plane. Plain C++ without Qt.
#pragma once

#include <cstdint>

#include "map/engine/map_view_transform.h"

namespace vz {

// Metres between grid lines at a scale (pixels per metre): 25 m up to 2.5, then 5, 1, 0.25,
// 0.05 and 0.01 m above 12.5, 62.5, 250 and 1250.
double grid_step(double scale);
// Each value to the nearest multiple of the step; a tie goes up (a 0.00001 nudge).
void snap_pair_to_grid(double& a, double& b, double step);
// The two in-plane components of the active view plane snapped to the view's grid step.
void snap_to_grid(const taffine_transform_map_view& t, tvector_3d& p);

// Closer than 9 pixels.
bool near_on_screen(double x1, double y1, double x2, double y2);
// Two map points closer than 11.52 pixels at the view's scale.
bool near_in_world(const taffine_transform_map_view& t, double x1, double y1, double x2, double y2);

// The active plane's horizontal (u) and vertical (v) components of a point and its depth,
// the axes' letters, the world vectors of length l along u and v, and the world point of
// plane coordinates (u, v, d).
double plane_u(const taffine_transform_map_view& t, const tvector_3d& p);
double plane_v(const taffine_transform_map_view& t, const tvector_3d& p);
double plane_depth(const taffine_transform_map_view& t, const tvector_3d& p);
const char* plane_u_name(const taffine_transform_map_view& t);
const char* plane_v_name(const taffine_transform_map_view& t);
tvector_3d plane_u_axis(const taffine_transform_map_view& t, double l);
tvector_3d plane_v_axis(const taffine_transform_map_view& t, double l);
tvector_3d plane_point(const taffine_transform_map_view& t, double u, double v, double d);
bool view_plane_is_xy(const taffine_transform_map_view& t);
// The components of a plane (x, y for XY; y, z for YZ; x, z for XZ; all for the submap
// plane) from source into target; the others of target stay.
void copy_plane_components(const tvector_3d& source, tvector_3d& target, int32_t plane);

}  // namespace vz
