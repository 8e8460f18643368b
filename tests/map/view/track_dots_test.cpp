#include "map/view/track_dots.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "base/settings/global_params.h"
#include "map/engine/bmp_buf.h"
#include "map/engine/map_canvas.h"
#include "map/engine/map_view_transform.h"
#include "map/view/flexible_dots.h"
#include "support/qt_gui_app.h"

namespace {

using vz::tdrawitem_dotted_path;
using vz::track_dot;

// A host whose clock is far from the PC's (as a modem's clock is) and steps by hand.
struct fake_host : vz::track_dot_host {
  double now = 1.7e9;
  std::set<uint8_t> hidden;
  int mode = 0;
  std::vector<const track_dot*> forgotten;
  double dot_clock_now() override { return now; }
  bool track_shown(uint8_t s) override { return !hidden.count(s); }
  int track_mode() override { return mode; }
  vz::color_t background_colour() override { return 0xFFFFFF; }
  double dots_timeout() override { return 0; }
  void forget_dot(uint8_t, const track_dot* d) override { forgotten.push_back(d); }
  // The floors and the live tracks.
  bool floor_shown = true;
  bool z_visible(int32_t) override { return floor_shown; }
  uint64_t tick = 5000000;
  uint64_t tick_ms() override { return tick; }
  bool pick = false;
  bool curve_pick_active() override { return pick; }
  struct fix {
    int64_t device_time;
    uint64_t tick;
  };
  std::map<uint8_t, fix> fixes;
  bool last_track_fix(uint8_t a, int64_t& device_time, uint64_t& arrival) override {
    auto it = fixes.find(a);
    if (it == fixes.end()) return false;
    device_time = it->second.device_time;
    arrival = it->second.tick;
    return true;
  }
  std::set<uint8_t> fresh;
  bool track_fix_fresh(uint8_t a) override { return fresh.count(a) > 0; }
  bool postproc = false;
  std::map<uint8_t, uint64_t> postproc_newest;
  uint64_t covered_until = 0;
  bool post_processing_enabled() override { return postproc; }
  bool post_processed_track(uint8_t a, uint64_t& newest) override {
    auto it = postproc_newest.find(a);
    if (it == postproc_newest.end()) return false;
    newest = it->second;
    return true;
  }
  bool fix_buffer_covers(uint8_t, uint64_t t) override { return t <= covered_until; }
};

constexpr vz::pixel_t kWhite = 0xFFFFFFFF;

class TrackDots : public ::testing::Test {
 protected:
  TrackDots() {
    testsupport::qt_gui_app();
    t.set_scale(100);
    t.set_offset({-100, 100, 0});  // the origin at the middle of the buffer
    buf.set_clip(200, 200);
  }
  // Pixels that are not the white background after one draw.
  int drawn_pixels() {
    buf.fill(200, 200, kWhite);
    vz::map_canvas canvas(buf, t, 200, 200);
    path.draw(canvas, 0);
    int n = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) n += buf.get_pixel(x, y) != kWhite;
    return n;
  }
  track_dot* add(uint8_t source, double x, int32_t lifetime, int32_t flags = 0, int32_t label = -1) {
    return path.add_dot(source, {x, 0, 0}, 0xFF0000, lifetime, vz::kDotNormal, label, flags, 0, 0, 0);
  }
  fake_host host;
  tdrawitem_dotted_path path{nullptr, host, 8};
  vz::taffine_transform_screen t;
  vz::tbmp_buf buf{200, 200};
};

TEST_F(TrackDots, LifetimesOfZeroAndBelow) {
  struct row {
    int32_t lifetime;
    double later;
    bool drawn;
  } rows[] = {{0, 0, false}, {5, 4, true}, {5, 6, false}, {-1, 100000, true}, {-1, 100600, false}};
  for (const row& r : rows) {
    path.clear();
    const double start = host.now;
    add(1, 0, r.lifetime);
    host.now = start + r.later;
    EXPECT_EQ(drawn_pixels() > 0, r.drawn) << r.lifetime << " after " << r.later;
    host.now = start;
  }
}

