// The wake and search buttons of the map: drawn only with a modem on the port, their
// pictures following the map's wake state (blinking while a change runs), their hints, and
// their presses reaching the map window.
#include "map/view/map_controls.h"

#include <cmath>

#include "map/control/map_controls.h"

#include <gtest/gtest.h>

#include "map_view_fixture.h"

namespace {

struct fake_controls : vz::map_control_actions {
  bool modem = true;
  int state = vz::kMapAwake, transition = 0;
  std::string silent;
  int silent_count = 0;
  int wakes = 0, searches = 0;
  bool modem_on_port() override { return modem; }
  int wake_frame(int& t, std::string& name, int& count) override {
    t = transition;
    name = silent;
    count = silent_count;
    return state;
  }
  void wake_press() override { ++wakes; }
  void search_press() override { ++searches; }
};

class MapControls : public maptest::map_view_test {
 protected:
  void SetUp() override {
    links.controls = &controls;
    resize(801, 901);  // tall enough for the right-hand column to end above these buttons
    make_view();
    render();
  }
  bool press(const vz::tdrawitem_screen_rel& b) {
    return view->mouse_down((b.left + b.right) / 2, (b.top + b.bottom) / 2, vz::kLeftButton);
  }
  fake_controls controls;
};

TEST_F(MapControls, layout_at_the_bottom_right) {
  EXPECT_EQ(view->wake_map->left, 800 - 130);
  EXPECT_EQ(view->wake_map->top, 900 - 215);
  EXPECT_EQ(view->wake_map->right - view->wake_map->left, 125);
  EXPECT_EQ(view->search_beacons->left, 800 - 64);
}

TEST_F(MapControls, wake_picture_follows_the_map_and_blinks_during_a_change) {
  struct picture_case {
    int state, transition;
    double at;  // seconds into a blink period of 0.8 s
    int picture;
  } cases[] = {{vz::kMapAwake, 0, 0, 3}, {vz::kMapAsleep, 0, 0, 0}, {vz::kMapMixed, 0, 0, 6},
               {vz::kMapAwake, 2, 0.1, 4}, {vz::kMapAwake, 2, 0.6, 5}, {vz::kMapAsleep, 1, 0.1, 1}};
  for (const picture_case& c : cases) {
    controls.state = c.state;
    controls.transition = c.transition;
    clock.advance(std::ceil(clock.now() / 0.8) * 0.8 - clock.now() + c.at);
    render();
    EXPECT_EQ(view->wake_map->picture_state, c.picture) << c.state << " " << c.transition << " " << c.at;
  }
}

TEST_F(MapControls, nothing_without_a_modem_on_the_port) {
  controls.modem = false;
  controls.state = vz::kMapAsleep;
  view->wake_map->picture_state = 3;
  render();
  EXPECT_EQ(view->wake_map->picture_state, 3);  // not drawn, not refreshed
}

TEST_F(MapControls, hint_names_the_silent_device) {
  controls.state = vz::kMapSilent;
  controls.silent = "B7";
  controls.silent_count = 3;
  render();
  bool handled = false;
  view->wake_map->hover(view->wake_map->left + 5, view->wake_map->top + 5, 0, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(window.hint_id, 40);
  EXPECT_NE(window.hint.find(" From B7 +2 more. Click to send the wake again"), std::string::npos);
}

TEST_F(MapControls, presses_reach_the_window_and_search_lights_for_a_second) {
  EXPECT_TRUE(press(*view->wake_map));
  EXPECT_EQ(controls.wakes, 1);
  EXPECT_TRUE(press(*view->search_beacons));
  EXPECT_EQ(controls.searches, 1);
  render();
  EXPECT_EQ(view->search_beacons->picture_state, 1);
  clock.advance(1.01);
  render();
  EXPECT_EQ(view->search_beacons->picture_state, 0);
}

}  // namespace
