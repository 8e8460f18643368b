/*
 * Draws single shapes, lines and texts through a map_canvas into a small white pixel buffer and
 * checks which pixels changed and to what colour. Each test gets a fresh buffer, transform and
 * canvas from the fixture, draws in metres (the calls ending in _at) or in pixels, and then reads
 * the buffer back through changed() and at(). Changes pile up in the buffer, so a test that looks
 * at several shapes refills it with white in between. The tests that place labels start the Qt
 * application first.
 */
#include "map/engine/map_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "support/qt_gui_app.h"

namespace {

using vz::pixel_t;
using vz::tvector_3d;

constexpr pixel_t kWhite = 0xFFFFFFFF;
// As color_t these hold red in the low byte; the buffer stores pixel_t, so a comparison with a
// read pixel goes through color_to_dib.
constexpr vz::color_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using pixel_set = std::set<std::pair<int, int>>;

// A white back buffer with the view at 100 pixels a metre, the world origin at pixel
// (50, 50), and a canvas over them.
struct canvas_fixture : ::testing::Test {
  vz::tbmp_buf buf{100, 100};
  vz::taffine_transform_screen transform;
  // The canvas is built from buf and transform, so it must stay declared after both.
  vz::map_canvas canvas{buf, transform, 100, 100};

  canvas_fixture() {
    buf.set_clip(100, 100);
    buf.fill(0, 0, kWhite);
    transform.set_scale(100);
    // World (x, y) lands on pixel (50 + 100x, 50 - 100y), with y pointing up in the world and down
    // in the buffer: (0.2, 0.2) gives (70, 30). The values are set after the canvas was
    // constructed, so the tests count on it seeing later changes of the transform.
    transform.set_offset({-50, 50, 0});
  }
  // Scans the whole buffer for pixels that differ from the white fill. Anything drawn in white
  // goes unnoticed, and a pixel drawn twice counts once.
  pixel_set changed() const {
    pixel_set s;
    for (int y = 0; y < buf.height(); ++y)
      for (int x = 0; x < buf.width(); ++x)
        if (buf.get_pixel(x, y) != kWhite) s.insert({x, y});
    return s;
  }
  pixel_t at(int x, int y) const { return buf.get_pixel(x, y); }
};

using Canvas = canvas_fixture;

TEST_F(Canvas, WorldPointsRoundToPixels) {
  EXPECT_EQ(canvas.world_to_pixel({0.123, -0.204, 0}).x, 62);
  EXPECT_EQ(canvas.world_to_pixel({0.123, -0.204, 0}).y, 70);
  EXPECT_EQ(canvas.world_to_pixel({0.005, 0.005, 0}).x, 50);  // 50.5: ties to even
  EXPECT_EQ(canvas.pixels_of(0.025), 2);                       // 2.5
}

TEST_F(Canvas, RadiusRoundingToZeroDrawsOnePixel) {
  // 0.004 m × 100 is 0.4 pixels, which rounds to a radius of 0; such a shape must still leave a
  // mark instead of vanishing.
  canvas.circle_at({0, 0, 0}, 0.004, kRed, false, false);
  EXPECT_EQ(changed(), (pixel_set{{50, 50}}));
  buf.fill(0, 0, kWhite);
  canvas.circle_at({0, 0, 0}, 0.004, kRed, true, false);
  EXPECT_EQ(changed().size(), 1u);
  buf.fill(0, 0, kWhite);
  canvas.disc_outlined_at({0, 0, 0}, 0.004, kRed, false);
  EXPECT_EQ(changed().size(), 1u);
  buf.fill(0, 0, kWhite);
  canvas.half_disc_at({0, 0, 0}, 0.004, kRed, true);
  EXPECT_EQ(changed().size(), 1u);
}

TEST_F(Canvas, FilledCirclePixelRule) {
  // The 5 × 5 square around the centre has 25 pixels; its four corners have 4 + 4 = 8 > 5 and drop
  // out, which leaves 21.
  canvas.circle_px(50, 50, 0.02, kRed, true, false);  // r = 2: i² + j² ≤ 5
  EXPECT_EQ(changed().size(), 21u);
  buf.fill(0, 0, kWhite);
  canvas.disc_px(50, 50, 0.02, kRed);
  EXPECT_EQ(changed().size(), 21u);
  buf.fill(0, 0, kWhite);
  canvas.half_disc_px(50, 50, 0.05, kRed, true);
  for (const auto& [x, y] : changed()) {
    // Pixels of other colours are skipped because the black edge of a half disc runs round the
    // full circle, also left of the centre.
    if (at(x, y) == vz::color_to_dib(kRed)) {
      EXPECT_GE(x, 50);
    }
  }
}

TEST_F(Canvas, UnfilledCircleHasTwoRingsUnlessThin) {
  // The last argument asks for the thin form, a single ring at r = 10; without it a second ring at
  // r - 1 = 9 is added, which reaches x = 50 + 9 = 59.
  canvas.circle_px(50, 50, 0.1, kRed, false, true);
  const size_t one = changed().size();
  buf.fill(0, 0, kWhite);
  canvas.circle_px(50, 50, 0.1, kRed, false, false);
  EXPECT_GT(changed().size(), one);
  EXPECT_TRUE(changed().count({59, 50}));  // the ring at r - 1
}

TEST_F(Canvas, RingDiscOfRadiusZeroIsABlackPlus) {
  // The black edge lies at r + 1 = 1, which is just the four direct neighbours, and the centre is
  // set to the inner colour after it.
  canvas.ring_disc_px(50, 50, 0, kGreen, kBlue);
  EXPECT_EQ(changed(), (pixel_set{{50, 50}, {49, 50}, {51, 50}, {50, 49}, {50, 51}}));
  EXPECT_EQ(at(50, 50), vz::color_to_dib(kBlue));
  EXPECT_EQ(at(49, 50), vz::kBlackPixel);
}

TEST_F(Canvas, RingDiscBodyAndHalfMarks) {
  // The mark is a one-shot flag on the canvas: the next ring disc consumes it, so it has to be set
  // again before each disc that needs it.
  canvas.ring_disc_black_left = true;
  canvas.ring_disc_px(50, 50, 0.12, kGreen, kBlue);  // r = 12: inner disc of radius 7
  EXPECT_EQ(at(47, 50), vz::kBlackPixel);            // the left half is marked
  EXPECT_EQ(at(53, 50), vz::color_to_dib(kBlue));
  EXPECT_EQ(at(50, 50), vz::color_to_dib(kBlue));   // the centre always inner
  EXPECT_EQ(at(60, 50), vz::color_to_dib(kGreen));  // the ring
  EXPECT_FALSE(canvas.ring_disc_black_left);        // the marks are used up
  buf.fill(0, 0, kWhite);
  canvas.ring_disc_px(50, 50, 0.12, kGreen, kBlue);
  EXPECT_EQ(at(47, 50), vz::color_to_dib(kBlue));
}

TEST_F(Canvas, HalfMarksNeedARadiusOfSix) {
  canvas.ring_disc_black_right = true;
  canvas.ring_disc_px(50, 50, 0.05, kGreen, kBlue);  // r = 5: the inner disc is empty
  for (const auto& [x, y] : changed()) {
    if (!(x == 50 && y == 50)) {
      EXPECT_NE(at(x, y), vz::color_to_dib(kBlue));
    }
  }
  // The flag is cleared even when the disc was too small to show the mark, so it cannot leak into
  // the next disc.
  EXPECT_FALSE(canvas.ring_disc_black_right);
}

TEST_F(Canvas, ArcLabelBelowTwoPixelsDrawsNothing) {
  testsupport::qt_gui_app();
  // 0.014 m is 1.4 pixels and rounds to 1, below the limit of 2; the label is dropped together
  // with the arc.
  canvas.arc_label_px(50, 50, 0.014, kRed, 90, 50, 20, 1, "label");
  EXPECT_TRUE(changed().empty());
  EXPECT_TRUE(buf.texts().rects().empty());
}

TEST_F(Canvas, ArcLabelFacesTheTarget) {
  testsupport::qt_gui_app();
  canvas.arc_label_px(50, 50, 0.2, kRed, 95, 50, 10, 0, "");  // r = 20, target to the right
  const pixel_set s = changed();
  EXPECT_TRUE(s.count({70, 50}));
  EXPECT_FALSE(s.count({30, 50}));
  for (const auto& [x, y] : s) {
    // On a radius of 20, a pixel 11 rows off the centre line sits about √(400 - 121) ≈ 16.7
    // columns out, near x = 67, so both bounds describe the same short arc on the right.
    EXPECT_GT(x, 65);
    EXPECT_LE(std::abs(y - 50), 11);
  }
  // The empty label before took no text rectangle, so the one in the list belongs to this call.
  canvas.arc_label_px(50, 50, 0.2, kRed, 50, 95, 10, 0, "dist");
  EXPECT_EQ(buf.texts().rects().size(), 1u);
}

TEST_F(Canvas, LineAtLeavesTheWidthAtOne) {
  // A width other than 1 beforehand shows that line_at resets the width to 1 and does not restore
  // the caller's value.
  buf.line_thickness = 4;
  canvas.line_at({-0.2, 0, 0}, {0.2, 0, 0}, kRed, 3);
  EXPECT_EQ(buf.line_thickness, 1);
  EXPECT_TRUE(changed().count({73, 53}));  // width 3 grows down and right
  EXPECT_FALSE(changed().count({50, 49}));
}

TEST_F(Canvas, ShapesPartlyOutsideAreDrawnWhereInside) {
  canvas.circle_at({0.5, 0.5, 0}, 0.3, kRed, true, false);  // centre at (100, 0): the corner
  // The centre is at pixel (-10, 110). Corner (0, 99) is 10 and 11 pixels away, 100 + 121 = 221,
  // well within the radius of 30.
  canvas.ring_disc_at({-0.6, -0.6, 0}, 0.3, kGreen, kBlue);
  canvas.line_at({-5, 0, 0}, {5, 0.1, 0}, kRed, 2);
  canvas.arc_label_at({0.55, 0, 0}, 0.2, kRed, {0, 0, 0}, 30, 2, "");
  EXPECT_TRUE(changed().count({99, 0}));
  EXPECT_TRUE(changed().count({0, 99}));
}

TEST_F(Canvas, DotsAndVisibility) {
  EXPECT_TRUE(canvas.plus_dot_at({0, 0, 0}, vz::color_to_dib(kRed), vz::color_to_dib(kGreen)));
  // The centre and its four direct neighbours; the second colour goes to the neighbours.
  EXPECT_EQ(changed().size(), 5u);
  EXPECT_EQ(at(51, 50), vz::color_to_dib(kGreen));
  // Centred on pixel (70, 30): the second colour marks the corners, such as (71, 29), and the
  // first the pixels beside the centre.
  EXPECT_TRUE(canvas.square3_dot_at({0.2, 0.2, 0}, vz::color_to_dib(kRed), vz::color_to_dib(kBlue)));
  EXPECT_EQ(at(71, 29), vz::color_to_dib(kBlue));
  EXPECT_EQ(at(71, 30), vz::color_to_dib(kRed));
  // The left neighbour must be inside the buffer, the point inside the panel.
  EXPECT_FALSE(canvas.point_visible({-0.5, 0, 0}));  // x = 0
  EXPECT_TRUE(canvas.point_visible({-0.49, 0, 0}));
  // The panel's width limits visibility here, not the buffer's: x = 60 is inside the 100 pixel
  // buffer but just past a panel of 60.
  vz::map_canvas narrow(buf, transform, 60, 100);
  EXPECT_FALSE(narrow.point_visible({0.1, 0, 0}));  // x = 60
  EXPECT_FALSE(canvas.point_visible({kNaN, 0, 0}));
}

TEST_F(Canvas, TintBlendsFifteenPercent) {
  buf.fill(0, 0, 0xFF000000);
  // The tint is given in the pixel's own byte order, not as a color_t: its 0xFF in bits 16 to 23
  // comes out in the same bits. With h = 1 the square spans 49 to 51, so column 52 keeps its
  // value.
  canvas.tint_square_px(50, 50, 0.01, 0x00FF8000);  // h = 1
  const pixel_t p = at(51, 51);
  EXPECT_EQ(p >> 16 & 0xFF, 38u);  // round(0.15 × 255)
  EXPECT_EQ(p >> 8 & 0xFF, 19u);   // round(0.15 × 128)
  EXPECT_EQ(p & 0xFF, 0u);
  EXPECT_EQ(p >> 24, 38u);  // round(0.15 × 255 + 0.85 × 0)
  EXPECT_EQ(at(52, 50), 0xFF000000u);
}

TEST_F(Canvas, RectanglesFilledAndOutlined) {
  // The corners are pixels (60, 40) and (40, 55), given right to left. Both ends are included: 60
  // - 40 + 1 = 21 columns and 55 - 40 + 1 = 16 rows.
  canvas.filled_rect_at({0.1, 0.1, 0}, {-0.1, -0.05, 0}, kRed);
  EXPECT_EQ(changed().size(), 21u * 16u);
  buf.fill(0, 0, kWhite);
  canvas.filled_rect_px(10, 10, 20, 15, vz::color_to_dib(kGreen), 20, 10, 20, 15, 10, 15, kRed);
  EXPECT_EQ(at(15, 12), vz::color_to_dib(kGreen));
  EXPECT_EQ(at(15, 10), vz::color_to_dib(kRed));
  EXPECT_EQ(at(10, 13), vz::color_to_dib(kRed));
  // The outline lies on the border pixels of the fill and adds none outside: 11 columns by 6 rows.
  EXPECT_EQ(changed().size(), 11u * 6u);
}

TEST_F(Canvas, AlignedTextsByFlags) {
  testsupport::qt_gui_app();
  canvas.text_at_aligned({0, 0, 0}, "ab", 0, 0, 0, vz::kTextEndsAtPoint);
  EXPECT_EQ(buf.texts().rects().back().right, 50);
  // The offset of 5 is in pixels and is added to the point's own x: 50 + 5 = 55.
  canvas.text_at_aligned({0, 0, 0}, "ab", 5, 0, 0, vz::kTextBeginsAtPoint);
  EXPECT_EQ(buf.texts().rects().back().left, 55);
  // Flags 0 centre the text and keep the collision test: the same place again is refused.
  canvas.text_at_aligned({0, -0.3, 0}, "ab", 0, 0, 0, 0);
  const size_t n = buf.texts().rects().size();
  canvas.text_at_aligned({0, -0.3, 0}, "ab", 0, 0, 0, 0);
  EXPECT_EQ(buf.texts().rects().size(), n);
}

TEST_F(Canvas, MapLinesResetTheStyle) {
  // Pixel positions may be fractional; 10.4 rounds to column 10, where the first dash begins.
  canvas.map_line(10.4, 20, 60.6, 20, kRed, vz::kLineDashed, 2);
  EXPECT_EQ(buf.line_style, vz::kLineSolid);
  EXPECT_EQ(buf.line_thickness, 1);
  EXPECT_TRUE(changed().count({10, 20}));
  EXPECT_FALSE(changed().count({25, 20}));  // in a gap of the dashes
  buf.fill(0, 0, kWhite);
  canvas.map_thick_line(10, 50, 90, 50, kRed, 6);
  EXPECT_TRUE(changed().count({50, 52}));
}

TEST_F(Canvas, NaNPointsDrawNothing) {
  testsupport::qt_gui_app();
  for (const tvector_3d& p : {tvector_3d{kNaN, 0, 0}, tvector_3d{0, kNaN, 0}}) {
    canvas.circle_at(p, 0.3, kRed, true, false);
    canvas.ring_disc_at(p, 0.2, kGreen, kBlue);
    canvas.disc_outlined_at(p, 0.2, kRed, false);
    canvas.half_disc_at(p, 0.2, kRed, true);
    canvas.arc_label_at({0, 0, 0}, 0.3, kRed, p, 40, 3, "x");
    canvas.filled_rect_at(p, {0, 0, 0}, kRed);
    canvas.line_at(p, {0, 0, 0}, kRed, 1);
    canvas.pixel_at(p, 0);
    canvas.text_at(p, "label", 0, 0, 0, false);
    canvas.text_at_aligned(p, "label", 0, 0, 0, 0);
  }
  // Here the position is valid and only the size is NaN. Nothing is refilled in this test, so the
  // checks at the end cover all calls at once.
  canvas.circle_at({0, 0, 0}, kNaN, kRed, false, false);
  canvas.tint_square_px(50, 50, kNaN, 0);
  EXPECT_TRUE(changed().empty());
  EXPECT_TRUE(buf.texts().rects().empty());
}

TEST_F(Canvas, FarPointsAndHugeRadiiStayBounded) {
  // A rectangle towards a point far off the buffer fills the buffer's part of it.
  canvas.filled_rect_at({1e300, -1e300, 0}, {0, 0, 0}, kRed);
  // Only columns and rows 50 to 99 of the rectangle lie in the buffer.
  EXPECT_EQ(changed().size(), 50u * 50u);
  buf.fill(0, 0, kWhite);
  canvas.line_at({0, 0, 0}, {std::numeric_limits<double>::infinity(), 0, 0}, kRed, 1);
  EXPECT_EQ(changed().size(), 50u);
  buf.fill(0, 0, kWhite);
  // 1e9 m × 100 is 1e11 pixels, more than a 32-bit int holds. The outline then passes far outside
  // and leaves nothing, while the filled shapes below cover every pixel.
  canvas.circle_px(50, 50, 1e9, kRed, false, false);  // around the whole buffer
  EXPECT_TRUE(changed().empty());
  canvas.ring_disc_px(50, 50, 1e9, kGreen, kBlue);
  canvas.disc_px(50, 50, 1e9, kRed);
  EXPECT_EQ(changed().size(), 100u * 100u);
}

}  // namespace