TEST_F(TrackDots, AZeroLifetimeDotIsTheFirstRewritten) {
  track_dot* gone = add(1, 0, 0);
  track_dot* again = add(1, 0.2, 10);
  EXPECT_EQ(again, gone);
  EXPECT_EQ(path.record_count(), 1u);
}

TEST_F(TrackDots, AnExpiredNewestDotEndsTheDraw) {
  add(1, -0.5, 100);
  add(1, 0.5, 0);
  EXPECT_EQ(drawn_pixels(), 0);
}

TEST_F(TrackDots, TheRingIsBoundedAndDropsItsOldestLiveDot) {
  std::vector<track_dot*> dots;
  for (int i = 0; i < 20; ++i) dots.push_back(add(1, i * 0.01, 999));
  EXPECT_EQ(path.record_count(), 8u);
  // The first twelve were taken back from their device, oldest first.
  ASSERT_EQ(host.forgotten.size(), 12u);
  EXPECT_EQ(host.forgotten.front(), dots[0]);
  EXPECT_EQ(dots[8], dots[0]);
  EXPECT_EQ(dots[19], dots[11]);
}

TEST_F(TrackDots, ExpiredRecordsAreReusedBeforeTheRingGrows) {
  for (int i = 0; i < 5; ++i) add(1, 0, 1);
  host.now += 2;
  for (int i = 0; i < 5; ++i) add(1, 0, 1);
  EXPECT_EQ(path.record_count(), 5u);
}

// The dots are stamped with the path's clock; the operations that limit them must read
// the same clock, not the PC's.
TEST_F(TrackDots, LifetimeOperationsUseThePathClock) {
  add(1, 0, 999, 0, 7);
  path.limit_dot_lifetime(0, 10);
  host.now += 9;
  EXPECT_GT(drawn_pixels(), 0);
  host.now += 2;
  EXPECT_EQ(drawn_pixels(), 0);

  path.clear();
  add(2, 0, 999, 0, 7);
  path.expire_source_dots(7);
  host.now += 1;
  EXPECT_GT(drawn_pixels(), 0);
  host.now += 1.5;
  EXPECT_EQ(drawn_pixels(), 0);
}

TEST_F(TrackDots, MoveFixDotFindsTheRecentRestoredDot) {
  path.add_dot(3, {0, 0, 0}, 0xFF0000, 999, 0, -1, vz::kDotRestored, 0, 500, 0);
  path.add_dot(3, {0.1, 0, 0}, 0xFF0000, 999, 0, -1, vz::kDotRestored, 0, 600, 0);
  EXPECT_TRUE(path.move_fix_dot(3, 500, {1, 1, 0}));
  EXPECT_FALSE(path.move_fix_dot(4, 600, {1, 1, 0}));
  EXPECT_FALSE(path.move_fix_dot(3, 550, {1, 1, 0}));
  host.now += 5;  // long past the fill window
  EXPECT_FALSE(path.move_fix_dot(3, 500, {2, 2, 0}));
}

TEST_F(TrackDots, DeviceAndLayerFilters) {
  struct row {
    int32_t flags;
    int mode;
    bool source_hidden;
    bool drawn;
  } rows[] = {
      {0, 0, false, true},
      {0, 0, true, false},
      {vz::kDotAlwaysShown, 0, true, true},
      {vz::kDotInertialLayer, 1, false, false},
      {vz::kDotUltrasoundLayer, 1, false, true},
      {vz::kDotUltrasoundLayer, 2, false, false},
      {vz::kDotInertialLayer, 3, false, false},
      {vz::kDotInertialLayer | vz::kDotAlwaysShown, 3, false, true},
  };
  for (const row& r : rows) {
    path.clear();
    host.mode = r.mode;
    host.hidden.clear();
    if (r.source_hidden) host.hidden.insert(5);
    add(5, 0, 10, r.flags);
    EXPECT_EQ(drawn_pixels() > 0, r.drawn) << r.flags << " mode " << r.mode;
  }
}

