#include "map/engine/bmp_buf.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <utility>

#include "map/engine/disc_layer.h"
#include "support/qt_gui_app.h"

namespace {

using vz::pixel_t;
using vz::tbmp_buf;

constexpr pixel_t kWhite = 0xFFFFFFFF;
constexpr vz::color_t kRed = 0x0000FF;
constexpr pixel_t kRedPixel = 0xFFFF0000;

using pixel_set = std::set<std::pair<int, int>>;

// The points of the buffer that differ from the fill.
pixel_set changed(const tbmp_buf& b, pixel_t fill = kWhite) {
  pixel_set s;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      if (b.get_pixel_at(b.pixel_index(x, y)) != fill) s.insert({x, y});
  return s;
}

// A buffer of the size, clipped to all of it and filled white.
struct white : tbmp_buf {
  white(int w, int h) : tbmp_buf(w, h) {
    set_clip(w, h);
    fill(0, 0, kWhite);
  }
};

TEST(Colours, DibConversion) {
  EXPECT_EQ(vz::color_to_dib(255), kRedPixel);
  EXPECT_EQ(vz::color_to_dib_rgb(255), 0x00FF0000u);
  EXPECT_EQ(vz::color_to_dib(0x00123456), 0xFF563412u);
  EXPECT_EQ(vz::color_to_dib(0x40123456), 0xBF563412u);  // alpha 255 minus the high byte
}

TEST(Plot, ClipAndBufferLimits) {
  tbmp_buf b(200, 100);
  b.fill(0, 0, kWhite);
  EXPECT_FALSE(b.plot(5, 5, kRedPixel));  // no clip set yet: nothing is visible
  b.set_clip(100, 50);
  EXPECT_TRUE(b.plot(99, 49, kRedPixel));
  EXPECT_FALSE(b.plot(100, 10, kRedPixel));
  EXPECT_FALSE(b.plot(-1, 10, kRedPixel));
  EXPECT_FALSE(b.plot(10, -1, kRedPixel));
  b.set_pixel_color(150, 10, kRed);  // outside the clip, inside the buffer
  EXPECT_EQ(b.get_pixel_at(b.pixel_index(150, 10)), kRedPixel);
  EXPECT_EQ(b.get_pixel(150, 10), 0u);  // not visible through the clip
  EXPECT_EQ(b.get_pixel(99, 49), kRedPixel);
  b.set_pixel_color(200, 10, kRed);
  EXPECT_EQ(b.pixel_index(200, 10), -1);
  EXPECT_EQ(changed(b), (pixel_set{{99, 49}, {150, 10}}));
}

TEST(Lines, ToThePenDrawsNothing) {
  white b(40, 40);
  b.move_to(7, 9);
  b.line_to(7, 9, kRed);
  EXPECT_TRUE(changed(b).empty());
  EXPECT_EQ(b.pen().x, 7);
  EXPECT_EQ(b.pen().y, 9);
}

TEST(Lines, ShallowLineStepsEveryColumn) {
  white b(40, 40);
  b.move_to(0, 0);
  b.line_to(10, 3, kRed);
  // Rows round to nearest, ties to even: 1.5 → 2 at column 5, 2.1 → 2 at column 7.
  const pixel_set expected{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {9, 3}, {10, 3}};
  EXPECT_EQ(changed(b), expected);
  EXPECT_EQ(b.pen().x, 10);
  // Drawn the other way: as many pixels (ties round from the other end).
  white back(40, 40);
  back.move_to(10, 3);
  back.line_to(0, 0, kRed);
  EXPECT_EQ(changed(back).size(), 11u);
}

TEST(Lines, SteepLineStepsEveryRow) {
  white b(40, 40);
  b.move_to(5, 5);
  b.line_to(7, 20, kRed);
  EXPECT_EQ(changed(b).size(), 16u);
}

// The columns of row 0 a horizontal line sets.
std::set<int> columns(const tbmp_buf& b, int y) {
  std::set<int> s;
  for (const auto& [x, row] : changed(b))
    if (row == y) s.insert(x);
  return s;
}

std::set<int> range(int from, int to) {
  std::set<int> s;
  for (int i = from; i <= to; ++i) s.insert(i);
  return s;
}

TEST(Lines, DashedSteps) {
  white b(60, 10);
  b.line_style = vz::kLineDashed;
  b.move_to(0, 0);
  b.line_to(29, 0, kRed);
  std::set<int> expected = range(0, 9);
  for (int x : range(20, 29)) expected.insert(x);
  EXPECT_EQ(columns(b, 0), expected);
}

TEST(Lines, DashesKeepTheirPlaceWhenTheLineStartsOutside) {
  white b(30, 10);
  b.line_style = vz::kLineDashed;
  b.move_to(-25, 5);
  b.line_to(40, 5, kRed);  // steps count from x = -25
  std::set<int> expected = range(0, 4);
  for (int x : range(15, 24)) expected.insert(x);
  EXPECT_EQ(columns(b, 5), expected);
}

TEST(Lines, DottedEveryTenthAndFifthStep) {
  for (uint8_t style : {vz::kLineDotted10, vz::kLineDotted5}) {
    white b(40, 10);
    b.line_style = style;
    b.move_to(2, 5);
    b.line_to(31, 5, kRed);
    const int every = style == vz::kLineDotted10 ? 10 : 5;
    pixel_set expected;
    for (int x = 2; x <= 31; x += every)
      for (auto [dx, dy] : {std::pair{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}}) expected.insert({x + dx, 5 + dy});
    EXPECT_EQ(changed(b), expected) << int(style);
  }
}

TEST(Lines, ThicknessGrowsRightAndDown) {
  white b(20, 20);
  b.line_thickness = 2;
  b.move_to(5, 5);
  b.line_to(7, 5, kRed);
  pixel_set expected;
  for (int x = 5; x <= 7; ++x)
    for (int i = 0; i <= 2; ++i) {
      expected.insert({x + i, 5 + i});
      expected.insert({x, 5 + i});
      expected.insert({x + i, 5});
    }
  EXPECT_EQ(changed(b), expected);
}

TEST(Lines, TrackedLineRecordsWhatWasWritten) {
  white b(50, 50);
  b.set_clip(30, 50);
  b.move_to(-10, 10);
  b.line_to_tracked(60, 10, kRed);
  EXPECT_EQ(b.tracked_first().x, 0);
  EXPECT_EQ(b.tracked_last().x, 29);
  EXPECT_EQ(b.tracked_last().y, 10);
  b.move_to(0, -10);
  b.line_to_tracked(10, -20, kRed);  // nothing inside
  EXPECT_EQ(b.tracked_first().x, tbmp_buf::kNoTrackedPixel.x);
  EXPECT_EQ(b.tracked_last().y, tbmp_buf::kNoTrackedPixel.y);
  b.move_to(0, 0);
  b.line_to(5, 5, kRed);  // an untracked line leaves the record alone
  EXPECT_EQ(b.tracked_first().x, tbmp_buf::kNoTrackedPixel.x);
}

TEST(Lines, ThickLineStampsDiscs) {
  white b(40, 30);
  b.move_to(10, 10);
  b.thick_line_to(20, 10, kRed, 4);  // discs of radius 3 every 2 steps
  const pixel_set s = changed(b);
  EXPECT_TRUE(s.count({15, 12}));
  EXPECT_FALSE(s.count({15, 13}));  // a disc reaches r - 1 below its centre
  EXPECT_TRUE(s.count({8, 10}));
  EXPECT_FALSE(s.count({7, 10}));
  EXPECT_TRUE(s.count({22, 10}));
  EXPECT_FALSE(s.count({23, 10}));
}

TEST(Discs, FillDiscPixelRule) {
  white b(20, 20);
  b.fill_disc(10, 10, 1, kRedPixel);
  EXPECT_EQ(changed(b), (pixel_set{{10, 10}}));
  b.fill(0, 0, kWhite);
  b.fill_disc(10, 10, 2, kRedPixel);
  EXPECT_EQ(changed(b).size(), 9u);
  b.fill(0, 0, kWhite);
  b.fill_disc(0, 19, 6, kRedPixel);  // over the corner: only inside pixels
  EXPECT_FALSE(changed(b).empty());
}

TEST(Circles, SmallRadii) {
  white b(20, 20);
  b.circle(10, 10, 0, kRed);
  EXPECT_TRUE(changed(b).empty());
  b.circle(10, 10, 1, kRed);
  EXPECT_EQ(changed(b), (pixel_set{{10, 10}, {9, 10}, {11, 10}, {10, 9}, {10, 11}}));
}

TEST(Circles, OutlineLiesOnTheRadius) {
  white b(60, 60);
  b.circle(30, 30, 12, kRed);
  const pixel_set s = changed(b);
  EXPECT_TRUE(s.count({42, 30}));
  for (const auto& [x, y] : s) {
    const double d = std::hypot(x - 30, y - 30);
    EXPECT_NEAR(d, 12, 0.75);
  }
  white dense(60, 60);
  dense.circle_dense(30, 30, 12, kRed);
  EXPECT_GE(changed(dense).size(), s.size());
}

TEST(Circles, LargeCircleThroughTheBufferIsWhole) {
  // Centred far to the left: only a short arc crosses the buffer, and none of it may be
  // skipped on the way round.
  for (int r : {1040, 250000}) {
    white b(100, 100);
    const int cx = 40 - r;
    b.circle(cx, 50, r, kRed);
    const pixel_set s = changed(b);
    for (int y = 0; y < 100; ++y) {
      const double x = cx + std::sqrt(double(r) * r - double(y - 50) * (y - 50));
      EXPECT_TRUE(s.count({int(std::lround(x)), y}) || s.count({int(std::lround(x)) - 1, y}) ||
                  s.count({int(std::lround(x)) + 1, y}))
          << r << " row " << y;
    }
    for (const auto& [x, y] : s) EXPECT_NEAR(std::hypot(double(x - cx), double(y - 50)), r, 1.0);
  }
  // Around the whole buffer: nothing.
  white around(100, 100);
  around.circle(50, 50, 500, kRed);
  EXPECT_TRUE(changed(around).empty());
}

TEST(Circles, LensArcKeepsThePartInsideTheOtherCircles) {
  white b(80, 60);
  const vz::tvector_2d centres[] = {{30, 30}, {45, 30}};
  vz::tvector_3d out;
  b.lens_arc(30, 30, 12, kRed, centres, 0, false, {}, out);
  for (const auto& [x, y] : changed(b)) EXPECT_LE(std::hypot(x - 45.0, y - 30.0), 12);
  EXPECT_TRUE(changed(b).count({42, 30}));
  EXPECT_EQ(out.z, -1);
}

TEST(Circles, LensArcSideTestReportsThePointNearestATenth) {
  white b(80, 80);
  const vz::tvector_2d centres[] = {{30, 40}, {50, 40}};  // the line y = 40, 20 apart
  vz::tvector_3d out;
  b.lens_arc(30, 40, 15, kRed, centres, 0, true, {40, 20}, out);  // reference above the line
  const pixel_set s = changed(b);
  ASSERT_FALSE(s.empty());
  for (const auto& [x, y] : s) {
    EXPECT_LT(y, 40);      // the reference side only
    EXPECT_GE(40 - y, 2);  // clear of the line by a tenth of 20
  }
  EXPECT_EQ(out.z, 1);
  EXPECT_EQ(out.y, 38);
}

TEST(Fade, WeightsOfTheTable) {
  white b(10, 10);
  b.fade_on(50, kRed, 0xFFFFFF);
  EXPECT_FLOAT_EQ(b.fade_weight(1), 0.5f);
  EXPECT_FLOAT_EQ(b.fade_weight(2), 0.75f);
  EXPECT_FLOAT_EQ(b.fade_weight(3), 0.875f);
  b.fade_on(5, kRed, 0xFFFFFF);
  EXPECT_FLOAT_EQ(b.fade_weight(1), 0.08f);
}

TEST(Fade, HitsShadeTowardsTheFadeColour) {
  white b(10, 10);
  b.fade_on(50, kRed, 0xFFFFFF);
  const pixel_t expected[] = {0x00FF8080, 0x00FF4040, 0x00FF2020};  // green and blue: 127.5 → 128 (even)
  for (pixel_t e : expected) {
    b.plot(3, 3, kRedPixel);
    EXPECT_EQ(b.get_pixel(3, 3), e);
  }
  b.plot(4, 4, 0xFF00FF00);  // other colours are written as they are
  EXPECT_EQ(b.get_pixel(4, 4), 0xFF00FF00u);
  b.clear_fade_if_on();
  b.plot(3, 3, kRedPixel);
  EXPECT_EQ(b.get_pixel(3, 3), 0x00FF8080u);
  b.fade_off();
  b.plot(3, 3, kRedPixel);
  EXPECT_EQ(b.get_pixel(3, 3), kRedPixel);
}

TEST(Fade, ResizeCountsAfresh) {
  white b(10, 10);
  b.fade_on(50, kRed, 0xFFFFFF);
  b.resize(20, 10);
  b.set_clip(20, 10);
  b.plot(15, 5, kRedPixel);  // no counters until the fade is turned on again
  EXPECT_EQ(b.get_pixel(15, 5), kRedPixel);
}

TEST(Fill, WholeOrTopLeftAndTheLabelsGo) {
  white b(10, 8);
  b.fill(4, 3, kRedPixel);
  EXPECT_EQ(changed(b).size(), 12u);
  EXPECT_EQ(b.get_pixel(3, 2), kRedPixel);
  EXPECT_EQ(b.get_pixel(4, 2), kWhite);
  EXPECT_EQ(b.last_fill_colour(), kRedPixel);
}

// A frame-sized buffer is filled: every row from its first pixel to its last, whatever
// the row's alignment, and nothing beyond the area.
TEST(Fill, AFrameSizedAreaIsFilledExactly) {
  testsupport::qt_gui_app();
  struct row {
    int width, height, fill_w, fill_h;
  } rows[] = {{1024, 1024, 0, 0}, {1921, 1083, 0, 0}, {1923, 1080, 1001, 1079}, {2000, 900, 1999, 600}};
  for (const row& r : rows) {
    tbmp_buf b(r.width, r.height);
    for (int y = 0; y < r.height; ++y) std::fill_n(b.row_pixels(y), r.width, kWhite);
    b.fill(r.fill_w, r.fill_h, kRedPixel);
    const int w = r.fill_w > 0 ? r.fill_w : r.width, h = r.fill_h > 0 ? r.fill_h : r.height;
    size_t wrong = 0;
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x) wrong += b.row_pixels(y)[x] != (x < w && y < h ? kRedPixel : kWhite);
    EXPECT_EQ(wrong, 0u) << r.width << " x " << r.height << ", filled " << w << " x " << h;
  }
}

