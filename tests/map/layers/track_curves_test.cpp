// Track curves on the map: what a hidden or missing device draws, the picked fix's marker
// (heading arrow or star) and its velocity arrow, and the quality colours.
#include "map/layers/track_curves.h"

#include <gtest/gtest.h>

#include "base/settings/global_params.h"
#include "map/engine/map_canvas.h"
#include "support/qt_gui_app.h"

using namespace vz;

namespace {

constexpr pixel_t kWhite = 0xFFFFFFFF;

// Plays one tracked device, 9. Only channel 4 yields points, and the join points and ring fixes
// add nothing, so post is the sole supply of curve points.
struct fake_curves : track_curve_source {
  std::vector<int> tracked = {9};
  bool shown = true;
  map_curve_pick the_pick;
  track_curve_fix fix;
  std::vector<track_curve_point> post;
  bool curves_active() override { return true; }
  std::vector<int> tracked_devices() override { return tracked; }
  map_curve_pick pick() override { return the_pick; }
  bool shown_on_map(int) override { return shown; }
  double newest_fix_ms(int) override { return 10000; }
  bool fix_fresh(int) override { return true; }
  bool has_fix_samples(int) override { return true; }
  bool layer_on(int) override { return false; }
  bool rhu_known() override { return true; }
  void channel_points(int, int channel, double, double, std::vector<track_curve_point>& out) override {
    if (channel == 4) out = post;
  }
  void join_points(int, double, double, std::vector<track_curve_point>&) override {}
  void ring_fixes(int, int, double, double, std::vector<track_curve_fix>&) override {}
  // Succeeds whatever the_pick holds, so whether a fix counts as picked is told by pick() alone.
  bool picked_fix(track_curve_fix& out) override {
    out = fix;
    return true;
  }
  color_t gap_fill_colour() override { return 0x808080; }
};

struct TrackCurves : ::testing::Test {
  tbmp_buf buf{600, 400};
  taffine_transform_screen view;
  map_canvas canvas{buf, view, 600, 400};
  // The curves item is constructed from robot and source, so both must be declared before it.
  tdrawitem_robot_main robot{nullptr, 0, 0, 0};
  fake_curves source;
  tdrawitem_us_curves curves{nullptr, robot, source};

  TrackCurves() {
    testsupport::qt_gui_app();
    gparams().map_track_mode = 0;  // every fix of the picked device shown
    buf.set_clip(600, 400);
    buf.fill(0, 0, kWhite);
    view.set_scale(100);
    view.set_offset({-100, 200, 0});  // the world origin at panel (100, 200)
    // The curve climbs from panel (100, 200) to (200, 150) and runs on to (300, 150). The fix sits
    // at (200, 200), 50 pixels below it, so the curve misses the pixels probed around the fix.
    source.post = {{{0, 0, 0}, true, 0, 9000}, {{1, 0.5, 0}, true, 0, 9500}, {{2, 0.5, 0}, true, 0, 10000}};
    source.fix.p = {1, 0, 0};
    source.fix.time_ms = 9800;
  }
  // Counts the pixels that differ from the background, so 0 means that nothing at all was painted.
  size_t drawn() const {
    size_t n = 0;
    for (int y = 0; y < buf.height(); ++y)
      for (int x = 0; x < buf.width(); ++x) n += buf.get_pixel(x, y) != kWhite;
    return n;
  }
  // The pixel at a panel offset from the picked fix.
  pixel_t near_fix(int dx, int dy) {
    const tvector_3d s = view.forward_point(source.fix.p);
    return buf.get_pixel(int(std::lround(s.x)) + dx, int(std::lround(s.y)) + dy);
  }
  // Names device 9 and the time 9800, the same as source.fix.time_ms; keep the two in step.
  void pick() {
    source.the_pick = {true, 9, 9800};
  }
  ~TrackCurves() override { gparams() = saved_; }

 private:
  // Initialised before the constructor body runs, so it holds the settings from before
  // map_track_mode is changed. The destructor puts them back, since gparams() is shared with other
  // tests.
  global_params saved_ = gparams();
};

}  // namespace

// The buffer is not cleared between the draws: the first two must leave it blank, and the third
// shows that the same set-up does paint once the device is shown.
TEST_F(TrackCurves, nothing_is_drawn_without_a_tracked_device_or_for_a_hidden_one_without_a_pick) {
  source.tracked.clear();
  curves.draw(canvas, 0);
  EXPECT_EQ(drawn(), 0u);
  source.tracked = {9};
  source.shown = false;
  curves.draw(canvas, 0);
  EXPECT_EQ(drawn(), 0u);
  source.shown = true;
  curves.draw(canvas, 0);
  EXPECT_GT(drawn(), 0u);
}

TEST_F(TrackCurves, a_picked_fix_without_heading_shows_the_star_and_with_one_the_blue_arrow) {
  source.shown = false;  // a pick draws the picked device all the same
  pick();
  source.fix.heading = kNoCurveHeading;
  curves.draw(canvas, 0);
  const pixel_t star = color_to_dib(0x0158DC), blue = color_to_dib(0xFF0000);
  EXPECT_EQ(near_fix(0, -12), star);  // a spoke straight up (world +y)
  // Clears the star first, as its leftover pixels would otherwise fail the last check below.
  buf.fill(0, 0, kWhite);
  source.fix.heading = 0;  // 0 degrees: the arrow points along +90, up the panel
  curves.draw(canvas, 0);
  EXPECT_EQ(near_fix(0, -18), blue);
  EXPECT_NE(near_fix(0, -12), star);
}

TEST_F(TrackCurves, the_velocity_arrow_needs_more_than_5_cm_a_second_and_stops_at_180_pixels) {
  pick();
  const pixel_t red = color_to_dib(0x0000DC);
  // The probes lie to the right of the fix, along +x. At 60 pixels per unit of speed, 100 falls
  // inside the 120-pixel arrow and 170 beyond it; 170 and 190 straddle the cap of 180.
  struct speed_case {
    double vx;
    bool at_100, at_170, at_190;
  };
  const speed_case cases[] = {
      {0.05, false, false, false},
      {2, true, false, false},  // 120 pixels
      {4, true, true, false},   // 240 pixels, capped at 180
  };
  for (const auto& c : cases) {
    buf.fill(0, 0, kWhite);
    source.fix.vx = c.vx;
    curves.draw(canvas, 0);
    EXPECT_EQ(near_fix(100, 0) == red, c.at_100) << c.vx;
    EXPECT_EQ(near_fix(170, 0) == red, c.at_170) << c.vx;
    EXPECT_EQ(near_fix(190, 0) == red, c.at_190) << c.vx;
  }
}

TEST(post_track_colour, the_quality_moves_the_colour_from_base_through_middle_to_high) {
  EXPECT_EQ(post_track_colour(0), 0x0B86B8u);
  // A quality this close to 0 keeps the exact base colour, although a straight blend would already
  // take green from 134 to 133.48.
  EXPECT_EQ(post_track_colour(0.005f), 0x0B86B8u);
  EXPECT_EQ(post_track_colour(1), 0x1E1E96u);
  EXPECT_EQ(post_track_colour(2), 0x141414u);
  // Qualities above 2 stay at the colour of 2.
  EXPECT_EQ(post_track_colour(7), 0x141414u);
  // Red is the low byte of a color_t, so halfway it is (184 + 150) / 2 = 167.
  const color_t half = post_track_colour(0.5f);
  EXPECT_EQ(red_of(half), std::lround((0xB8 + 0x96) / 2.0));
}