TEST_F(TrackDots, HiddenDotsAreNotDrawnAndSuspendedPathsTakeNone) {
  add(1, 0, 10);
  path.hide_dots_near(1, {0.05, 0, 0}, 0.05, 0.01);
  EXPECT_EQ(drawn_pixels(), 0);
  path.set_suspended(true);
  EXPECT_EQ(add(1, 0, 10), nullptr);
  path.request_clear();
  EXPECT_NE(add(1, 0, 10), nullptr);
  EXPECT_EQ(path.record_count(), 1u);
}

TEST_F(TrackDots, RemovedFlaggedDotsLeaveTheRingAndTheirRecordsAreTakenAgain) {
  track_dot* first = add(1, 0, 999, vz::kDotRestored);
  track_dot* second = add(1, 0.1, 999, vz::kDotRestored);
  track_dot* kept = add(1, 0.2, 999);
  track_dot* newest = add(1, 0.3, 999, vz::kDotRestored);
  path.remove_flagged_dots(vz::kDotRestored);
  // The ring's first record stays; the cursor steps back to the dot before the newest.
  EXPECT_EQ(path.record_count(), 2u);
  EXPECT_EQ(path.newest_dot(), kept);
  EXPECT_EQ(host.forgotten, (std::vector<const track_dot*>{second, newest}));
  track_dot* next = add(1, 0.4, 999);
  EXPECT_TRUE(next == second || next == newest);
  EXPECT_EQ(path.record_count(), 3u);
  EXPECT_EQ(path.newest_dot(), next);
  (void)first;
  // The ring still closes: every kept dot is drawn.
  host.hidden.clear();
  EXPECT_GT(drawn_pixels(), 0);
  path.remove_flagged_dots(0);
  EXPECT_EQ(path.record_count(), 3u);
}

// The newest dots are drawn first and the older ones over them; a record freed from the ring
// must not bring the newest round again.
TEST_F(TrackDots, AfterAFlaggedDotLeavesTheOlderOfTwoCoveringDotsStaysOnTop) {
  track_dot* older = path.add_dot(1, {0, 0, 0}, 0xC00000, 999, vz::kDotNormal, -1, 0, 0, 0, 0);
  add(1, 0.5, 999, vz::kDotRestored);
  track_dot* newer = path.add_dot(1, {0, 0, 0}, 0x0000C0, 999, vz::kDotNormal, -1, 0, 0, 0, 0);
  path.remove_flagged_dots(vz::kDotRestored);
  ASSERT_NE(older->colour, newer->colour);
  buf.fill(200, 200, kWhite);
  vz::map_canvas canvas(buf, t, 200, 200);
  path.draw(canvas, 0);
  EXPECT_EQ(buf.get_pixel(100, 100), vz::color_to_dib(older->colour));
}

TEST_F(TrackDots, DotsOffTheShownFloorsAreNotDrawn) {
  add(1, 0, 10);
  host.floor_shown = false;
  EXPECT_EQ(drawn_pixels(), 0);
  host.floor_shown = true;
  EXPECT_GT(drawn_pixels(), 0);
}

// Ultrasound dots hidden by the layer mode come back while the device's inertial track is
// missing: by their fallback stamp, or by the track's silence or staleness.
TEST_F(TrackDots, HiddenUltrasoundDotsFallBack) {
  struct row {
    const char* name;
    bool fallback;
    int32_t stamp_setting;
    bool no_rhu;
    int32_t dot_flags;
    uint64_t fix_age_ms;  // 0: no fix
    bool fresh;
    bool drawn;
  } rows[] = {
      {"stamped", true, 1, true, vz::kDotFallbackStamp, 50, true, true},
      {"not stamped", true, 1, true, 0, 50, false, false},
      {"track silent", true, 0, true, 0, 20000, true, true},
      {"no track at all", true, 0, true, 0, 0, true, true},
      {"track speaks", true, 0, true, 0, 50, false, false},
      {"fix stale", true, 0, false, 0, 50, false, true},
      {"fix fresh", true, 0, false, 0, 50, true, false},
      {"fallback off", false, 0, true, vz::kDotFallbackStamp, 0, false, false},
  };
  host.mode = 2;
  for (const row& r : rows) {
    vz::global_params& g = vz::gparams();
    g.layers_us_fallback = r.fallback;
    g.us_fallback_stamp = r.stamp_setting;
    g.us_fallback_no_rhu = r.no_rhu;
    host.fixes.clear();
    if (r.fix_age_ms) host.fixes[5] = {0, host.tick - r.fix_age_ms};
    host.fresh.clear();
    if (r.fresh) host.fresh.insert(5);
    path.clear();
    add(5, 0, 10, vz::kDotUltrasoundLayer | r.dot_flags);
    EXPECT_EQ(drawn_pixels() > 0, r.drawn) << r.name;
  }
  vz::set_global_params_defaults();
}

