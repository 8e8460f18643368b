#include "map/engine/zone_outline_pen.h"

#include <cmath>

#include "map/engine/map_canvas.h"
#include "map/engine/pixel_round.h"

namespace vz {

namespace {
constexpr int kMarkerHalfSize = 5;
}

void zone_outline_pen::outline_begin(int vertex_count) {
  outline_first = true;
  outline_count = vertex_count;
}

void zone_outline_pen::marker_at(map_canvas& c, double x, double y, color_t colour, int marker) {
  if (std::isnan(x) || std::isnan(y)) return;  // a vertex with no place on the screen
  const int px = round_pixel(x), py = round_pixel(y);
  if (marker == kMarkerSquare) {
    const int h = kMarkerHalfSize;
    c.quad_px(px - h, py - h, px + h, py - h, px + h, py + h, px - h, py + h, colour);
  } else if (marker == kMarkerDisc) {
    c.circle_px(px, py, kMarkerHalfSize / c.transform.scale(), colour, true, false);
  }
}

void zone_outline_pen::edge(map_canvas& c, double x1, double y1, double x2, double y2, color_t colour, int line_mode) {
  if (line_mode == kOutlineStyledLine)
    c.map_line(x1, y1, x2, y2, colour, line_style, line_thickness);
  else
    c.map_thick_line(x1, y1, x2, y2, colour, line_mode);
}

void zone_outline_pen::outline_vertex(map_canvas& c, bool hidden, double x, double y, color_t colour, int marker,
                                      int line_mode) {
  if (!hidden) {
    marker_at(c, x, y, colour, marker);
    if (outline_first) {
      outline_start_x = x;
      outline_start_y = y;
    } else {
      edge(c, outline_last_x, outline_last_y, x, y, colour, line_mode);
    }
  }
  outline_first = false;
  outline_last_x = x;
  outline_last_y = y;
  outline_colour = colour;
}

void zone_outline_pen::outline_mark_last(map_canvas& c, color_t colour, int marker) {
  marker_at(c, outline_last_x, outline_last_y, colour, marker);
}

void zone_outline_pen::outline_close(map_canvas& c, bool hidden, int line_mode) {
  if (outline_count > 2 && !hidden)
    edge(c, outline_last_x, outline_last_y, outline_start_x, outline_start_y, outline_colour, line_mode);
}

}  // namespace vz
