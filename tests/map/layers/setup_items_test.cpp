// The axis set-up item, the diagnostic labels and the round obstacles.
#include "map/layers/setup_items.h"

#include <gtest/gtest.h>

#include <map>

#include "map/engine/map_canvas.h"
#include "support/qt_gui_app.h"

using namespace vz;

namespace {

constexpr pixel_t kWhite = 0xFFFFFFFF;

struct fake_axes : axis_setup_source {
  int setup_state = kAxisSetupSide;
  std::map<int, tvector_3d> items;
  int state() override { return setup_state; }
  int origin_address() override { return 3; }
  int x_axis_address() override { return 4; }
  // Answers false and leaves out untouched for an address without an item. The axis test lists
  // only address 4, so asking for the origin at 3 fails.
  bool device_position(int a, tvector_3d& out) override {
    auto it = items.find(a);
    if (it == items.end()) return false;
    out = it->second;
    return true;
  }
};

struct fake_obstacles_window : obstacles_window {
  bool open = true;
  int selected = -1;
  bool exists() override { return open; }
  int selected_index() override { return selected; }
};

struct SetupItems : ::testing::Test {
  // Members are built in declaration order, so buf and view must stay above the canvas made from
  // them.
  tbmp_buf buf{300, 300};
  taffine_transform_screen view;
  map_canvas canvas{buf, view, 300, 300};
  SetupItems() {
    testsupport::qt_gui_app();
    buf.set_clip(300, 300);
    buf.fill(0, 0, kWhite);
    view.set_scale(50);
    view.set_offset({-50, 150, 0});  // the world origin at panel (50, 150)
  }
  // Rounds to the nearest pixel: at scale 50, world (1, 0, 0) is read at panel (100, 150).
  pixel_t at(const tvector_3d& p) {
    const tvector_3d s = view.forward_point(p);
    return buf.get_pixel(int(std::lround(s.x)), int(std::lround(s.y)));
  }
};

}  // namespace

// The axis runs from panel (50, 150) to (150, 150), so each probe one unit from the origin falls
// midway along a two-unit line, clear of its ends.
TEST_F(SetupItems, the_axis_starts_at_the_world_origin_without_an_origin_item_and_the_hint_takes_the_pointer_side) {
  fake_axes axes;
  axes.items[4] = {2, 0, 0};
  tdrawitem_axis_setup item(nullptr, axes);
  item.pointer_x = 100;
  item.pointer_y = 50;  // above the axis on the panel
  item.draw(canvas, 0);
  const pixel_t green = color_to_dib(0x008000);
  EXPECT_EQ(at({1, 0, 0}), green);
  EXPECT_EQ(at({0, 1, 0}), green);  // the perpendicular, same length, on the pointer's side
  EXPECT_EQ(at({0, -1, 0}), kWhite);

  buf.fill(0, 0, kWhite);
  item.pointer_y = 250;  // below
  item.draw(canvas, 0);
  EXPECT_EQ(at({0, -1, 0}), green);
  EXPECT_EQ(at({0, 1, 0}), kWhite);

  // Without this refill the green of the previous draw would still be on the axis pixel.
  buf.fill(0, 0, kWhite);
  axes.setup_state = 2;  // the X-axis beacon is not chosen yet
  item.draw(canvas, 0);
  EXPECT_EQ(at({1, 0, 0}), kWhite);
}

// A text of 300 characters is still accepted; only a full set refuses a label, and clear() makes
// room again.
TEST(debug_labels, at_most_256_labels_of_at_most_255_characters_until_cleared) {
  tdrawitem_dbg_draw labels(nullptr);
  for (int i = 0; i < tdrawitem_dbg_draw::kMaxLabels; ++i)
    ASSERT_TRUE(labels.add_label(std::string(300, 'a'), {double(i), 0, 0}, 0));
  EXPECT_FALSE(labels.add_label("one more", {}, 0));
  EXPECT_EQ(labels.count(), 256);
  labels.clear();
  EXPECT_EQ(labels.count(), 0);
  EXPECT_TRUE(labels.add_label("again", {}, 0));
}

TEST_F(SetupItems, obstacles_are_drawn_only_with_their_window_and_bad_indexes_change_nothing) {
  fake_obstacles_window window;
  tdrawitem_obstacles_round set(nullptr, window);
  set.add_obstacle(1, 1, 0.2);
  set.add_obstacle(3, 1, 0.2);
  // With two obstacles the valid indexes are 0 and 1, so 5, 2 (equal to the count) and -1 must all
  // be ignored.
  set.set_obstacle_radius(5, 9);
  set.remove_obstacle(2);
  set.remove_obstacle(-1);
  ASSERT_EQ(set.count(), 2);
  EXPECT_DOUBLE_EQ(set.obstacle(0)->radius, 0.2);
  set.set_obstacle_radius(1, 0.4);
  EXPECT_DOUBLE_EQ(set.obstacle(1)->radius, 0.4);

  window.open = false;
  set.draw(canvas, 0);
  EXPECT_EQ(at({1, 1, 0}), kWhite);

  window.open = true;
  // Index 1 is the obstacle at (3, 1), expected in grey; the unselected one at (1, 1) is black.
  window.selected = 1;
  set.draw(canvas, 0);
  EXPECT_EQ(at({1, 1, 0}), color_to_dib(0));
  EXPECT_EQ(at({3, 1, 0}), color_to_dib(0x808080));

  // Removal closes the gap: the obstacle at x = 3 moves from index 1 to 0.
  set.remove_obstacle(0);
  ASSERT_EQ(set.count(), 1);
  EXPECT_DOUBLE_EQ(set.obstacle(0)->get_position().x, 3);
  set.remove_all_obstacles();
  EXPECT_EQ(set.count(), 0);
  set.remove_obstacle(0);  // an empty set: nothing
}