// Once the track of an address falls silent, its ultrasound dots newer than its newest
// fix are stamped for the fallback, once per fix.
TEST_F(TrackDots, TheStampingPassMarksDotsNewerThanTheLastFix) {
  vz::set_global_params_defaults();
  const uint64_t silence = uint64_t(vz::gparams().rhu_silence_ms);
  host.fixes[6] = {1000, host.tick};
  EXPECT_FALSE(path.note_position_update(6));  // first seen now: nothing lies in the past
  EXPECT_FALSE(path.note_position_update(300));
  track_dot* before = path.add_dot(6, {0, 0, 0}, 0xFF0000, 999, 0, -1, vz::kDotUltrasoundLayer, 0, 900, 0);
  track_dot* after = path.add_dot(6, {0.1, 0, 0}, 0xFF0000, 999, 0, -1, vz::kDotUltrasoundLayer, 0, 1100, 0);
  track_dot* inertial = path.add_dot(6, {0.2, 0, 0}, 0xFF0000, 999, 0, -1, vz::kDotInertialLayer, 0, 1100, 0);
  track_dot* other = path.add_dot(7, {0.3, 0, 0}, 0xFF0000, 999, 0, -1, vz::kDotUltrasoundLayer, 0, 1100, 0);
  host.tick += silence / 2;
  EXPECT_FALSE(path.note_position_update(6));  // the track still speaks
  host.tick += silence;
  EXPECT_TRUE(path.note_position_update(6));
  EXPECT_FALSE(before->flags & vz::kDotFallbackStamp);
  EXPECT_TRUE(after->flags & vz::kDotFallbackStamp);
  EXPECT_FALSE(inertial->flags & vz::kDotFallbackStamp);
  EXPECT_FALSE(other->flags & vz::kDotFallbackStamp);
  // The same fix is not stamped twice.
  after->flags &= ~vz::kDotFallbackStamp;
  EXPECT_TRUE(path.note_position_update(6));
  EXPECT_FALSE(after->flags & vz::kDotFallbackStamp);
}

// While the operator picks a moment on the track curves the live dots are not drawn.
TEST_F(TrackDots, ACurvePickInterruptsTheLiveDots) {
  add(1, 0, 10);
  host.pick = true;
  EXPECT_EQ(drawn_pixels(), 0);
  EXPECT_FALSE(path.note_position_update(1));
  host.pick = false;
  EXPECT_GT(drawn_pixels(), 0);
}

// Inertial dots give way to the post-processed inertial track where it covers them.
TEST_F(TrackDots, ThePostProcessedTrackDecidesOverInertialDots) {
  struct row {
    const char* name;
    bool postproc;
    bool has_track;
    uint64_t fix_time;
    uint64_t covered_until;
    bool drawn;
  } rows[] = {
      {"newer than the processed track", true, true, 1500, 2000, true},
      {"covered by it", true, true, 500, 2000, false},
      {"older but not covered", true, true, 500, 400, true},
      {"no processed track yet", true, false, 500, 0, true},
      {"processing off", false, false, 500, 0, false},
      {"no fix time", true, true, 0, 2000, false},  // left to the layer mode, which hides it
  };
  vz::set_global_params_defaults();
  host.mode = 3;
  for (const row& r : rows) {
    host.postproc = r.postproc;
    host.postproc_newest.clear();
    if (r.has_track) host.postproc_newest[8] = 1000;
    host.covered_until = r.covered_until;
    path.clear();
    path.add_dot(8, {0, 0, 0}, 0xFF0000, 10, 0, -1, vz::kDotInertialLayer, 0, r.fix_time, 0);
    EXPECT_EQ(drawn_pixels() > 0, r.drawn) << r.name;
  }
}

