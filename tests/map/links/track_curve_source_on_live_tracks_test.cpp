// The live data's track curves and fix buffers, as the map's curve item draws them through
// the wiring's source: recorded frames and fixes of the picked device, and a fix batch's
// post-processed track, only as far as the shown moment has reached.
#include "map/links/track_curve_source_on_live_tracks.h"

#include <gtest/gtest.h>

#include "base/util/colors.h"
#include "live/curves/track_curves.h"
#include "live/trackers/fix_buffers.h"
#include "base/settings/global_params.h"
#include "map/editors/map_editors.h"
#include "map/engine/map_canvas.h"
#include "map/view/map_view.h"
#include "support/qt_gui_app.h"
#include "wire/bytes.h"

using namespace vz;

namespace {

constexpr pixel_t kWhite = 0xFFFFFFFF;
constexpr int32_t kDevice = 9;

trobots_list* no_list() { return nullptr; }

// A 2D fix batch packet: samples `step` ms apart from `start`, x and y in millimetres.
std::vector<uint8_t> batch(int channel, int64_t start, int step, const std::vector<std::pair<int, int>>& mm) {
  std::vector<uint8_t> p(26 + mm.size() * 4 + 2, 0);
  p[0] = 0xFF, p[1] = 0x47, p[2] = 0x88, p[5] = uint8_t(kDevice), p[6] = uint8_t(channel), p[7] = uint8_t(mm.size());
  tessaro::store_le<uint64_t>(p.data() + 8, uint64_t(start));
  p[16] = uint8_t(step);
  for (size_t i = 0; i < mm.size(); ++i) {
    tessaro::store_le<int16_t>(p.data() + 26 + 4 * i, int16_t(mm[i].first));
    tessaro::store_le<int16_t>(p.data() + 28 + 4 * i, int16_t(mm[i].second));
  }
  return p;
}

struct track_curve_source_on_live_tracks_test : ::testing::Test {
  tbmp_buf buf{600, 400};
  taffine_transform_screen view;
  map_canvas canvas{buf, view, 600, 400};
  tdrawitem_robot_main robot{nullptr, 0, 0, 0};
  fix_buffer_store store;
  track_curve_source_on_live_tracks source{&no_list, &store};
  tdrawitem_us_curves curves{nullptr, robot, source};

  track_curve_source_on_live_tracks_test() {
    testsupport::qt_gui_app();
    gparams().map_track_mode = 0;  // every fix of the picked device shown
    track_curve_pick_clear();
    track_curve_clear_all();
    buf.set_clip(600, 400);
    buf.fill(0, 0, kWhite);
    view.set_scale(100);
    view.set_offset({-100, 200, 0});  // the world origin at panel (100, 200), 100 px a metre
  }
  ~track_curve_source_on_live_tracks_test() override {
    track_curve_pick_clear();
    track_curve_clear_all();
    gparams() = saved_;
  }
  pixel_t at(double x, double y) {
    const tvector_3d s = view.forward_point({x, y, 0});
    return buf.get_pixel(int(std::lround(s.x)), int(std::lround(s.y)));
  }
  void draw() {
    buf.fill(0, 0, kWhite);
    curves.draw(canvas, 0);
  }
  global_params saved_ = gparams();
};

}  // namespace

TEST_F(track_curve_source_on_live_tracks_test,
       the_picked_devices_recorded_frames_and_fixes_are_drawn_up_to_the_picked_moment) {
  // Frames 12 ms apart along y = 1 from x = 0; the oldest lies beyond the 5 s dots window.
  // Ultrasound fixes along y = -1; the second may be shown only from 9040 on.
  track_curve_record_frame(kDevice, 1000, -0.5, 1, 0, 0, 0, 0);
  track_curve_record_us_fix(kDevice, 9010, 0, -1, 0, 0);
  track_curve_record_us_fix(kDevice, 9020, 1, -1, 9040, 0);
  for (int i = 0; i < 5; ++i) track_curve_record_frame(kDevice, 9000 + 12 * i, i, 1, 0, 0, kHeadingAbsent, 0);
  draw();
  EXPECT_EQ(at(1, 1), kWhite) << "no pick, no device list: nothing is shown";

  track_curve_pick_set(kDevice, 9024);
  draw();
  const pixel_t ring0 = color_to_dib(0xC83C00), ring1 = color_to_dib(0x6E8200), red = color_to_dib(0x0000DC);
  struct expected {
    double x, y;
    pixel_t colour;
  };
  for (const expected& e : {expected{0, 1, ring0}, expected{1, 1, ring0}, expected{2, 1, red},  // the picked frame
                            expected{3, 1, kWhite},      // later than the picked moment
                            expected{-0.5, 1, kWhite},   // older than the window
                            expected{0, -1, ring1}, expected{1, -1, kWhite}})  // not yet reached
    EXPECT_EQ(at(e.x, e.y), e.colour) << e.x << "," << e.y;

  track_curve_pick_set(kDevice, 9048);
  draw();
  EXPECT_EQ(at(1, -1), ring1);
  EXPECT_EQ(at(3, 1), ring0);
  EXPECT_EQ(at(4, 1), red);
}

