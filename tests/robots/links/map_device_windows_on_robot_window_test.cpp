// The robot control window as the map's device menu reaches it: which robot the window
// takes when the map controls one, the stop button clicked through it, and nothing done
// while the window is not made.
#include "robots/links/map_device_windows_on_robot_window.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "robots/control/robot_control_links.h"
#include "robots/control/window/robot_odo_form.h"
#include "support/qt_app.h"
#include "tests/robots/control/robot_fakes.h"

namespace vz {
namespace {

Trobot_odo_form* g_window = nullptr;
Trobot_odo_form* window_of_test() { return g_window; }
int32_t g_run_address = -100;
bool run_of_test(int32_t address) {
  g_run_address = address;
  return g_window != nullptr;
}

struct counting_stop : robot_run_buttons_stand_in {
  void stop_clicked() override { ++stops; }
  int stops = 0;
};

struct binding_part : robot_window_part {
  void robot_bound(int32_t address) override { bound.push_back(address); }
  std::vector<int32_t> bound;
};

// The menu's other windows are not the robot window's.
struct robot_windows : map_device_windows_on_robot_window {
  using map_device_windows_on_robot_window::map_device_windows_on_robot_window;
  void open_position_averaging(int32_t) override {}
  void open_rovik_status(int32_t) override {}
  void open_rovik_log_view() override {}
  void open_distance_calibration(int32_t) override {}
  void open_forced_beacon_search() override {}
  void open_coordinates(int32_t, const tvector_3d&, int, int) override {}
};

class map_device_windows_on_robot_window_test : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    if (string_entry_count() == 0) build_string_table();
    reset_robot_control_links();
    robot_control_links().devices = &devices;
    robot_control_links().run_buttons = &buttons;
    gparams() = global_params();
    devices.robots = {5, 9};
    window = std::make_unique<Trobot_odo_form>(nullptr, false);
    window->add_piece("Panel4", new QLabel("program"), &part);
    window->set_robot(5);
    part.bound.clear();
    g_window = window.get();
  }
  void TearDown() override {
    g_window = nullptr;
    reset_robot_control_links();
  }

  testsupport::scripted_robot_devices devices;
  counting_stop buttons;
  binding_part part;
  std::unique_ptr<Trobot_odo_form> window;
  robot_windows windows{{.window = &window_of_test, .run_program = &run_of_test}};
};

}  // namespace

// The window is bound once per change of robot: no address or the robot it shows leaves it
// as it is.
TEST_F(map_device_windows_on_robot_window_test, the_window_takes_another_robot_only) {
  struct controlled_case {
    int32_t address;
    int32_t shown;
    std::vector<int32_t> bound;
  };
  for (const controlled_case& c :
       {controlled_case{-1, 5, {}}, controlled_case{5, 5, {}}, controlled_case{9, 9, {9}}}) {
    SCOPED_TRACE(c.address);
    window->set_robot(5);
    part.bound.clear();
    windows.robot_controlled(c.address);
    EXPECT_EQ(window->robot_address(), c.shown);
    EXPECT_EQ(part.bound, c.bound);
  }
  // Clearing a robot's path binds the window to it first (no program area here).
  windows.clear_robot_path(9);
  EXPECT_EQ(window->robot_address(), 9);
}

TEST_F(map_device_windows_on_robot_window_test, without_the_window_nothing_is_told_and_the_stop_is_refused) {
  EXPECT_TRUE(windows.robot_window_stop());
  EXPECT_EQ(buttons.stops, 1);
  EXPECT_TRUE(windows.run_robot_program(9));
  EXPECT_EQ(g_run_address, 9);

  g_window = nullptr;
  windows.robot_controlled(9);
  windows.clear_robot_path(9);
  windows.open_robot_panel();
  windows.show_robot_parameters();
  windows.show_robot_power(40);
  EXPECT_EQ(window->robot_address(), 5);
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(windows.robot_window_stop());
  EXPECT_EQ(buttons.stops, 1);
  EXPECT_FALSE(windows.run_robot_program(9));
}

TEST_F(map_device_windows_on_robot_window_test, the_panel_opens_on_the_robot_it_shows) {
  windows.open_robot_panel();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->robot_address(), 5);
}

}  // namespace vz
