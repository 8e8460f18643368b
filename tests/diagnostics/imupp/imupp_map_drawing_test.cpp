// The post-processing's dots drawn off screen through the map view's own dot path: each dot
// lands where its position is, in its colour.
#include <QGuiApplication>

#include "imupp_fixture.h"
#include "map/engine/bmp_buf.h"
#include "map/engine/map_canvas.h"
#include "map/view/track_dots.h"
#include "support/qt_gui_app.h"

namespace vz::imupp_test {
namespace {

constexpr pixel_t kWhite = 0xFFFFFFFF;

TEST(imupp_map_drawing, final_track_and_fixes_land_on_their_positions_in_their_colours) {
  testsupport::qt_gui_app();
  plain_track_dot_host host;
  tdrawitem_dotted_path path(nullptr, host);
  imupp_window_standin window;
  imupp_map_path_dots sink(path);
  window.sink = &sink;
  window.listings[kBeacon] = beacon_listing::ticked_selected;
  imupp_track_display display(window);
  timu_post_processing_channel channel(kBeacon, window, display);
  channel.final_track = {{1000, {-0.5, 0, 0}, 0, 0, 1}};
  channel.samples = make_recording({3, 20, {0, 0, 1}, {}, 0});
  put_fix(channel.samples[1], {0.5, 0, 0});
  display.draw_final_track(channel);

  taffine_transform_screen t;
  t.set_scale(100);
  t.set_offset({-100, 100, 0});  // the origin at the middle of the buffer
  tbmp_buf buf{200, 200};
  buf.set_clip(200, 200);
  buf.fill(200, 200, kWhite);
  map_canvas canvas(buf, t, 200, 200);
  path.draw(canvas, 0);

  auto channels = [&](int x, int y) {
    const pixel_t p = buf.get_pixel(x, y);
    return std::array<int, 3>{int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
  };
  // The fix 0.5 m right of the origin is blue; the track point 0.5 m left is the track orange.
  const auto fix = channels(150, 100);
  EXPECT_LT(fix[0], 80);
  EXPECT_GT(fix[2], 180);
  const auto track = channels(50, 100);
  EXPECT_GT(track[0], 180);
  EXPECT_LT(track[2], 80);
  // Between them the map stays white.
  EXPECT_EQ(buf.get_pixel(100, 100), kWhite);
}

}  // namespace
}  // namespace vz::imupp_test