// A fill left to each row's first use must leave every pixel, and every pixel read back, as
// the fill made at once does, whatever comes first into a row: over a buffer that held
// another picture, so that a row written before its fill shows it.
TEST(Fill, ADeferredFillLeavesThePixelsAndTheReadsOfAFillMadeAtOnce) {
  testsupport::qt_gui_app();
  constexpr int kW = 64, kH = 48;
  constexpr pixel_t kBackground = 0xFF203040;
  using vz::disc_layer;
  using disc = vz::map_canvas::disc_dot;
  auto layer_of = [](std::initializer_list<disc> discs) {
    auto l = std::make_shared<disc_layer>();
    l->reset(kW, kH);
    const std::vector<disc> d(discs);
    l->put_under(d, disc_layer::kDisc);
    return l;
  };
  const auto layer = layer_of({{10, 10, 6, kRedPixel}, {40, 30, 9, 0xFF00FF00}, {60, 46, 5, kRedPixel}});
  // A disc whose pixel is the layer's mark for nothing: the layer then goes by its covers.
  const auto marked_layer = layer_of({{20, 20, 7, disc_layer::kUncovered}, {44, 12, 4, kRedPixel}});
  tbmp_buf sprite(5, 4);
  sprite.fill(0, 0, 0xFF0000FF);
  QImage picture(9, 7, QImage::Format_RGB32);
  picture.fill(0xFF777777);
  struct step {
    const char* name;
    // Draws; what it read back.
    std::function<uint64_t(tbmp_buf&)> draw;
  } steps[] = {
      {"nothing", [](tbmp_buf&) { return uint64_t(0); }},
      {"pixels plotted", [](tbmp_buf& b) { return uint64_t(b.plot(3, 4, kRedPixel) + b.plot(63, 47, kRedPixel)); }},
      {"a span", [](tbmp_buf& b) { return b.plot_span(20, 5, 50, kRedPixel), uint64_t(0); }},
      {"a dashed line and a thick one",
       [](tbmp_buf& b) {
         b.move_to(0, 0);
         b.line_style = vz::kLineDashed;
         b.line_to(63, 40, kRed);
         b.thick_line_to(5, 47, kRed, 5);
         return uint64_t(0);
       }},
      {"a filled disc and a circle",
       [](tbmp_buf& b) {
         b.fill_disc(30, 20, 8, kRedPixel);
         b.circle(30, 20, 12, kRed);
         return uint64_t(0);
       }},
      {"a label", [](tbmp_buf& b) { return uint64_t(b.text_out(32, 24, "Beacon 12", kRed, 1, true, true, true, true)); }},
      {"a sprite", [&](tbmp_buf& b) { return b.draw_sprite(sprite, 60, 45, false, 0), uint64_t(0); }},
      {"a picture copied in", [&](tbmp_buf& b) { return b.copy_from_dc(picture, 9, 7, 50, 2), uint64_t(0); }},
      {"pixels read and written by index",
       [](tbmp_buf& b) {
         const uint64_t read = b.get_pixel_at(b.pixel_index(7, 9)) + uint64_t(b.get_pixel(8, 30)) * 3;
         b.set_pixel_at(b.pixel_index(9, 9), kRedPixel);
         b.set_pixel_color(1, 40, kRed);
         return read;
       }},
      {"a part filled", [](tbmp_buf& b) { return b.fill(10, 5, kRedPixel), uint64_t(0); }},
      {"a row written by its caller", [](tbmp_buf& b) { return b.row_pixels(12)[3] = kRedPixel, uint64_t(0); }},
      {"enlarged threefold",
       [](tbmp_buf& b) {
         b.fill_disc(5, 5, 3, kRedPixel);
         b.scale3x(15, 12);
         return uint64_t(0);
       }},
      {"the dot layer, then a label over it",
       [&](tbmp_buf& b) {
         b.plot(12, 10, 0xFF0000FF);  // a row the layer meets already drawn into
         layer->draw_onto(b);
         return uint64_t(b.text_out(10, 10, "7", kRed, 1, true, true, false, true));
       }},
      {"a dot layer holding its mark for nothing", [&](tbmp_buf& b) { return marked_layer->draw_onto(b), uint64_t(0); }},
  };
  for (const step& s : steps) {
    tbmp_buf at_once(kW, kH), deferred(kW, kH);
    for (tbmp_buf* b : {&at_once, &deferred}) {
      b->set_clip(kW, kH);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) b->row_pixels(y)[x] = 0xFF000000u | uint32_t(x * 0x030201 + y * 0x010305);
    }
    at_once.fill(0, 0, kBackground);
    deferred.fill_deferred(kBackground);
    EXPECT_EQ(s.draw(deferred), s.draw(at_once)) << s.name << ": what was read back";
    EXPECT_EQ(deferred.last_fill_colour(), at_once.last_fill_colour()) << s.name;
    const QImage& a = at_once.image();
    const QImage& d = deferred.image();
    int differ = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) differ += a.pixel(x, y) != d.pixel(x, y);
    EXPECT_EQ(differ, 0) << s.name;
    QImage copied(kW, kH, QImage::Format_RGB32);
    {
      QPainter p(&copied);
      deferred.copy_to_dc(p, kW, kH);
    }
    EXPECT_EQ(copied, a.convertToFormat(QImage::Format_RGB32)) << s.name << ": copied out";
  }
}

