/*
 * Checks the process-wide switches: the interface mode, the triple cases, the parameter panel, the
 * stored snapshots and the robot's first-start test. The fixture itself stands in as the shell and
 * the panels, and seven recorders fill the mode refresh places. All of them append to one log, so
 * a test can compare both which calls were made and their order. Because the switches outlive a
 * test, the fixture resets them and saves the links and the mode before each test, then puts them
 * back afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/queue/async_queue_db.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "base/util/switches.h"

namespace {
// Records what the switches ask of the shell, the panels and the parts that follow the mode.
class switches : public ::testing::Test, public vz::interface_mode_shell, public vz::interface_mode_panels {
 protected:
  // One part in a mode refresh place, answering with its name.
  struct recorder : vz::mode_dependent {
    // Points at the fixture's shared log, so the parts' entries fall in order among those of the
    // shell and the panels.
    std::vector<std::string>* calls = nullptr;
    std::string name;
    void refresh_for_mode() override { calls->push_back(name); }
  };

  // The links are saved before the fixture puts itself in them, otherwise TearDown would restore
  // pointers to a dead fixture.
  void SetUp() override {
    vz::reset_switches();
    saved_ = vz::switches_links();
    saved_mode_ = vz::get_interface_mode();
    vz::switches_links().shell = this;
    vz::switches_links().panels = this;
    for (int i = 0; i < 7; ++i) {
      parts_[i].calls = &calls;
      // Place 0 is the devices and the rest are shifted by one: place 1 is "window 0" and place 6
      // is "window 5".
      parts_[i].name = i == 0 ? "devices" : "window " + std::to_string(i - 1);
      vz::set_mode_refresh_hook(vz::mode_refresh_slot(i), &parts_[i]);
    }
  }
  void TearDown() override {
    // The hooks point into this fixture's own parts, so they are emptied before the fixture is
    // destroyed.
    for (int i = 0; i < 7; ++i) vz::set_mode_refresh_hook(vz::mode_refresh_slot(i), nullptr);
    vz::switches_links() = saved_;
    vz::set_interface_mode_value(saved_mode_);
    vz::reset_switches();
  }
  // Read from a plain field, so a test presses Ctrl by assigning it.
  bool ctrl_pressed() override { return ctrl; }
  void main_window_mode(int m) override { calls.push_back("main " + std::to_string(m)); }
  void menu_refresh() override { calls.push_back("menu"); }
  void release_ctrl_emulation() override { calls.push_back("release"); }
  void above_user(bool above) override { calls.push_back(above ? "panels above" : "panels user"); }

  bool ctrl = false;
  std::vector<std::string> calls;

 private:
  vz::switch_links saved_;
  int saved_mode_ = 0;
  recorder parts_[7];
};
}  // namespace

TEST_F(switches, advanced_mode_item_with_and_without_ctrl) {
  struct toggle_case {
    int before;
    bool ctrl, checked;
    int after;
  };
  // Without Ctrl only the check mark counts: checked gives 1, unchecked gives 0, whatever the mode
  // was. With Ctrl the earlier mode counts: 2 gives 1, while 1 and 0 give 2.
  const toggle_case cases[] = {
      {0, false, true, 1}, {1, false, false, 0}, {2, false, true, 1},  // plain: the check mark
      {2, true, false, 1}, {1, true, false, 2},  {0, true, true, 2},   // Ctrl: admin <-> advanced
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << (c.ctrl ? " ctrl " : " ") << c.checked);
    vz::set_interface_mode_value(c.before);
    ctrl = c.ctrl;
    // Cleared after the starting mode is set, so the log holds only what the toggle causes.
    calls.clear();
    vz::advanced_mode_toggle(c.checked);
    EXPECT_EQ(vz::get_interface_mode(), c.after);
    ASSERT_FALSE(calls.empty());
    // The Ctrl release must come first when Ctrl was down, and must not come first otherwise.
    EXPECT_EQ(calls.front() == "release", c.ctrl);
  }
  // The order in which a mode is applied.
  vz::set_interface_mode_value(0);
  ctrl = false;
  calls.clear();
  vz::advanced_mode_toggle(true);
  // The devices are refreshed before the panels and the menu, and the windows come last, although
  // devices and windows sit in the same row of refresh places.
  const std::vector<std::string> expected = {"main 1",   "devices",  "panels above", "menu",     "window 0",
                                             "window 1", "window 2", "window 3",     "window 4", "window 5"};
  EXPECT_EQ(calls, expected);
}

TEST_F(switches, many_changes_refresh_the_windows_once_on_the_next_tick) {
  // A tick with no change pending must do nothing.
  vz::interface_mode_monitor();
  EXPECT_TRUE(calls.empty());
  for (int i = 0; i < 50; ++i) vz::interface_mode_changed();
  vz::interface_mode_monitor();
  EXPECT_EQ(calls.size(), 7u);  // the menus and the six windows, once
  calls.clear();
  // The tick before used up the pending change, so this one finds nothing to do.
  vz::interface_mode_monitor();
  EXPECT_TRUE(calls.empty());
}

TEST_F(switches, triple_cases_listeners_cannot_reenter) {
  std::vector<std::string> heard;
  // If the inner call were obeyed, the listeners would run again with the opposite value: "first
  // off" would appear in the list and the switch would end up off.
  vz::add_triple_cases_listener([&](bool v, bool user) {
    heard.push_back(std::string("first ") + (v ? "on" : "off") + (user ? " user" : ""));
    vz::set_triple_cases(!v, false);  // ignored while the listeners run
  });
  vz::add_triple_cases_listener([&](bool v, bool) { heard.push_back(std::string("second ") + (v ? "on" : "off")); });
  vz::set_triple_cases(true, true);
  EXPECT_TRUE(vz::triple_cases());
  EXPECT_EQ(heard, (std::vector<std::string>{"first on user", "second on"}));
}

TEST_F(switches, parameter_panel_hook_and_reentry) {
  EXPECT_TRUE(vz::parameter_panel_visible());
  std::vector<bool> shown;
  // The hook asks for the opposite of what it is told, so without a guard the two calls would go
  // on calling each other. The outer value must win and the hook must run once.
  vz::set_parameter_panel_hook([&](bool v) {
    shown.push_back(v);
    vz::set_parameter_panel_visible(!v);  // a panel closing itself during the call
  });
  vz::set_parameter_panel_visible(false);
  EXPECT_FALSE(vz::parameter_panel_visible());
  EXPECT_EQ(shown, std::vector<bool>{false});
}

TEST_F(switches, snapshots_are_copied_whole) {
  EXPECT_FALSE(vz::read_modem_snapshot().present);
  EXPECT_FALSE(vz::read_selected_device_snapshot().present);
  int sent = 0;
  vz::modem_snapshot m;
  m.present = m.active = true;
  m.type_code = 48;
  m.resiliency_mode = 2;
  // The callable is copied with the rest, but it captures the counter by reference, so calling the
  // copy that was read back still raises this test's count.
  m.send_misc_55 = [&] { ++sent; };
  vz::store_modem_snapshot(m);
  m.type_code = 24;  // the stored copy does not follow
  const auto read = vz::read_modem_snapshot();
  EXPECT_EQ(read.type_code, 48);
  read.send_misc_55();
  EXPECT_EQ(sent, 1);
  vz::store_selected_device_snapshot({true, true, 42, 21});
  EXPECT_EQ(vz::read_selected_device_snapshot().hw_variant, 21);
}

TEST_F(switches, robot_first_start_test) {
  // A reference into the program-wide parameters: the code under test changes the same field, and
  // the test has to put it back at the end.
  auto& setting = vz::gparams().robot_first_start_test;
  const bool saved_setting = setting;
  setting = false;
  vz::init_robot_first_start_test();
  EXPECT_EQ(vz::get_robot_first_start_test_state(), 0);
  setting = true;
  vz::init_robot_first_start_test();
  EXPECT_EQ(vz::get_robot_first_start_test_state(), 2);
  // Moves to a state that initialising does not give here, so the return to 0 comes from the end
  // call.
  vz::set_robot_first_start_test_state(4);
  vz::end_robot_first_start_test();
  EXPECT_EQ(vz::get_robot_first_start_test_state(), 0);
  EXPECT_FALSE(setting);  // the end clears the setting
  setting = saved_setting;
}
