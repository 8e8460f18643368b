// The view-plane selector in the bottom-left corner (the picture of the plane the map is
// looked at, turned by the view's rotation; a click goes XY -> YZ -> XZ -> XY, each plane
// keeping its own zoom, position and rotation), the view logo that draws nothing, and the
// scale cell (one grid step as a yellow bar with its length) in the bottom-right corner.
#pragma once

#include <QImage>

#include "map/view/drawitems_list.h"

namespace vz {

class tdrawitem_view3d_selector : public tdrawitem_screen_rel {
 public:
  explicit tdrawitem_view3d_selector(trobot_map_view* owner);

  // The current plane's picture, then render_selector and a repaint request.
  void refresh_selector_picture();
  // The plane's picture turned by the plane's angle, centred on the target.
  void render_selector();
  // Turns the view by 5 degrees against the sign of the delta; close to 0 snaps to 0.
  void rotate_view_plane(int delta);

  void click(bool& pressed, int x, int y) override;
  void hover(int x, int y, uint32_t shift_state, bool& handled) override;
  bool wheel(int) override { return false; }
  void draw(map_canvas& canvas, int draw_mode) override;

  static constexpr int kSize = 74;
  bool pressed_shown = false;
  QImage source;
  QImage target;
};

class tdrawitem_view_logo : public tdrawitem_screen_rel {
 public:
  explicit tdrawitem_view_logo(trobot_map_view* owner) : tdrawitem_screen_rel(owner) {
    set_anchor(kAnchorTopLeft, 10, 10);
  }
  void draw(map_canvas&, int) override {}
  void click(bool&, int, int) override {}
};

class tdrawitem_scale_cell : public tdrawitem {
 public:
  explicit tdrawitem_scale_cell(trobot_map_view* owner) : tdrawitem(owner) {}
  void draw(map_canvas& canvas, int draw_mode) override;
};

// The scale cell's text for a grid step in metres: centimetres below 1 m.
std::string scale_cell_label(float step);

}  // namespace vz