TEST(Sprites, KeyColourAndEdges) {
  tbmp_buf sprite(4, 3);
  sprite.fill(0, 0, 0xFF00FF00);
  sprite.set_pixel_at(sprite.pixel_index(1, 1), 0xFF000001);  // the key
  white b(10, 10);
  b.draw_sprite(sprite, 8, -1, true, 0xFF000001);  // over the right and top edges
  pixel_set expected;
  for (int x = 8; x < 10; ++x)
    for (int y = 0; y < 2; ++y)
      if (!(x == 9 && y == 0)) expected.insert({x, y});
  EXPECT_EQ(changed(b), expected);
}

TEST(Copies, AlphaIsIgnoredOnTheWayOut) {
  tbmp_buf b(4, 4);
  b.fill(0, 0, 0x00123456);  // alpha 0, as faded pixels are written
  QImage target(4, 4, QImage::Format_ARGB32);
  target.fill(0);
  {
    QPainter p(&target);
    b.copy_to_dc(p, 4, 4);
  }
  EXPECT_EQ(target.pixel(2, 2), 0xFF123456u);

  QImage source(3, 3, QImage::Format_RGB32);
  source.fill(0xFFABCDEF);
  b.copy_from_dc(source, 2, 2, 1, 1);
  EXPECT_EQ(b.get_pixel_at(b.pixel_index(1, 1)) & 0xFFFFFF, 0xABCDEFu);
  EXPECT_EQ(b.get_pixel_at(b.pixel_index(2, 2)) & 0xFFFFFF, 0xABCDEFu);
  EXPECT_EQ(b.get_pixel_at(b.pixel_index(3, 3)), 0x00123456u);
}

