// A draw item that stands at a place of the map: a position in metres and a heading. The
// grid, the device and robot items, tracks, editors, the axis set-up and the obstacles
// derive from it. Its *_rel drawing forms take offsets in metres in the view plane from the
// item's position; the rest of the primitives are the canvas's.
#pragma once

#include <span>
#include <string_view>

#include "base/util/vector_3d.h"
#include "map/engine/drawitem.h"
#include "map/engine/map_canvas.h"

namespace vz {

// A heading of this or more means none to the device painters.
constexpr double kNoHeading = 360;

class tdrawitem_map_object : public tdrawitem {
 public:
  // A subclass whose position or angle override must see the first values calls it again
  // from its own constructor: the base runs before the subclass exists.
  tdrawitem_map_object(trobot_map_view* owner, const tvector_3d& position, double angle);

  virtual void set_angle(double angle);
  // Requests a map repaint when the position changes (a NaN always counts as a change).
  virtual void set_position(const tvector_3d& position);
  virtual tvector_3d get_position() const;

  double angle() const { return angle_; }

  // The item's position plus (dx, dy) metres along the view plane's axes.
  tvector_3d offset_to_world(const taffine_transform_map_view& t, double dx, double dy) const;
  // Metres between a pixel and the item's (unrounded) projection.
  double pixel_distance_m(const taffine_transform_map_view& t, double x, double y) const;
  static double point_pixel_distance_m(const taffine_transform_map_view& t, const tvector_3d& p, double x, double y);

  void line_rel(map_canvas& c, double dx1, double dy1, double dx2, double dy2, color_t colour, int width);
  void circle_rel(map_canvas& c, double dx, double dy, double radius, color_t colour, bool filled);
  void disc_outlined_rel(map_canvas& c, double dx, double dy, double radius, color_t colour, bool filled);
  void half_disc_rel(map_canvas& c, double dx, double dy, double radius, color_t colour, bool filled);
  void ring_disc_rel(map_canvas& c, double dx, double dy, double radius, color_t ring, color_t inner);
  void arc_label_rel(map_canvas& c, double dx, double dy, double radius, color_t colour, const tvector_3d& target,
                     int max_length, int half_size, std::string_view text);
  void filled_rect_rel(map_canvas& c, double dx1, double dy1, double dx2, double dy2, color_t colour);

  // The canvas's circles with this item's outline choice.
  void circle_at(map_canvas& c, const tvector_3d& p, double radius, color_t colour, bool filled);
  void circle_px(map_canvas& c, int x, int y, double radius, color_t colour, bool filled);
  void clipped_circle_px(map_canvas& c, int x, int y, double radius, color_t colour,
                         std::span<const tvector_2d> centres, int own_index, const tvector_2d& reference,
                         tvector_3d& out);

  // Unfilled circles get one ring instead of two.
  bool thin_outline = false;

 protected:
  double angle_ = 0;
  tvector_3d position_;
};

}  // namespace vz
