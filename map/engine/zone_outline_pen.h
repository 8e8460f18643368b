// How the zone polygon editors draw a polygon: begin, a vertex at a time (a marker and the
// edge from the previous vertex), the selected vertex marked again on top, then the closing
// edge. All points are screen pixels of the back buffer. A hidden polygon draws nothing but
// still remembers its last vertex and colour.
#pragma once

#include <cstdint>

#include "base/util/colors.h"
#include "map/engine/bmp_buf.h"

namespace vz {

class map_canvas;

enum outline_marker : int {
  kMarkerDisc = 0,    // a filled circle of 5 pixels
  kMarkerSquare = 1,  // the outline of a square of 5 pixels half-size
};

// Line mode 1 draws an edge in the pen's style and thickness; any other mode is the diameter
// of a line of discs.
constexpr int kOutlineStyledLine = 1;

struct zone_outline_pen {
  int outline_count = 0;
  bool outline_first = true;
  double outline_start_x = 0, outline_start_y = 0;
  double outline_last_x = 0, outline_last_y = 0;
  color_t outline_colour = 0;
  uint8_t line_style = kLineSolid;
  int line_thickness = 1;

  void outline_begin(int vertex_count);
  void outline_vertex(map_canvas& c, bool hidden, double x, double y, color_t colour, int marker, int line_mode);
  void outline_mark_last(map_canvas& c, color_t colour, int marker);
  // The closing edge, for polygons of more than 2 vertices.
  void outline_close(map_canvas& c, bool hidden, int line_mode);

 private:
  void marker_at(map_canvas& c, double x, double y, color_t colour, int marker);
  void edge(map_canvas& c, double x1, double y1, double x2, double y2, color_t colour, int line_mode);
};

}  // namespace vz