TEST(Scale3x, RoundsCornersAndReadsTheLastRowAsEmpty) {
  tbmp_buf b(20, 20);
  b.set_clip(20, 20);
  b.fill(0, 0, 0);
  const pixel_t v = 0xFF0000FF;
  b.fill(4, 4, v);
  b.scale3x(4, 4);
  // Source (1, 1) has V all round: its block is all V.
  for (int y = 3; y < 6; ++y)
    for (int x = 3; x < 6; ++x) EXPECT_EQ(b.get_pixel(x, y), v) << x << "," << y;
  // Source (0, 0) has nothing above and left: a rounded corner.
  const pixel_t corner[9] = {0, 0, v, 0, v, v, v, v, v};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(b.get_pixel(i % 3, i / 3), corner[i]) << i;
  // Column 3 of the source reads as 0: its block is empty.
  EXPECT_EQ(b.get_pixel(10, 4), 0u);

  tbmp_buf c(10, 10);
  c.set_clip(10, 10);
  c.fill(0, 0, v);
  c.scale3x(10, 5);  // as wide as the clip: nothing
  EXPECT_EQ(c.get_pixel(9, 9), v);
}

// The enlargement rule written out plainly, pixel by pixel, as the oracle of the fast one.
void scale3x_reference(std::vector<pixel_t>& out, int bw, int bh, int cw, int ch, const std::vector<pixel_t>& in,
                       int w, int h) {
  auto at = [&](int c, int r) -> pixel_t { return c < 0 || r < 0 || c >= w - 1 || r >= h - 1 ? 0 : in[r * bw + c]; };
  for (int r = 0; r < h && 3 * r < ch - 1; ++r)
    for (int c = 0; c < w && 3 * c < cw - 1; ++c) {
      const pixel_t A = at(c - 1, r - 1), B = at(c, r - 1), C = at(c + 1, r - 1), D = at(c - 1, r), E = at(c, r),
                    F = at(c + 1, r), G = at(c - 1, r + 1), H = at(c, r + 1), I = at(c + 1, r + 1);
      pixel_t e[9];
      for (pixel_t& x : e) x = E;
      if (!(B == H || D == F)) {
        e[0] = D == B ? D : E;
        e[1] = (D == B && E != C) || (B == F && E != A) ? B : E;
        e[2] = B == F ? F : E;
        e[3] = (D == B && E != G) || (D == H && E != A) ? D : E;
        e[5] = (B == F && E != I) || (H == F && E != C) ? F : E;
        e[6] = D == H ? D : E;
        e[7] = (D == H && E != I) || (H == F && E != G) ? H : E;
        e[8] = H == F ? F : E;
      }
      for (int i = 0; i < 9; ++i) {
        const int x = 3 * c + i % 3, y = 3 * r + i / 3;
        if (x < bw && y < bh) out[y * bw + x] = e[i];
      }
    }
}

