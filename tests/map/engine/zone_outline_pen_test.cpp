/*
 * Draws zone outlines into a small white bitmap and reads single pixels back. A polygon goes
 * through outline_begin with its vertex count, one outline_vertex per point, and outline_close.
 * Each vertex after the first draws an edge from the one before, so the pen carries the last
 * position and colour between calls.
 */
#include "map/engine/zone_outline_pen.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <utility>

#include "map/engine/map_canvas.h"

namespace {

using vz::pixel_t;

constexpr pixel_t kWhite = 0xFFFFFFFF;
constexpr vz::color_t kRed = 0x0000FF, kBlue = 0xFF0000;
constexpr int kNoMarker = 2;

struct ZoneOutlinePen : ::testing::Test {
  // The order of these members matters: canvas is built from buf and transform, so both must be
  // declared before it.
  vz::tbmp_buf buf{120, 120};
  vz::taffine_transform_screen transform;
  vz::map_canvas canvas{buf, transform, 120, 120};
  vz::zone_outline_pen pen;

  ZoneOutlinePen() {
    buf.set_clip(120, 120);
    buf.fill(0, 0, kWhite);
    // Vertices are given in pixels; with a scale other than 1, a marker or line that wrongly
    // followed it would show.
    transform.set_scale(40);
  }
  size_t changed() const {
    size_t n = 0;
    for (int y = 0; y < buf.height(); ++y)
      for (int x = 0; x < buf.width(); ++x) n += buf.get_pixel(x, y) != kWhite;
    return n;
  }
  // A polygon without markers; the closing edge is a line of wide discs, so that it shows
  // even where it runs over an edge.
  void polygon(std::initializer_list<std::pair<double, double>> points, bool hidden = false) {
    pen.outline_begin(int(points.size()));
    for (const auto& [x, y] : points) pen.outline_vertex(canvas, hidden, x, y, kRed, kNoMarker, vz::kOutlineStyledLine);
    pen.outline_close(canvas, hidden, 9);
  }
};

TEST_F(ZoneOutlinePen, TwoVerticesHaveOneEdgeAndNoClosingEdge) {
  polygon({{10, 10}, {60, 10}});
  // Pixels 10 to 60 inclusive make 51; a closing edge of wide discs would add rows above and
  // below.
  EXPECT_EQ(changed(), 51u);
}

TEST_F(ZoneOutlinePen, ThreeVerticesAreClosed) {
  polygon({{10, 10}, {60, 10}, {30, 50}});
  EXPECT_EQ(buf.get_pixel(35, 10), vz::color_to_dib(kRed));  // first edge
  EXPECT_EQ(buf.get_pixel(45, 30), vz::color_to_dib(kRed));  // second edge
  // At y = 30 the closing edge from (30, 50) to (10, 10) passes x = 20, and discs of diameter 9
  // reach 4 pixels to each side, so 16 is just covered.
  EXPECT_EQ(buf.get_pixel(18, 30), vz::color_to_dib(kRed));  // the closing discs
  EXPECT_EQ(buf.get_pixel(16, 30), vz::color_to_dib(kRed));
}

TEST_F(ZoneOutlinePen, HiddenPolygonDrawsNothingButRemembers) {
  pen.outline_begin(3);
  pen.outline_vertex(canvas, true, 10, 10, kRed, vz::kMarkerSquare, 1);
  pen.outline_vertex(canvas, true, 60, 10, kBlue, vz::kMarkerDisc, 1);
  pen.outline_close(canvas, true, 1);
  EXPECT_EQ(changed(), 0u);
  // Hidden vertices still advance the pen: position and colour are those of the second vertex.
  EXPECT_EQ(pen.outline_last_x, 60);
  EXPECT_EQ(pen.outline_colour, kBlue);
  EXPECT_FALSE(pen.outline_first);
}

TEST_F(ZoneOutlinePen, Markers) {
  pen.outline_begin(2);
  // 30.4 is drawn at 30, so the corners lie at 30 - 5 and 30 + 5. The middle is checked before the
  // second vertex, whose edge starts there.
  pen.outline_vertex(canvas, false, 30.4, 30, kRed, vz::kMarkerSquare, 1);
  EXPECT_EQ(buf.get_pixel(25, 25), vz::color_to_dib(kRed));
  EXPECT_EQ(buf.get_pixel(35, 35), vz::color_to_dib(kRed));
  EXPECT_EQ(buf.get_pixel(30, 30), kWhite);  // an outline only
  pen.outline_vertex(canvas, false, 80, 80, kBlue, vz::kMarkerDisc, 1);
  EXPECT_EQ(buf.get_pixel(80, 80), vz::color_to_dib(kBlue));
  EXPECT_EQ(buf.get_pixel(85, 80), vz::color_to_dib(kBlue));  // 5 pixels whatever the scale
  EXPECT_EQ(buf.get_pixel(86, 80), kWhite);
  pen.outline_mark_last(canvas, kRed, vz::kMarkerSquare);  // the selected vertex on top
  EXPECT_EQ(buf.get_pixel(75, 75), vz::color_to_dib(kRed));
}

TEST_F(ZoneOutlinePen, EdgesInThePensStyleOrAsDiscs) {
  pen.line_style = vz::kLineDashed;
  pen.outline_begin(2);
  pen.outline_vertex(canvas, false, 10, 20, kRed, kNoMarker, 1);
  pen.outline_vertex(canvas, false, 60, 20, kRed, kNoMarker, 1);
  EXPECT_EQ(buf.get_pixel(15, 20), vz::color_to_dib(kRed));
  EXPECT_EQ(buf.get_pixel(25, 20), kWhite);  // a gap of the dashes
  // The dash style does not stay on the buffer after an edge, so whatever draws next gets solid
  // lines.
  EXPECT_EQ(buf.line_style, vz::kLineSolid);
  pen.outline_vertex(canvas, false, 60, 90, kRed, kNoMarker, 5);  // discs of diameter 5
  EXPECT_EQ(buf.get_pixel(62, 60), vz::color_to_dib(kRed));
}

TEST_F(ZoneOutlinePen, NaNVerticesDrawNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // An edge that touches a NaN vertex is dropped, the closing one included. What is left runs from
  // (60, 50) to (60, 60), which is 11 pixels.
  polygon({{nan, 50}, {60, 50}, {60, 60}, {30, nan}});
  pen.outline_begin(2);
  pen.outline_vertex(canvas, false, nan, 20, kRed, vz::kMarkerDisc, 1);
  pen.outline_mark_last(canvas, kRed, vz::kMarkerSquare);
  // Only the one edge between two real vertices shows.
  EXPECT_EQ(changed(), 11u);
}

}  // namespace
