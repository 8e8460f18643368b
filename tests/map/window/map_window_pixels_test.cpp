// The map window's paint lets the map view's items plot pixels into its back buffer: the
// buffer is clipped to the visible map, not to nothing.
#include <gtest/gtest.h>

#include "base/settings/global_params.h"
#include "map/engine/map_canvas.h"
#include "map/view/map_view.h"
#include "offscreen_form.h"

namespace vz {
namespace {

// A red pixel at a fixed place of the map.
struct pixel_item : tdrawitem {
  pixel_item() : tdrawitem(nullptr) {}
  int x = 200, y = 150;
  void draw(map_canvas& canvas, int) override { canvas.pixel_px(x, y, color_to_dib(0x0000FF)); }
};

TEST(MapWindowPixels, ItemsPlotIntoTheBackBufferWithinTheMap) {
  gparams() = global_params();
  trobot_map_view view;
  pixel_item item;
  view.items.add(&item);
  auto form = maptest::offscreen_form(view, map_window_links{});
  const QImage picture = maptest::map_picture(*form);
  ASSERT_GT(picture.width(), item.x);
  ASSERT_GT(picture.height(), item.y);
  EXPECT_EQ(picture.pixel(item.x, item.y) & 0xFFFFFF, 0xFF0000u);
}

}  // namespace
}  // namespace vz
