// Robot items on the map and the items placed on a robot, which follow it.
#include <gtest/gtest.h>

#include <cmath>

#include "map/engine/repaint_request.h"
#include "map/view/robot_items.h"
#include "map_view_fixture.h"

namespace {

using vz::tvector_3d;

// Checks how robot items move, answer the mouse and draw, with a recorder standing in for the
// map's device actions. The fixture connects the recorder and fixes the view, then each test
// drives an item directly by moving, pressing, hovering or drawing it. Screen points come from the
// fixture's own transform, and results are read from item positions, the recorder's lists or the
// pixel buffer.
struct recorded_actions : vz::map_device_actions_stand_in {
  std::vector<int32_t> selected, short_info;
  bool held = false;
  void select_device(int32_t a) override { selected.push_back(a); }
  bool robot_short_info_held() override { return held; }
  void show_robot_short_info(int32_t a, int32_t, int32_t) override { short_info.push_back(a); }
};

class RobotItems : public maptest::map_view_test {
 protected:
  void SetUp() override {
    links.actions = &actions;
    devices.grid = devices.axes = false;
    make_view();
    // At 40 pixels per metre, the pixel offsets in the tests convert directly: 5 pixels are 0.125
    // m.
    transform.set_scale(40);
    vz::set_view_offset(transform, -400, 300);
  }
  tvector_3d px(const tvector_3d& w) { return transform.forward_point(w); }
  recorded_actions actions;
};

TEST_F(RobotItems, OwnedItemsFollowTheMainRobot) {
  vz::tdrawitem_robot_main& robot = *view->main_robot;
  ASSERT_NE(robot.sensor(), nullptr);
  EXPECT_TRUE(vz::vector_3d_equal(robot.sensor()->get_position(), {0.15, 0, 0}));
  vz::tdrawitem_robot_owned on_robot(view.get(), robot, {0, 0, 0}, 0);
  EXPECT_TRUE(vz::vector_3d_equal(on_robot.get_position(), robot.get_position()));
  vz::tdrawitem_robot_owned behind(view.get(), robot, {-1, 0.5, 0}, 0);
  robot.add_owned(&on_robot);
  robot.add_owned(&behind);
  behind.follows_owner = false;
  // Takes any request left by the setup above, so the one checked below must come from
  // set_position.
  vz::take_map_repaint_request();
  robot.set_position({2, 3, 0});
  EXPECT_TRUE(vz::map_repaint_requested());
  EXPECT_TRUE(vz::vector_3d_equal(on_robot.get_position(), {2, 3, 0}));
  EXPECT_TRUE(vz::vector_3d_equal(robot.sensor()->get_position(), {2.15, 3, 0}));
  // An item that does not follow stays where it was put.
  EXPECT_TRUE(vz::vector_3d_equal(behind.get_position(), {-1, 0.5, 0}));
  // Following again does not move the item by itself here; the next change of the robot places it.
  behind.follows_owner = true;
  robot.set_angle(30);
  // The offset is added unrotated despite the 30 degree angle: {2, 3} + {-1, 0.5} = {1, 3.5}.
  EXPECT_TRUE(vz::vector_3d_equal(behind.get_position(), {1, 3.5, 0}));
  // The two items added here and the one the robot already held.
  EXPECT_EQ(robot.owned().size(), 3u);
}

TEST_F(RobotItems, APressOnARobotSelectsItsRecordButIsNotTaken) {
  devices.states[9] = {};
  devices.states[9].active = devices.states[9].robot = true;
  vz::tdrawitem_robot robot(view.get(), -2, 1, 0, 9);
  const tvector_3d s = px({-2, 1, 0});
  // Starts true so that the false below proves mouse_down writes the flag.
  bool taken = true;
  robot.mouse_down(int(s.x) + 5, int(s.y), vz::kLeftButton, taken);  // 0.125 m away
  EXPECT_FALSE(taken);
  EXPECT_EQ(actions.selected, (std::vector<int32_t>{9}));
  robot.mouse_down(int(s.x) + 6, int(s.y), vz::kLeftButton, taken);  // 0.15 m: no hit
  EXPECT_EQ(actions.selected.size(), 1u);
  bool handled = false;
  robot.hover(int(s.x), int(s.y), 0, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(actions.short_info, (std::vector<int32_t>{9}));
  // While the short info is held, a hover must not ask for it again, so the list stays at one
  // entry.
  actions.held = true;
  robot.hover(int(s.x), int(s.y), 0, handled);
  EXPECT_EQ(actions.short_info.size(), 1u);
}

TEST_F(RobotItems, TheMainRobotHandsPressesToTheDeviceItemsButTheFirst) {
  devices.add_modem(0);
  devices.add_beacon(5);
  devices.add_beacon(6);
  auto* first = place(5, -3, 0);
  place(6, -3, 0);
  render();
  const tvector_3d s = px({-3, 0, 0});
  bool taken = false;
  view->main_robot->mouse_down(int(s.x), int(s.y), vz::kLeftButton, taken);
  EXPECT_TRUE(taken);  // the second item, an awake beacon
  (void)first;
  // Beacon 5 lies awake at the same point, so a false result also shows that the first item was
  // passed over.
  devices.states[6].sleeping = true;
  view->main_robot->mouse_down(int(s.x), int(s.y), vz::kLeftButton, taken);
  EXPECT_FALSE(taken);  // taken by the item, but a sleeping beacon does not count
  // Another robot record: nothing is offered.
  vz::tdrawitem_robot_main other(view.get(), 0, 0, 0, 9);
  // Awake again, so sleep cannot be the reason the other robot leaves the press untaken.
  devices.states[6].sleeping = false;
  other.mouse_down(int(s.x), int(s.y), vz::kLeftButton, taken);
  EXPECT_FALSE(taken);
}

TEST_F(RobotItems, ARobotIsDrawnAsTheRobotSquare) {
  devices.states[9] = {};
  devices.states[9].active = devices.states[9].robot = true;
  devices.states[9].type_code = 49;
  vz::tdrawitem_robot robot(view.get(), -2, 1, 0, 9);
  buf.fill(0, 0, kBackground);
  vz::map_canvas canvas(buf, transform, 801, 601);
  robot.draw(canvas, 0);
  const tvector_3d s = px({-2, 1, 0});
  // Ten pixels left of the centre is inside the square and twenty is outside, which bounds its
  // half-width without fixing it exactly.
  EXPECT_EQ(buf.get_pixel(int(s.x) - 10, int(s.y)), vz::color_to_dib(0x008000));
  EXPECT_EQ(buf.get_pixel(int(s.x) - 20, int(s.y)), kBackground);
}

}  // namespace
