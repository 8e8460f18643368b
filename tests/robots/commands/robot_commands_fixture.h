// A robot on a simulated network behind a pseudo-terminal, bound as the map window's current
// robot, with its settings rows built by a robot handler that keeps a configuration file;
// the commands panel of the robot window over a small fake of the window, and a map window
// stand-in that drives the robot through the map's own manual motion and movement commands.
// The clock is stepped, never slept.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/util/data_folders.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/network_fixture.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "map/links/map_device_commands_on_device_list.h"
#include "map/window/manual_motion.h"
#include "robots/commands/robot_commands_links.h"
#include "robots/commands/robot_params_device_writer.h"
#include "robots/commands/window/robot_commands_panel.h"
#include "robots/payload/robot_payload_base.h"
#include "robots/payload/robot_payload_links.h"
#include "robots/robot_links.h"
#include "robots/settings/settings_rows.h"
#include "support/qt_app.h"
#include "tools/devsim/firmware_target.h"

namespace testsupport {

constexpr uint8_t kCmdRobot = 5;
constexpr uint8_t kCmdRobotType = 10;
constexpr uint16_t kMoveRegister = 0x1000;

// A robot handler keeping the speed, sound, LIDARs, power and EKF keys in its file.
class configured_robot : public vz::tuser_payload_robot {
 public:
  configured_robot() : tuser_payload_robot(vz::payload_class::q58) {}
  std::string config_file_name() const override { return "robot_commands_test.ini"; }
  std::vector<vz::config_key_group> config_key_groups() const override {
    using g = vz::config_key_group;
    return {g::speed, g::sound, g::lidars_header, g::power, g::ekf};
  }
};

class current_robot_view : public info_capture {
 public:
  int32_t current_robot_number() override { return current; }
  int32_t current = kCmdRobot;
};

class frame_fake : public vz::robot_window_frame {
 public:
  int32_t robot_address() override { return address; }
  bool window_visible() override { return true; }
  int32_t run_state() override { return 0; }
  void set_run_state(int32_t, bool) override {}
  void guard_run_state() override {}
  void set_progress_text(const std::string&) override {}
  void clear_events() override {}
  void clear_graph() override {}
  int32_t address = kCmdRobot;
};

// The map window as the robot window reaches it: manual driving and movement commands go
// out by the map's own code; the rest is counted.
class map_fake : public vz::robot_commands_map {
 public:
  class foreground_commands : public vz::map_device_commands_on_device_list {
   public:
    using map_device_commands_on_device_list::map_device_commands_on_device_list;
    bool foreground() override { return true; }
  };
  bool exists() override { return true; }
  bool updating() override { return map_updating; }
  int32_t controlled_robot() override { return controlled; }
  void manual_motor_control(const vz::held_motion_buttons& h) override {
    inputs.robot_window_buttons = {h.left, h.right, h.backward, h.forward, h.left90, h.right90};
    if (panel) commands.manual_box_ticked = panel->manual_checked();
    motion.step(controlled, inputs);
  }
  void stop_movement() override {
    commands.robot_movement_command(controlled, vz::robot_movement::stop, 0, 0);
  }
  void zero_imu() override {
    commands.robot_movement_command(controlled, vz::robot_movement::zero_imu, 0, 0);
  }
  void focus_robot_panel() override { ++focus_moves; }
  void manual_power_changed(int32_t power) override { powers.push_back(power); }
  void power_edit_editable() override { ++editable_calls; }

  vz::map_position_rules_stand_in rules;
  foreground_commands commands{rules};
  vz::manual_motion motion{commands};
  vz::manual_motion::inputs inputs;
  vz::robot_commands_panel* panel = nullptr;
  int32_t controlled = kCmdRobot;
  bool map_updating = false;
  int focus_moves = 0, editable_calls = 0;
  std::vector<int32_t> powers;
};

class start_fake : public vz::robot_start_request {
 public:
  void raise_start_request() override { ++raised; }
  int raised = 0;
};

class devices_fake : public vz::robot_commands_devices {
 public:
  explicit devices_fake(vz::trobots_list* l) : list(l) {}
  vz::trobots_list* device_list() override { return list; }
  vz::trobots_list* list;
};

class robot_commands_test : public network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    qt_app();
    vz::mono_clock_hook() = [this] { return clock; };
    device = confirmed(kCmdRobot, kCmdRobotType);
    handler = std::make_shared<configured_robot>();
    device->user_payload = handler;
    robot = list.robot(kCmdRobot);
    robot->active = true;
    robot->type_code = kCmdRobotType;
    robot->user_payload = handler;
    handler->configure_device_rows(*robot);
    rows = vz::settings_rows_of(*robot);
    ASSERT_NE(rows, nullptr);
    saved_view_ = vz::device_links().map_view;
    vz::device_links().map_view = &view;
    vz::robot_commands_links() = {&devices, &map, &start};
    vz::robot_params_link() = &writer;
    target = sim.net.behaviour<devsim::firmware_target>();
    ASSERT_NE(target, nullptr);
    target->number_files(kCmdRobot);
    panel = std::make_unique<vz::robot_commands_panel>(frame);
    map.panel = panel.get();
  }
  void TearDown() override {
    panel.reset();
    vz::reset_robot_commands_links();
    vz::robot_params_link() = &vz::shared_stand_in<vz::robot_params_writer_stand_in>();
    vz::device_links().map_view = saved_view_;
    vz::mono_clock_hook() = {};
    network_test::TearDown();
  }
  // The data of each movement-register write to the robot since a request count.
  std::vector<std::vector<uint8_t>> writes_since(size_t since) const {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& rq : seen(kMoveRegister, since))
      if (rq.address == kCmdRobot && (rq.function == 0x10 || rq.function == 0x11)) out.push_back(rq.data);
    return out;
  }
  std::string config_text() const {
    std::ifstream in(vz::config_folder() + handler->config_file_name());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  template <typename T>
  T* child(const char* name) const {
    return panel->findChild<T*>(name);
  }

  double clock = 1000;
  vz::trobot_vodudoduz_parameters* device = nullptr;
  vz::trobot_vodudoduz_parameters_robot* robot = nullptr;
  std::shared_ptr<configured_robot> handler;
  vz::trobot_settings_rows* rows = nullptr;
  devsim::firmware_target* target = nullptr;
  current_robot_view view;
  map_fake map;
  start_fake start;
  devices_fake devices{&list};
  frame_fake frame;
  vz::robot_params_device_writer writer;
  std::unique_ptr<vz::robot_commands_panel> panel;

 private:
  vz::map_view_link* saved_view_ = nullptr;
};

}  // namespace testsupport
