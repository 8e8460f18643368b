// Driving a robot by hand: which movement commands a held control becomes over time, on
// the test's clock with an evaluation every main tick (100 ms).
#include "map/window/manual_motion.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/fake_clock.h"

namespace vz {
namespace {

struct recording_link : manual_motion_link {
  std::vector<movement_control_command> sent;
  bool fg = true;
  bool manual = false;
  int previews_ended = 0;
  bool foreground() override { return fg; }
  bool device_list_exists() override { return true; }
  bool target(int32_t address, int, int32_t, motion_target& out) override {
    if (address != 7 && address != 255) return false;
    out.device0 = address == 255;
    out.power = out.left = 60;
    out.right = 55;
    return true;
  }
  bool manual_box() override { return manual; }
  bool send(int32_t, const movement_control_command& c) override {
    sent.push_back(c);
    return false;
  }
  void end_manual_preview() override { ++previews_ended; }
};

class ManualMotion : public ::testing::Test {
 protected:
  // Holds the buttons for `seconds`, evaluating every 100 ms (and once at the press, as
  // the button's mouse-down handler does), then evaluates the release.
  void hold(const motion_buttons& b, double seconds, bool evaluate_release_at_once = true) {
    in.map_buttons = b;
    motion.step(7, in);
    const int ticks = int(seconds * 10 + 0.5);
    for (int i = 0; i < ticks; ++i) {
      clock.advance(0.1);
      if (i + 1 < ticks || !evaluate_release_at_once) motion.step(7, in);
    }
    in.map_buttons = {};
    motion.step(7, in);
  }

  testsupport::fake_clock clock{5000};
  recording_link link;
  manual_motion motion{link};
  manual_motion::inputs in;
};

TEST_F(ManualMotion, forward_held_sends_one_command_a_second_then_the_stop) {
  motion_buttons forward;
  forward.forward = true;
  hold(forward, 2.4);
  ASSERT_EQ(link.sent.size(), 4u);
  for (int k = 0; k < 3; ++k) {
    const movement_control_command& c = link.sent[size_t(k)];
    EXPECT_EQ(c.command, 2) << k;  // a robot reached by radio
    EXPECT_EQ(c.direction, kMotionForward) << k;
    EXPECT_EQ(c.speed, 60) << k;
    EXPECT_EQ(c.values[0], 55) << k;
    EXPECT_EQ(c.assisted, 1) << k;
  }
  const movement_control_command& stop = link.sent[3];
  EXPECT_EQ(stop.command, 0);
  EXPECT_EQ(stop.direction, 0);
  EXPECT_EQ(stop.speed, 0);
  EXPECT_EQ(stop.values[0], 240);  // hold time in hundredths, as the tick saw it
  EXPECT_EQ(stop.values[1], 1);    // the last direction + 1
}

TEST_F(ManualMotion, release_at_two_point_three_five_reports_235) {
  motion_buttons forward;
  forward.forward = true;
  in.map_buttons = forward;
  motion.step(7, in);
  clock.advance(1.05);
  motion.step(7, in);
  clock.advance(1.05);
  motion.step(7, in);
  clock.advance(0.25);  // the mouse-up handler evaluates at once
  in.map_buttons = {};
  motion.step(7, in);
  ASSERT_EQ(link.sent.size(), 4u);
  EXPECT_EQ(link.sent[3].values[0], 235);
  EXPECT_EQ(link.sent[3].values[1], 1);
}

TEST_F(ManualMotion, short_ninety_degree_turn_sends_no_stop) {
  motion_buttons right90;
  right90.right90 = true;
  hold(right90, 0.5, false);
  ASSERT_EQ(link.sent.size(), 1u);
  EXPECT_EQ(link.sent[0].direction, kMotionRight);
  EXPECT_EQ(link.sent[0].speed, 60 | 0x80);
  EXPECT_EQ(link.sent[0].values[0], 90);
  EXPECT_EQ(link.sent[0].assisted, 1);
}

TEST_F(ManualMotion, long_turn_becomes_an_ordinary_turn_and_stops) {
  link.manual = true;  // the ordinary turn carries the box; the 90° command never does
  motion_buttons right90;
  right90.right90 = true;
  hold(right90, 1.9, false);
  ASSERT_EQ(link.sent.size(), 3u);
  EXPECT_EQ(link.sent[0].speed, 60 | 0x80);
  EXPECT_EQ(link.sent[0].assisted, 1);
  EXPECT_EQ(link.sent[1].speed, 60);
  EXPECT_EQ(link.sent[1].values[0], 55);
  EXPECT_EQ(link.sent[1].assisted, 0);
  EXPECT_EQ(link.sent[2].command, 0);
  EXPECT_EQ(link.sent[2].values[1], 3);
}

TEST_F(ManualMotion, long_holds_report_at_most_three_seconds) {
  motion_buttons back;
  back.backward = true;
  hold(back, 4.5);
  EXPECT_EQ(link.sent.back().command, 0);
  EXPECT_EQ(link.sent.back().values[0], 300);
  EXPECT_EQ(link.sent.back().values[1], 2);
}

TEST_F(ManualMotion, up_key_overrides_a_held_button_once_the_keys_drive) {
  in.map_buttons.backward = true;
  motion.step(7, in);  // the held button gives the keys to the robot
  EXPECT_TRUE(motion.keys_focus);
  in.keys.up = true;
  clock.advance(0.1);
  motion.step(7, in);
  ASSERT_EQ(link.sent.size(), 2u);
  EXPECT_EQ(link.sent[0].direction, kMotionBackward);
  EXPECT_EQ(link.sent[1].direction, kMotionForward);  // a change is sent at once
}

TEST_F(ManualMotion, nothing_is_sent_without_a_target_or_in_the_background) {
  in.map_buttons.forward = true;
  motion.step(-1, in);
  motion.step(9, in);  // no active, awake record there
  link.fg = false;
  motion.step(7, in);
  EXPECT_TRUE(link.sent.empty());
  EXPECT_FALSE(motion.keys_focus);
}

TEST_F(ManualMotion, the_unit_on_the_port_is_driven_as_source_one) {
  in.map_buttons.left = true;
  motion.step(255, in);
  ASSERT_EQ(link.sent.size(), 1u);
  EXPECT_EQ(link.sent[0].command, 1);
  EXPECT_EQ(link.sent[0].direction, kMotionLeft);
}

}  // namespace
}  // namespace vz