// ---- Large tracks drawn from a kept layer ----

// A host whose view of the track the steps below change: the clock, the track window, the
// background, the hidden devices and the floor shown.
struct layer_host : vz::track_dot_host {
  double now = 1.7e9;
  double timeout = 0;
  vz::color_t background = 0xFFFFFF;
  std::set<uint8_t> hidden;
  bool floor_shown = true;
  double dot_clock_now() override { return now; }
  bool track_shown(uint8_t s) override { return !hidden.count(s); }
  int track_mode() override { return 0; }
  vz::color_t background_colour() override { return background; }
  double dots_timeout() override { return timeout; }
  void forget_dot(uint8_t, const track_dot*) override {}
  bool z_visible(int32_t) override { return floor_shown; }
};

// Two paths given the same dots, one keeping its drawn dots between frames and one drawing
// every dot in every frame, each over the same patterned picture.
struct layer_pair {
  static constexpr int kW = 320, kH = 240;
  layer_host host;
  tdrawitem_dotted_path kept, fresh;
  vz::taffine_transform_screen t;
  vz::tbmp_buf kept_buf{kW, kH}, fresh_buf{kW, kH};
  std::mt19937 rng{11};
  explicit layer_pair(size_t ring = tdrawitem_dotted_path::kDefaultMaxDots)
      : kept(nullptr, host, ring), fresh(nullptr, host, ring) {
    fresh.reuse_drawn_dots = false;
    t.set_scale(100);
    t.set_offset({-kW / 2.0, kH / 2.0, 0});
    kept_buf.set_clip(kW, kH);
    fresh_buf.set_clip(kW, kH);
  }
  // Dots of a few devices spread over the picture and a little past its edges.
  void add(int n, int32_t lifetime = 999, int32_t label = -1, uint32_t colour = 0xFF0000) {
    std::uniform_real_distribution<double> x(-1.65, 1.65), y(-1.25, 1.25);
    for (int i = 0; i < n; ++i) {
      const vz::tvector_3d p{x(rng), y(rng), 0};
      const uint8_t source = uint8_t(1 + i % 5);
      const vz::color_t c = colour + uint32_t(i % 5) * 0x2000;
      kept.add_dot(source, p, c, lifetime, vz::kDotNormal, label, 0, 0, 0, 0);
      fresh.add_dot(source, p, c, lifetime, vz::kDotNormal, label, 0, 0, 0, 0);
    }
  }
  static void draw(tdrawitem_dotted_path& path, vz::tbmp_buf& buf, const vz::taffine_transform_screen& t) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) buf.row_pixels(y)[x] = 0xFF000000u | uint32_t(x * 0x010203 + y * 0x030100);
    vz::map_canvas canvas(buf, t, kW, kH);
    path.draw(canvas, 0);
  }
  // Draws a frame of both; the number of pixels that differ.
  int frame() {
    draw(kept, kept_buf, t);
    draw(fresh, fresh_buf, t);
    int differ = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) differ += kept_buf.row_pixels(y)[x] != fresh_buf.row_pixels(y)[x];
    return differ;
  }
};

