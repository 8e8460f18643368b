/*
 * Gives an item its place and heading on the map and turns drawing requests made relative to that
 * place into canvas calls. The relative forms take offsets in metres, turn them into world points
 * through one helper and leave projection and rounding to the canvas. Circles pick up the item's
 * outline choice on the way; the other shapes go to the canvas without it. A changed position asks
 * for a repaint, a changed heading does not.
 */
#include "map/engine/map_object.h"

#include <cmath>

#include "map/engine/repaint_request.h"
#include "map/engine/view_plane_ops.h"

namespace vz {

tdrawitem_map_object::tdrawitem_map_object(trobot_map_view* owner, const tvector_3d& position, double angle)
    : tdrawitem(owner) {
  // The qualified names make plain that this class's setters run here, whatever a subclass
  // overrides. An item built at the value position_ starts with asks for no repaint.
  tdrawitem_map_object::set_position(position);
  thin_outline = false;
  tdrawitem_map_object::set_angle(angle);
}

void tdrawitem_map_object::set_angle(double angle) { angle_ = angle; }

void tdrawitem_map_object::set_position(const tvector_3d& position) {
  // The comparison needs the old position, so it comes before the store.
  if (!vector_3d_equal(position, position_)) request_map_repaint();
  position_ = position;
}

tvector_3d tdrawitem_map_object::get_position() const { return position_; }

tvector_3d tdrawitem_map_object::offset_to_world(const taffine_transform_map_view& t, double dx, double dy) const {
  return vector_3d_add(position_, plane_point(t, dx, dy, 0));
}

double tdrawitem_map_object::pixel_distance_m(const taffine_transform_map_view& t, double x, double y) const {
  return point_pixel_distance_m(t, position_, x, y);
}

double tdrawitem_map_object::point_pixel_distance_m(const taffine_transform_map_view& t, const tvector_3d& p, double x,
                                                    double y) {
  // forward_point has already multiplied by the scale, so the differences are pixels and the
  // division brings them back to metres: 30 and 40 pixels apart at scale 20 give 50 / 20 = 2.5 m.
  // Depth is left out. While a selected submap plane is shown, this projection also replaces the
  // depth that back_point uses next.
  const tvector_3d s = t.forward_point(p);
  return std::hypot(x - s.x, y - s.y) / t.scale();
}

void tdrawitem_map_object::line_rel(map_canvas& c, double dx1, double dy1, double dx2, double dy2, color_t colour,
                                    int width) {
  c.line_at(offset_to_world(c.transform, dx1, dy1), offset_to_world(c.transform, dx2, dy2), colour, width);
}

void tdrawitem_map_object::circle_rel(map_canvas& c, double dx, double dy, double radius, color_t colour, bool filled) {
  // Goes through this class's circle_at so that thin_outline applies.
  circle_at(c, offset_to_world(c.transform, dx, dy), radius, colour, filled);
}

void tdrawitem_map_object::disc_outlined_rel(map_canvas& c, double dx, double dy, double radius, color_t colour,
                                             bool filled) {
  c.disc_outlined_at(offset_to_world(c.transform, dx, dy), radius, colour, filled);
}

void tdrawitem_map_object::half_disc_rel(map_canvas& c, double dx, double dy, double radius, color_t colour,
                                         bool filled) {
  c.half_disc_at(offset_to_world(c.transform, dx, dy), radius, colour, filled);
}

void tdrawitem_map_object::ring_disc_rel(map_canvas& c, double dx, double dy, double radius, color_t ring,
                                         color_t inner) {
  c.ring_disc_at(offset_to_world(c.transform, dx, dy), radius, ring, inner);
}

void tdrawitem_map_object::arc_label_rel(map_canvas& c, double dx, double dy, double radius, color_t colour,
                                         const tvector_3d& target, int max_length, int half_size,
                                         std::string_view text) {
  // The target is a world point and is passed on as it is; only the arc's centre is an offset from
  // the item.
  c.arc_label_at(offset_to_world(c.transform, dx, dy), radius, colour, target, max_length, half_size, text);
}

void tdrawitem_map_object::filled_rect_rel(map_canvas& c, double dx1, double dy1, double dx2, double dy2,
                                           color_t colour) {
  c.filled_rect_at(offset_to_world(c.transform, dx1, dy1), offset_to_world(c.transform, dx2, dy2), colour);
}

void tdrawitem_map_object::circle_at(map_canvas& c, const tvector_3d& p, double radius, color_t colour, bool filled) {
  c.circle_at(p, radius, colour, filled, thin_outline);
}

void tdrawitem_map_object::circle_px(map_canvas& c, int x, int y, double radius, color_t colour, bool filled) {
  c.circle_px(x, y, radius, colour, filled, thin_outline);
}

void tdrawitem_map_object::clipped_circle_px(map_canvas& c, int x, int y, double radius, color_t colour,
                                             std::span<const tvector_2d> centres, int own_index,
                                             const tvector_2d& reference, tvector_3d& out) {
  c.clipped_circle_px(x, y, radius, colour, centres, own_index, reference, out, thin_outline);
}

}  // namespace vz
