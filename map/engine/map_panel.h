// The map window's panel as the map engine sees it: its client size and the part of it the
// map-build progress tree covers. The map window implements it; the engine asks it.
#pragma once

namespace vz {

class map_panel {
 public:
  virtual ~map_panel() = default;
  virtual int client_width() const = 0;
  virtual int client_height() const = 0;
  // The map-build progress tree at the panel's left, while it is shown.
  virtual bool progress_tree_visible() const = 0;
  virtual int progress_tree_left() const = 0;
  virtual int progress_tree_width() const = 0;
  // How much of the panel's width lies inside the window's client area (the window's right
  // edge minus the panel's left edge); a panel reaching beyond the window has less.
  virtual int width_inside_window() const { return client_width(); }
};

struct panel_size {
  int width = 0, height = 0;
};

// The panel's client width - 1 and height - 1: the last pixel column and row.
panel_size map_image_size(const map_panel& panel);

// The part of the panel the map may use: right of the progress tree while it is shown (but
// at least 100 pixels wide), else all of it.
struct draw_area {
  int width = 0, height = 0, left = 0, top = 0;
};
draw_area map_draw_area(const map_panel& panel);

}  // namespace vz