TEST(TrackDotLayer, KeepsThePixelsOfAFullDrawWhileDotsComeAndTheViewChanges) {
  testsupport::qt_gui_app();
  vz::set_global_params_defaults();
  layer_pair f;
  f.add(3000);
  struct step {
    const char* name;
    std::function<void(layer_pair&)> change;
    // Dots the first frame after the change walks on the kept path (-1: every live dot).
    int walked_first;
    // Dots the third frame walks: 0 once it draws from the layer again.
    int walked_third;
  };
  constexpr int kFullWalk = -1;
  const step steps[] = {
      {"a first frame", [](layer_pair&) {}, -1, 0},
      {"new dots", [](layer_pair& p) { p.add(40); }, 40, 0},
      {"one new dot", [](layer_pair& p) { p.add(1); }, 1, 0},
      {"a pan", [](layer_pair& p) { p.t.set_offset({-150, 110, 0}); }, -1, 0},
      {"a zoom", [](layer_pair& p) { p.t.set_scale(130); }, -1, 0},
      {"new dots after the zoom", [](layer_pair& p) { p.add(25); }, 25, 0},
      {"a dark background: the old dots get halos", [](layer_pair& p) { p.host.background = 0x101010; }, -1, 0},
      {"bright new dots over the halos", [](layer_pair& p) { p.add(60, 999, -1, 0x00FFFF); }, 60, 0},
      {"the white background again: the bright dots get halos", [](layer_pair& p) { p.host.background = 0xFFFFFF; },
       -1, 0},
      {"new dots under the halos", [](layer_pair& p) { p.add(60, 999, -1, 0x0000FF); }, 60, 0},
      // Black with the colour's top byte full: the pixel is all zero bits, as the layer's
      // uncovered pixels are.
      {"dots whose pixel is zero", [](layer_pair& p) { p.add(60, 999, -1, 0xFF000000); }, 60, 0},
      {"a first frame of dots whose pixel is zero", [](layer_pair& p) { p.t.set_offset({-140, 100, 0}); }, -1, 0},
      {"a device's colour",
       [](layer_pair& p) {
         p.kept.set_source_colour(2, 0x00A000);
         p.fresh.set_source_colour(2, 0x00A000);
       },
       -1, 0},
      {"a device hidden", [](layer_pair& p) { p.host.hidden = {3}; }, -1, 0},
      {"the floor hidden", [](layer_pair& p) { p.host.floor_shown = false; }, -1, kFullWalk},
      {"the floor shown", [](layer_pair& p) { p.host.floor_shown = true; }, -1, 0},
      {"a dot moved in place",
       [](layer_pair& p) {
         for (tdrawitem_dotted_path* path : {&p.kept, &p.fresh})
           const_cast<track_dot*>(path->newest_dot())->position = {0.1, 0.1, 0};
         vz::note_dots_changed_in_place();
       },
       -1, 0},
      {"a labelled dot", [](layer_pair& p) { p.add(1, 999, 7); }, -1, kFullWalk},
      {"the labelled dot's device removed",
       [](layer_pair& p) {
         p.kept.hide_source_dots(1);
         p.fresh.hide_source_dots(1);
         p.host.hidden.clear();
       },
       -1, 0},
      {"a track window that fades the oldest dots",
       [](layer_pair& p) {
         p.host.timeout = 20;
         p.host.now += 18.5;
         p.kept.fade_by_age = p.fresh.fade_by_age = true;
       },
       -1, kFullWalk},
      {"the window long enough again", [](layer_pair& p) { p.host.timeout = 1000; }, -1, 0},
      {"a short-lived dot", [](layer_pair& p) { p.add(1, 5); }, 1, 0},
      {"its end of life fading in", [](layer_pair& p) { p.host.now += 3.5; }, -1, kFullWalk},
      // A newest dot that expired ends the walk: nothing older shows.
      {"it expired", [](layer_pair& p) { p.host.now += 2; }, 0, 0},
      {"new dots over the expired one", [](layer_pair& p) { p.add(30); }, 30, 30},
  };
  for (const step& s : steps) {
    s.change(f);
    EXPECT_EQ(f.frame(), 0) << s.name << ": the first frame";
    if (s.walked_first >= 0) EXPECT_EQ(f.kept.dots_walked_last_frame(), size_t(s.walked_first)) << s.name;
    EXPECT_EQ(f.frame(), 0) << s.name << ": the second frame";
    EXPECT_EQ(f.frame(), 0) << s.name << ": the third frame";
    if (s.walked_third == kFullWalk)
      EXPECT_GT(f.kept.dots_walked_last_frame(), 2000u) << s.name << ": nothing kept";
    else
      EXPECT_EQ(f.kept.dots_walked_last_frame(), size_t(s.walked_third)) << s.name << ": the third frame";
  }
}

