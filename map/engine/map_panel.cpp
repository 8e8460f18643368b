/*
 * Measures the area the map can draw on, leaving out the strip the progress tree takes on the
 * left.
 */
#include "map/engine/map_panel.h"

#include <algorithm>

namespace vz {

namespace {
constexpr int kMinDrawWidth = 100;
}

panel_size map_image_size(const map_panel& panel) { return {panel.client_width() - 1, panel.client_height() - 1}; }

draw_area map_draw_area(const map_panel& panel) {
  const panel_size size = map_image_size(panel);
  draw_area a{size.width, size.height, 0, 0};
  if (panel.progress_tree_visible()) {
    a.left = panel.progress_tree_left() + panel.progress_tree_width();
    // With size.width 400 and a.left 350, the remaining 50 is raised to 100.
    a.width = std::max(kMinDrawWidth, size.width - a.left);
  }
  return a;
}

}  // namespace vz