TEST(Scale3x, MatchesThePlainRuleOnPatternsUpToTheBufferEdges) {
  struct size_case {
    int bw, bh, cw, ch, w, h;
  };
  const size_case cases[] = {
      {60, 50, 60, 50, 19, 15},  // the enlargement fits
      {40, 31, 40, 31, 19, 15},  // it runs past the right and bottom edges
      {45, 45, 30, 45, 12, 12},  // the clip stops it before the buffer does
  };
  std::mt19937 random(7);
  for (const auto& c : cases) {
    tbmp_buf b(c.bw, c.bh);
    b.set_clip(c.cw, c.ch);
    std::vector<pixel_t> in(size_t(c.bw * c.bh));
    for (int y = 0; y < c.bh; ++y)
      for (int x = 0; x < c.bw; ++x) {
        // Few colours, so that the neighbour comparisons take both ways.
        const pixel_t v = 0xFF000000u | pixel_t(random() % 3) * 0x404040u;
        in[size_t(y * c.bw + x)] = v;
        b.set_pixel_at(b.pixel_index(x, y), v);
      }
    std::vector<pixel_t> expected = in;
    scale3x_reference(expected, c.bw, c.bh, c.cw, c.ch, in, c.w, c.h);
    b.scale3x(c.w, c.h);
    int wrong = 0;
    for (int y = 0; y < c.bh; ++y)
      for (int x = 0; x < c.bw; ++x) wrong += b.get_pixel_at(b.pixel_index(x, y)) != expected[size_t(y * c.bw + x)];
    EXPECT_EQ(wrong, 0) << c.bw << "x" << c.bh;
  }
}