// A live track: a few dots come in every 10 ms frame while the track window fades out its
// oldest 2 s and drops what is older, so the kept layer's oldest dots keep passing into the
// fading end and the next layer takes over. Every frame's pixels equal a full draw's.
TEST(TrackDotLayer, KeepsThePixelsOfAFullDrawWhileTheTrackWindowFadesOutItsOldEnd) {
  testsupport::qt_gui_app();
  vz::set_global_params_defaults();
  constexpr double kFrame = 0.01;
  constexpr int kPerFrame = 4, kFrames = 500;
  struct row {
    const char* name;
    vz::color_t background;
    // What happens before the frame of the number.
    std::function<void(layer_pair&, int)> event;
    // The fewest frames that walk under half of the live dots.
    int least_kept_frames;
    size_t ring = tdrawitem_dotted_path::kDefaultMaxDots;
  } rows[] = {
      {"a white background: the fading dots take halos", 0xFFFFFF, nullptr, kFrames - 5},
      {"a dark background", 0x101010, nullptr, kFrames - 5},
      {"bright dots on white: halos from the start",
       0xFFFFFF,
       [](layer_pair& p, int frame) {
         if (frame % 2 == 0) p.add(2, 999, -1, 0x00FFFF);
       },
       kFrames - 5},
      {"a device hidden and shown again",
       0xFFFFFF,
       [](layer_pair& p, int frame) {
         if (frame == 150) p.host.hidden = {2};
         if (frame == 260) p.host.hidden.clear();
       },
       kFrames - 10},
      {"the clock stands for a while",
       0xFFFFFF,
       [](layer_pair& p, int frame) {
         if (frame >= 200 && frame < 280) p.host.now -= kFrame;
       },
       kFrames - 5},
      {"the clock jumps on past the next layer's time",
       0xFFFFFF,
       [](layer_pair& p, int frame) {
         if (frame == 120 || frame == 300) p.host.now += 1.7;
       },
       kFrames - 10},
      // Labels are drawn between the discs: what is older than a labelled dot is drawn
      // dot by dot in every frame.
      {"a labelled dot in the track",
       0xFFFFFF,
       [](layer_pair& p, int frame) {
         if (frame == 100) p.add(1, 999, 7);
       },
       0},
      // The ring holds fewer dots than the window: each new dot takes the record of the
      // oldest, which the layer holds.
      {"a ring smaller than the window", 0xFFFFFF, nullptr, 0, 3000},
  };
  for (const row& r : rows) {
    layer_pair f(r.ring);
    f.host.background = r.background;
    f.host.timeout = 14;
    // Dots large enough for their halos to reach past them.
    f.kept.toolbar_dot_size = f.fresh.toolbar_dot_size = 0.08;
    // The window's 14 s of track, its oldest dots about to leave.
    for (int i = 0; i < 1395; ++i) {
      f.add(kPerFrame);
      f.host.now += kFrame;
    }
    int kept_frames = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
      f.host.now += kFrame;
      if (r.event) r.event(f, frame);
      f.add(kPerFrame);
      const int differ = f.frame();
      EXPECT_EQ(differ, 0) << r.name << ": frame " << frame;
      if (differ != 0) break;
      kept_frames += f.kept.dots_walked_last_frame() * 2 < f.fresh.dots_walked_last_frame();
    }
    EXPECT_GE(kept_frames, r.least_kept_frames) << r.name;
  }
}

TEST(TrackDotLayer, ASmallTrackOrAShadedBufferIsDrawnDotByDot) {
  testsupport::qt_gui_app();
  vz::set_global_params_defaults();
  struct row {
    const char* name;
    int dots;
    bool fade;
  } rows[] = {{"below the layer's least", int(tdrawitem_dotted_path::kLayerMinDots) - 1, false},
              {"a buffer shading its hits", 3000, true}};
  for (const row& r : rows) {
    layer_pair f;
    f.add(r.dots);
    if (r.fade) {
      // The dots' own colour is the one the fade shades: every hit changes the picture.
      f.kept_buf.fade_on(50, 0xFF0000, 0xFFFFFF);
      f.fresh_buf.fade_on(50, 0xFF0000, 0xFFFFFF);
    }
    for (int frame = 0; frame < 3; ++frame) {
      if (r.fade) f.kept_buf.clear_fade_if_on(), f.fresh_buf.clear_fade_if_on();
      EXPECT_EQ(f.frame(), 0) << r.name << " frame " << frame;
    }
    EXPECT_GE(f.kept.dots_walked_last_frame(), size_t(r.dots) - 1) << r.name;
  }
}