TEST_F(track_curve_source_on_live_tracks_test,
       a_fix_batch_draws_the_post_track_once_the_moment_reached_its_samples_and_their_arrival) {
  track_curve_record_frame(kDevice, 9000, 0, 3, 0, 0, 0, 0);
  track_curve_record_frame(kDevice, 9012, 0.1, 3, 0, 0, 0, 0);
  std::string text;
  bool is_3d = false;
  // Samples at 8000, 8010, 8020 ms from x = 0 to 2 m on y = 0, arriving with frame 9012;
  // then one at 8030 (x = 3 m) arriving at 9500.
  auto p = batch(4, 8000, 10, {{0, 0}, {1000, 0}, {2000, 0}});
  ASSERT_TRUE(store.decode_packet(text, is_3d, p.data(), int32_t(p.size()), 9012));
  p = batch(4, 8030, 10, {{3000, 0}});
  ASSERT_TRUE(store.decode_packet(text, is_3d, p.data(), int32_t(p.size()), 9500));

  track_curve_pick_set(kDevice, 9012);
  draw();
  const pixel_t post = color_to_dib(color_ensure_contrast(0x0B86B8, 0xFFFFFF, 3));
  EXPECT_EQ(at(0.5, 0), post);
  EXPECT_EQ(at(1.5, 0), post);
  EXPECT_EQ(at(2.5, 0), kWhite) << "the last sample arrived after the picked moment";

  track_curve_pick_clear();
  track_curve_pick_set(kDevice, 9000);
  draw();
  EXPECT_EQ(at(0.5, 0), kWhite) << "none of the samples had arrived at 9000";
}

// The curves of the map view's own item span the map window's dots timeout (the setting its
// box and cell store) and follow its track mode: 1 and 3 leave the picked device's fixes out.
TEST_F(track_curve_source_on_live_tracks_test,
       the_map_views_curves_follow_the_dots_timeout_and_the_track_mode) {
  trobot_map_view map({}, view);
  map_editor_links links;
  links.curves = &source;
  const map_editor_links before = editor_links();
  editor_links() = links;
  map.create_map_items();
  editor_links() = before;
  ASSERT_TRUE(map.editors && map.editors->curves);
  track_curve_record_frame(kDevice, 1000, -0.5, 1, 0, 0, kHeadingAbsent, 0);
  for (int i = 0; i < 3; ++i) track_curve_record_frame(kDevice, 9000 + 12 * i, i, 1, 0, 0, kHeadingAbsent, 0);
  track_curve_pick_set(kDevice, 9012);
  const pixel_t ring0 = color_to_dib(0xC83C00);
  struct setting {
    int dots_timeout;
    uint8_t track_mode;
    pixel_t old_frame, frame;  // at 8 s before the picked moment, and at 12 ms before it
  };
  for (const setting& s : {setting{5, 0, kWhite, ring0}, setting{10, 0, ring0, ring0}, setting{10, 1, kWhite, kWhite},
                           setting{10, 2, ring0, ring0}, setting{10, 3, kWhite, kWhite}}) {
    gparams().dots_timeout = s.dots_timeout;
    gparams().map_track_mode = s.track_mode;
    buf.fill(0, 0, kWhite);
    map.editors->curves->draw(canvas, 0);
    EXPECT_EQ(at(-0.5, 1), s.old_frame) << s.dots_timeout << " s, mode " << int(s.track_mode);
    EXPECT_EQ(at(0, 1), s.frame) << s.dots_timeout << " s, mode " << int(s.track_mode);
  }
}
