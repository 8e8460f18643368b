// The map view's own track, fed by the live fixes of its mobile beacons as the program feeds
// it, on the modem's clock and in the settings' track window: drawn from its kept layer
// while the window fades out the track's old end, every frame of the map equals the frame
// of a second view that draws every dot anew.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "map/view/device_item.h"
#include "map/view/track_dots.h"
#include "map_view_fixture.h"

namespace {

// The modem's clock, moved on by the test; every fix is accepted.
struct modem_clock : vz::map_position_rules_stand_in {
  modem_clock() : vz::map_position_rules_stand_in("test: the modem's clock") {}
  int64_t ms = 1700000000000;
  bool modem_clock_ms(int64_t& out) override {
    out = ms;
    return true;
  }
  bool inertial_fixes_accepted() override { return true; }
};

class TrackLayerOnMapView : public maptest::map_view_test {
 protected:
  static constexpr int kRoviks = 4, kFrameMs = 10;
  TrackLayerOnMapView() {
    links.positions = &clock;
    vz::gparams().dots_timeout = 14;
    for (int a = 10; a < 10 + kRoviks; ++a) {
      devices.states[a] = {};
      devices.states[a].active = devices.states[a].rovik = true;
      devices.states[a].marker_colour = 0x2040C0 + uint32_t(a) * 0x1010;
    }
    make_view();
    fresh = std::make_unique<vz::trobot_map_view>(links, fresh_transform);
    fresh->set_panel(&panel);
    fresh->create_map_items();
    fresh->track_path(0)->reuse_drawn_dots = false;
    // The toolbar's dot size of 8 cm: a fading dot's halo reaches past its disc.
    view->track_path(0)->toolbar_dot_size = fresh->track_path(0)->toolbar_dot_size = 0.08;
    for (vz::taffine_transform_screen* t : {&transform, &fresh_transform}) {
      t->set_scale(200);
      t->set_offset({-400, 300, 0});
    }
  }
  // One fix of every mobile beacon, the same on both views, somewhere on the panel.
  void fixes() {
    for (int a = 10; a < 10 + kRoviks; ++a) {
      const float x = float(pos(rng)), y = float(pos(rng)) * 0.75f;
      for (vz::trobot_map_view* v : {view.get(), fresh.get()})
        v->get_or_create_device_item(a, 0)->update_device_position(x, y, 0, 0, 100, vz::kFixStream, false);
    }
  }
  // Pixels of the two views' frames that differ.
  int frame() {
    buf.fill(0, 0, kBackground);
    view->render_map_view(buf, 0);
    fresh_buf.fill(0, 0, kBackground);
    fresh->render_map_view(fresh_buf, 0);
    int differ = 0;
    for (int y = 0; y < buf.height(); ++y)
      for (int x = 0; x < buf.width(); ++x) differ += buf.row_pixels(y)[x] != fresh_buf.row_pixels(y)[x];
    return differ;
  }
  modem_clock clock;
  vz::taffine_transform_screen fresh_transform;
  std::unique_ptr<vz::trobot_map_view> fresh;
  vz::tbmp_buf fresh_buf{801, 601};
  std::mt19937 rng{3};
  std::uniform_real_distribution<double> pos{-1.95, 1.95};
};

TEST_F(TrackLayerOnMapView, EveryFrameEqualsAFullDrawWhileTheTrackWindowFadesOutTheOldEnd) {
  fresh_buf.set_clip(801, 601);
  // The window's 14 s of track at 100 fixes a second per beacon, its oldest about to leave.
  for (int i = 0; i < 1395; ++i) {
    fixes();
    clock.ms += kFrameMs;
  }
  int kept_frames = 0;
  constexpr int kFrames = 300;
  for (int n = 0; n < kFrames; ++n) {
    clock.ms += kFrameMs;
    fixes();
    const int differ = frame();
    ASSERT_EQ(differ, 0) << "frame " << n;
    const size_t walked = view->track_path(0)->dots_walked_last_frame();
    kept_frames += walked * 2 < fresh->track_path(0)->dots_walked_last_frame();
  }
  EXPECT_GT(fresh->track_path(0)->dots_walked_last_frame(), 5000u) << "the window holds the track";
  EXPECT_GE(kept_frames, kFrames - 5) << "frames drawn from the kept layer";
}

}  // namespace