TEST(TextList, CollisionMargins) {
  vz::text_rect_list list;
  list.set_area(400, 300);
  list.add({100, 50, 140, 62});
  const struct {
    const char* name;
    vz::text_rect r;
    bool collides;
  } cases[] = {
      {"ends 2 before the left edge", {58, 50, 98, 62}, true},
      {"ends 3 before the left edge", {57, 50, 97, 62}, false},
      {"starts 3 before the right edge", {137, 50, 177, 62}, false},
      {"starts 4 before the right edge", {136, 50, 176, 62}, true},
      {"2 above", {100, 36, 140, 48}, true},
      {"3 above", {100, 35, 140, 47}, false},
      {"3 into the bottom", {100, 59, 140, 71}, false},
      {"far away", {300, 200, 340, 212}, false},
      {"off the buffer, overlapping", {-500, -500, 1000, 1000}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(list.collides(c.r), c.collides) << c.name;
  list.clear();
  EXPECT_FALSE(list.collides({100, 50, 140, 62}));
}

TEST(TextList, GridFindsNeighboursInOtherCells) {
  vz::text_rect_list list;
  list.set_area(1000, 1000);
  list.add({60, 60, 70, 70});  // one cell
  EXPECT_TRUE(list.collides({66, 66, 200, 200}));
  list.add({-900, 500, -800, 512});  // left of the buffer
  EXPECT_TRUE(list.collides({-850, 505, -840, 515}));
  list.add({0, 0, 5000, 12});  // across every column
  EXPECT_TRUE(list.collides({990, 2, 995, 8}));
}

class Labels : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::qt_gui_app(); }
};

