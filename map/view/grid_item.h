// The metric grid of the active view plane as small dots (green where they fall on the
// shown floor plan), the two axes with their letters, and one step of the view's automatic
// fit per frame: zooming in or out until the shown beacons and mobile beacons fill 63 to
// 70 % of the visible grid.
#pragma once

#include "map/engine/map_object.h"

namespace vz {

class tdrawitem_setka : public tdrawitem_map_object {
 public:
  explicit tdrawitem_setka(trobot_map_view* owner) : tdrawitem_map_object(owner, {0, 0, 0}, 0) {}
  void draw(map_canvas& canvas, int draw_mode) override;

  // The box of the visible grid dots of the last frame, widened by one step; empty when
  // its minimum lies above its maximum.
  double box_u_min = 0, box_u_max = 0, box_v_min = 0, box_v_max = 0;

 private:
  void draw_axes(map_canvas& canvas, double u0, double u1, double v0, double v1);
  void fit_step();
};

// Where an axis letter goes for a pixel at (x, y) of a panel of width × height.
void axis_label_place(int& x, int& y, int width, int height);

}  // namespace vz
