// The stream capture controls as the live data drives them: setting the button moves it
// without running its click (a capture the program started for a USB unit stays marked as
// such), starting the capture runs the click as the operator's press does; the 3D IMU item
// is enabled and unchecked; before the window or the item exist nothing is reached and the
// capture counts as off.
#include "map/links/live_capture_controls_on_map_window.h"

#include <gtest/gtest.h>

#include <QAction>

#include "map/view/map_view.h"
#include "map/window/map_window.h"
#include "map/window/looked_up_window.h"
#include "support/qt_app.h"

namespace vz {
namespace {

using maptest::form_of_test;

QAction* g_item = nullptr;
QAction* item_of_test() { return g_item; }

class live_capture_controls_on_map_window_test : public ::testing::Test {
 protected:
  // A test run alone has made no application yet, and the item needs one.
  live_capture_controls_on_map_window_test() { testsupport::qt_app(); }
  ~live_capture_controls_on_map_window_test() override {
    maptest::drop_looked_up_window(form);
    g_item = nullptr;
  }
  trobot_map_view view;
  std::unique_ptr<Tvodudoduz_graph_form> form;
  live_capture_controls_on_map_window controls{&form_of_test, &item_of_test};
};

TEST_F(live_capture_controls_on_map_window_test, the_button_moves_without_its_click_and_a_start_runs_it) {
  controls.set_capture_button(true);  // no window yet
  controls.mark_started_automatically();
  controls.start_capture();
  EXPECT_FALSE(controls.capture_on());

  form = maptest::looked_up_window(view);
  controls.set_capture_button(true);
  EXPECT_TRUE(controls.capture_on());
  controls.mark_started_automatically();
  controls.set_capture_button(false);
  controls.set_capture_button(true);
  EXPECT_TRUE(form->stream_auto_started) << "moving the button is no press";
  controls.set_capture_button(false);
  EXPECT_FALSE(controls.capture_on());
  controls.start_capture();
  EXPECT_TRUE(controls.capture_on());
  EXPECT_FALSE(form->stream_auto_started) << "a start is the operator's press";
}

TEST_F(live_capture_controls_on_map_window_test, the_imu_3d_item_is_enabled_and_unchecked_once_it_exists) {
  controls.enable_imu_3d_item();  // no item yet
  controls.uncheck_imu_3d_item();
  QAction item;
  item.setCheckable(true);
  item.setChecked(true);
  item.setEnabled(false);
  g_item = &item;
  controls.enable_imu_3d_item();
  EXPECT_TRUE(item.isEnabled());
  EXPECT_TRUE(item.isChecked());
  controls.uncheck_imu_3d_item();
  EXPECT_FALSE(item.isChecked());
}

}  // namespace
}  // namespace vz