TEST_F(Labels, SecondLabelTooCloseIsSuppressed) {
  white b(400, 200);
  const QSize size = b.text_size("Beacon 12", false);
  ASSERT_GT(size.width(), 0);
  EXPECT_TRUE(b.text_out(200, 100, "Beacon 12", 0, vz::kTextCentred, false, false, false, false));
  EXPECT_FALSE(changed(b).empty());
  // Ending 2 pixels before the first label's left edge: suppressed; 3 pixels: drawn.
  EXPECT_FALSE(b.text_out_ending_at(198, 100, "Beacon 12", 0, vz::kTextCentred, false, false, false));
  EXPECT_TRUE(b.text_out_ending_at(197, 100, "Beacon 12", 0, vz::kTextCentred, false, false, false));
  // Starting 3 pixels before its right edge: drawn.
  EXPECT_TRUE(b.text_out(200 + size.width() - 3, 100, "Beacon 12", 0, vz::kTextCentred, false, false, false, false));
  // Without the test a label is drawn anyway; a fill starts the frame's list afresh.
  EXPECT_TRUE(b.text_out(200, 100, "Beacon 12", 0, vz::kTextCentred, false, false, false, true));
  EXPECT_EQ(b.texts().rects().size(), 4u);
  b.fill(0, 0, kWhite);
  EXPECT_TRUE(b.texts().rects().empty());
  EXPECT_TRUE(b.text_out(200, 100, "Beacon 12", 0, vz::kTextCentred, false, false, false, false));
}