// ---- The device's ring of recent dots ----

class FlexibleDots : public ::testing::Test {
 protected:
  track_dot* dot(int i) {
    while (int(dots.size()) <= i) dots.emplace_back();
    dots[size_t(i)].position = {double(i), 0, 0};
    return &dots[size_t(i)];
  }
  std::deque<track_dot> dots;
  vz::tflexible_dots_buffer ring;
};

TEST_F(FlexibleDots, WrapsAtTenAndOverwritesTheOldest) {
  EXPECT_EQ(ring.length(), 10);
  for (int i = 0; i < 11; ++i) ring.add(1000 + i * 100, dot(i));
  EXPECT_EQ(ring.write_pos(), 1);
  EXPECT_EQ(ring.at(0).dot, dot(10));
  EXPECT_EQ(ring.at(1).time_ms, 1100);
}

TEST_F(FlexibleDots, MatchesWithinFourMillisecondsNotFive) {
  struct row {
    int64_t offset;
    bool matched;
  } rows[] = {{0, true}, {4, true}, {-4, true}, {5, false}, {-5, false}};
  for (const row& r : rows) {
    ring.clear();
    // The search starts after the write position, at the oldest dot of a full ring.
    for (int i = 0; i < 10; ++i) ring.add(1000 + i * 100, dot(i));
    ring.start_match();
    EXPECT_EQ(ring.match(1100 + r.offset, {5, 5, 0}), r.matched) << r.offset;
    EXPECT_EQ(ring.at(1).matched, r.matched);
  }
}

TEST_F(FlexibleDots, BlendingBendsOldDotsOntoTheSmoothedTrack) {
  ring.sigmoid_steps = 5;
  for (int i = 0; i < 10; ++i) ring.add(i * 100, dot(i));
  ring.start_match();
  for (int i = 0; i < 6; ++i) ring.match(i * 100, {double(i), 10, 0});
  // The last pass walked back from slot 5 to the write position (slot 0): the oldest dot
  // sits almost on the smoothed track, each newer one nearer its raw point, and the
  // matched dot itself is not moved.
  EXPECT_GT(dots[0].position.y, 9.0);
  EXPECT_GT(dots[1].position.y, dots[2].position.y);
  EXPECT_GT(dots[2].position.y, dots[3].position.y);
  EXPECT_LT(dots[3].position.y, 1.0);
  EXPECT_EQ(dots[5].position.y, 0);

  ring.clear();
  ring.sigmoid_steps = 0;
  for (int i = 0; i < 10; ++i) ring.add(i * 100, dot(i));
  ring.start_match();
  for (int i = 0; i < 3; ++i) ring.match(i * 100, {0, 50, 0});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dots[size_t(i)].position.y, 0) << i;
}

TEST_F(FlexibleDots, CapacityGrowsAfterNinePersistentMismatches) {
  // (1 × 100 × 0.5) + 150 = 200 needed against 10 slots.
  for (int i = 0; i < 8; ++i) ring.check_capacity(0.5, 1);
  EXPECT_EQ(ring.length(), 10);
  EXPECT_EQ(ring.mismatch_count(), 8);
  ring.check_capacity(0.5, 1);
  EXPECT_EQ(ring.length(), 1000);
  EXPECT_EQ(ring.mismatch_count(), 0);
  // A needed 99 changes nothing.
  vz::tflexible_dots_buffer small;
  small.check_capacity(0.5, 1);
  small.check_capacity(-0.51, 1);
  EXPECT_EQ(small.mismatch_count(), 1);
  EXPECT_EQ(small.length(), 10);
}

TEST_F(FlexibleDots, ForgottenDotsEndTheSearch) {
  ring.add(100, dot(0));
  ring.forget_dot(dot(7));
  EXPECT_EQ(ring.at(0).dot, dot(0));
  ring.forget_dot(dot(0));
  ring.start_match();
  EXPECT_FALSE(ring.match(100, {}));
}

}  // namespace
