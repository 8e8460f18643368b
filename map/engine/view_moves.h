// Moving the map view: its offset in whole pixels, shifts and centring on a screen point, and
// the whole-map shift the submap list holds while it is not applied yet. Plain C++.
#pragma once

#include <cstdint>

#include "map/engine/map_panel.h"
#include "map/engine/map_view_transform.h"

namespace vz {

struct pixel_point {
  int32_t x = 0, y = 0;
};

// The view offset rounded to whole pixels.
pixel_point view_offset_pixels(const taffine_transform_map_view& t);
void set_view_offset(taffine_transform_map_view& t, double x, double y);
void shift_view_offset(taffine_transform_map_view& t, int32_t dx, int32_t dy);
// Brings the screen point to the horizontal middle of the panel, 25 pixels above its
// vertical middle.
void centre_on_screen_point(taffine_transform_map_view& t, const map_panel& panel, int32_t x, int32_t y);

// A shift of the whole map not applied yet, as whole pixels and as metres.
struct pending_shift {
  int32_t pixels_x = 0, pixels_y = 0;
  float metres_x = 0, metres_y = 0;
};
// The shift in metres at the view's scale (single precision).
tvector_2d pending_map_shift(const pending_shift& shift, const taffine_transform_map_view& t);

}  // namespace vz
