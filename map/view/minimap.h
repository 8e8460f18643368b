// The minimap: a box in the top-right corner of the map panel with every device the map
// drew in this frame as a dot and the part of the device area the panel shows as a purple
// rectangle. A left click in it brings the clicked spot to the middle of the panel; the
// small green button in its corner collapses and expands it. Its frame follows the
// devices' box in panel pixels and keeps still against small movements.
#pragma once

#include "map/engine/map_object.h"

namespace vz {

class tdrawitem_minimap : public tdrawitem_map_object {
 public:
  explicit tdrawitem_minimap(trobot_map_view* owner);

  void draw(map_canvas& canvas, int draw_mode) override;
  void mouse_down(int x, int y, int button, bool& taken) override;

  // Panel pixels to minimap pixels and back.
  double minimap_x(double p) const { return box_scale * (p - box_min_x) + origin.x; }
  double minimap_y(double p) const { return box_scale * (p - box_min_y) + origin.y; }
  double panel_x(double m) const { return (m - origin.x) / box_scale + box_min_x; }
  double panel_y(double m) const { return (m - origin.y) / box_scale + box_min_y; }

  tvector_3d origin;
  float box_min_x = 0, box_max_x = 0, box_min_y = 0, box_max_y = 0;
  float box_scale = 1;
  double last_click_time = 0;
  bool map_area_valid = false, toggle_valid = false;
  int32_t map_area_left = 0, map_area_top = 0, map_area_right = 0, map_area_bottom = 0;
  int32_t toggle_left = 0, toggle_top = 0, toggle_right = 0, toggle_bottom = 0;
  bool show_mode = true;

  // The steadying state: the box and view scale of the last frame, and since when a
  // lasting move is held back.
  float previous_box[4] = {};
  float previous_view_scale = 0;
  double hold_since = 0;

 private:
  void draw_show_toggle(map_canvas& canvas, double x0, double y0);
  void steady_box(double now, float scale);
  void fit_box();
};

}  // namespace vz
