// The robot control window as the live data sees it: shown only while made and visible; a
// streamed telemetry sample counts as fresh telemetry and reaches the window's readouts; no
// window yet takes nothing.
#include "robots/links/live_robot_window_on_robot_window.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "base/strings/string_table.h"
#include "robots/control/robot_control_links.h"
#include "robots/control/window/robot_odo_form.h"
#include "support/qt_app.h"

using namespace vz;

namespace {

Trobot_odo_form* g_window = nullptr;
Trobot_odo_form* the_window() { return g_window; }

class live_robot_window_on_robot_window_test : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    if (string_entry_count() == 0) build_string_table();
    reset_robot_control_links();
  }
  void TearDown() override {
    g_window = nullptr;
    reset_robot_control_links();
  }
  live_robot_window_on_robot_window live{&the_window};
};

TEST_F(live_robot_window_on_robot_window_test, a_streamed_sample_is_fresh_telemetry_of_the_shown_window) {
  robot_telemetry_sample sample;
  sample.robot_address = 0;
  sample.left_speed = 0.25f;
  EXPECT_FALSE(live.robot_window_visible()) << "no window yet";
  live.robot_telemetry(sample);

  Trobot_odo_form window(nullptr, false);
  g_window = &window;
  EXPECT_FALSE(live.robot_window_visible()) << "made, not shown";
  window.open_robot_panel();
  ASSERT_EQ(window.robot_address(), 0);
  EXPECT_TRUE(live.robot_window_visible());
  ASSERT_FALSE(window.telemetry_fresh());
  live.robot_telemetry(sample);
  EXPECT_TRUE(window.telemetry_fresh());
  EXPECT_EQ(window.speed_left_value->text(), "0.250");
}

}  // namespace
