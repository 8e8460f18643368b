/*
 * Moves the view by changing its pixel offset through the transform's own setters, so a screen
 * transform also tells its listener. Centring is a shift, and a shift is a read, an add and a set.
 */
#include "map/engine/view_moves.h"

#include "map/engine/pixel_round.h"

namespace vz {

namespace {
// The point comes to rest this far above the panel's middle, clear of the bottom rows.
constexpr int32_t kCentreRaise = 50;
}

pixel_point view_offset_pixels(const taffine_transform_map_view& t) {
  return {round_pixel(t.offset().x), round_pixel(t.offset().y)};
}

void set_view_offset(taffine_transform_map_view& t, double x, double y) {
  t.set_offset_x(x);
  t.set_offset_y(y);
}

void shift_view_offset(taffine_transform_map_view& t, int32_t dx, int32_t dy) {
  // Starts from the rounded offset, so a fraction is dropped: 10.6 shifted by 5 becomes 16.
  const pixel_point o = view_offset_pixels(t);
  set_view_offset(t, double(o.x) + dx, double(o.y) + dy);
}

void centre_on_screen_point(taffine_transform_map_view& t, const map_panel& panel, int32_t x, int32_t y) {
  const panel_size size = map_image_size(panel);
  // In an 800 × 600 panel the target is (400, 275); the point (500, 400) shifts the offset by
  // (100, -125).
  shift_view_offset(t, x - size.width / 2, (size.height - kCentreRaise) / 2 - y);
}

tvector_2d pending_map_shift(const pending_shift& shift, const taffine_transform_map_view& t) {
  const float scale = float(t.scale());
  return {double(float(shift.pixels_x) / scale + shift.metres_x), double(float(shift.pixels_y) / scale + shift.metres_y)};
}

}  // namespace vz