TEST_F(Labels, PlacementByFormatAndCentring) {
  white b(400, 200);
  const QSize size = b.text_size("12.5 m", true);
  b.text_out(200, 100, "12.5 m", 0, vz::kTextEndsAtX, false, false, true, true);
  EXPECT_EQ(b.texts().rects().back().right, 200);
  b.text_out(200, 100, "12.5 m", 0, vz::kTextCentred, true, true, true, true);
  EXPECT_EQ(b.texts().rects().back().left, 200 - size.width() / 2);
  EXPECT_EQ(b.texts().rects().back().top, 100 - size.height() / 2);
  b.text_out(200, 100, "12.5 m", 0, vz::kTextRight, false, false, true, true);
  EXPECT_EQ(b.texts().rects().back().left, 200);
  // Texts are cut to 255 characters.
  const std::string long_text(400, 'W');
  EXPECT_EQ(b.text_size(long_text, false), b.text_size(long_text.substr(0, 255), false));
}

TEST_F(Labels, TextIsDrawnInItsColour) {
  white b(200, 60);
  b.text_out(100, 30, "MMMM", kRed, vz::kTextCentred, true, true, true, false);
  bool red = false;
  for (const auto& [x, y] : changed(b)) {
    const pixel_t p = b.get_pixel(x, y);
    if ((p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) < 60 && (p & 0xFF) < 60) red = true;
  }
  EXPECT_TRUE(red);
}

// Labels are laid out once and kept: what is drawn must be what drawing the text afresh
// with the painter gives, pixel for pixel, in both fonts, the first time and again, and after
// the kept layouts were dropped for being too many.
TEST_F(Labels, KeptLayoutsDrawWhatThePainterDraws) {
  QFont plain(QStringLiteral("Arial"));
  plain.setPixelSize(10);
  const auto direct = [](const QFont& font, const QString& text, QPoint at) {
    QImage image(240, 40, QImage::Format_ARGB32);
    image.fill(kWhite);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(QColor(0, 0, 255));
    p.drawText(QPoint(at.x(), at.y() + QFontMetrics(font).ascent()), text);
    return image;
  };
  const auto drawn = [](const tbmp_buf& b) {
    QImage image(b.width(), b.height(), QImage::Format_ARGB32);
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x) image.setPixel(x, y, b.get_pixel_at(b.pixel_index(x, y)));
    return image;
  };
  white b(240, 40);
  for (const char* text : {"Beacon 12", "x=12.345 y=-0.500", "<b>7</b> & 8", "Ünïcode 3 m", "iiiiWWWW"})
    for (const bool bold : {false, true})
      for (int round = 0; round < 3; ++round) {
        if (round == 2)  // more texts than are kept: the layouts start again
          for (int i = 0; i < 5000; ++i) b.text_size("label " + std::to_string(i), bold);
        b.fill(0, 0, kWhite);
        b.text_out(13, 11, text, 0xFF0000, vz::kTextRight, false, false, bold, true);
        const QImage want = direct(bold ? vz::bold_map_font() : plain, QString::fromUtf8(text), {13, 11});
        EXPECT_EQ(drawn(b).convertToFormat(QImage::Format_RGB32), want.convertToFormat(QImage::Format_RGB32))
            << text << (bold ? " bold" : " plain") << " round " << round;
        EXPECT_EQ(b.text_size(text, bold),
                  QSize(QFontMetrics(bold ? vz::bold_map_font() : plain).horizontalAdvance(QString::fromUtf8(text)),
                        QFontMetrics(bold ? vz::bold_map_font() : plain).height()));
      }
}

}  // namespace
