// The robot control window: its device list, map window and UDP server links, its one
// instance made at start-up, the main menu item that opens it, the robot payload
// handlers' feed and the UDP robot servers' window link.
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/shell/main_window.h"
#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "base/util/mono_clock.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"
#include "map/view/map_view.h"
#include "map/window/map_window.h"
#include "program/wiring/wiring.h"
#include "robots/commands/robot_commands_links.h"
#include "robots/commands/window/robot_commands_panel.h"
#include "robots/control/robot_control_links.h"
#include "robots/control/robot_udp_link.h"
#include "robots/control/robot_window_feed.h"
#include "robots/payload/kubrel/kubrel_payload.h"
#include "robots/control/window/robot_odo_form.h"
#include "robots/control/window/robot_window_udp.h"
#include "robots/payload/robot_payload_base.h"
#include "robots/udp/udp_robot_links.h"
#include "robots/udp/udp_robot_server.h"
#include "robots/udp/udp_robot_servers.h"

namespace vz {

namespace {

constexpr double kNever = 1e9;
constexpr double kTrackedSeconds = 5;

QPointer<Trobot_odo_form> g_window;

trobot_vodudoduz_parameters* device_at(int32_t address) {
  trobots_list* list = robots_list();
  return list && address >= 0 ? list->device_by_address(address) : nullptr;
}

// The map window has no meta-object of its own: a typed search would stop at any widget.
Tvodudoduz_graph_form* map_window() {
  static QPointer<QWidget> found;
  if (!found) {
    if (QMainWindow* main = main_form())
      for (QWidget* w : main->findChildren<QWidget*>())
        if (dynamic_cast<Tvodudoduz_graph_form*>(w)) {
          found = w;
          break;
        }
  }
  return dynamic_cast<Tvodudoduz_graph_form*>(found.data());
}

class devices_for_robot_window final : public robot_control_devices {
 public:
  bool device_list_exists() override { return robots_list() != nullptr; }
  bool robot_record_exists(int32_t address) override {
    trobots_list* list = robots_list();
    return list && address >= 0 && list->robot_by_address(address) != nullptr;
  }
  tuser_payload_robot* robot_payload(int32_t address) override {
    trobot_vodudoduz_parameters* d = device_at(address);
    return d ? dynamic_cast<tuser_payload_robot*>(d->user_payload.get()) : nullptr;
  }
  bool beacon_tracked(int32_t address) override {
    trobots_list* list = robots_list();
    if (!list || address < 0 || address > 255 || !list->find_device_by_address(address)) return true;
    trobot_map_view* view = current_map_view();
    if (!view) return true;
    const auto* item = view->item_by_address[size_t(address)];
    return item && !item->no_fix_yet && mono_now() - item->last_fix_time < kTrackedSeconds;
  }
  bool device_awake(int32_t address) override {
    trobot_vodudoduz_parameters* d = device_at(address);
    return d && d->is_awake();
  }
  double good_exchange_age(int32_t address) override {
    trobot_vodudoduz_parameters* d = device_at(address);
    return d && d->last_good_exchange > 0 ? mono_now() - d->last_good_exchange : kNever;
  }
  // Only the Kubrel-2 handler keeps a boot check; any other robot passes it.
  bool take_boot_check(int32_t address) override {
    tkubrel2_payload* handler = kubrel2_at(address);
    return handler ? handler->take_boot_check() : true;
  }
  void mark_boot_check(int32_t address) override {
    if (tkubrel2_payload* handler = kubrel2_at(address)) handler->set_boot_check_mark();
  }
  tkubrel2_payload* kubrel2_at(int32_t address) {
    trobot_vodudoduz_parameters* d = device_at(address);
    return d ? dynamic_cast<tkubrel2_payload*>(d->user_payload.get()) : nullptr;
  }
  void clear_motors_log(int32_t address) override {
    if (trobot_vodudoduz_parameters* d = device_at(address))
      if (d->user_payload) d->user_payload->clear_motors_log();
  }
  bool firmware_write_running() override { return vz::firmware_write_running(); }
};

class map_for_robot_window final : public robot_control_map {
 public:
  tmessages_list* left_messages() override {
    Tvodudoduz_graph_form* form = map_window();
    return form ? &form->messages_left() : nullptr;
  }
  int32_t controlled_robot() override {
    Tvodudoduz_graph_form* form = map_window();
    return form ? form->controlled_robot() : -1;
  }
  int32_t current_robot() override { return device_links().map_view->current_robot_number(); }
};

// The map window's share of the robot window's commands: manual driving with the window's
// held buttons, its stop and IMU zeroing, and the manual power into the map's power box.
class map_for_robot_commands final : public robot_commands_map {
 public:
  bool exists() override { return map_window() != nullptr; }
  bool updating() override { return false; }
  int32_t controlled_robot() override {
    Tvodudoduz_graph_form* form = map_window();
    return form ? form->controlled_robot() : -1;
  }
  void manual_motor_control(const held_motion_buttons& held) override {
    Tvodudoduz_graph_form* form = map_window();
    if (!form) return;
    motion_buttons& b = form->motion_inputs().robot_window_buttons;
    b.left = held.left, b.right = held.right, b.backward = held.backward, b.forward = held.forward;
    b.left90 = held.left90, b.right90 = held.right90;
    form->robot_manual_motor_control();
  }
  void stop_movement() override {
    if (Tvodudoduz_graph_form* form = map_window()) form->send_robot_movement(robot_movement::stop);
  }
  void zero_imu() override {
    if (Tvodudoduz_graph_form* form = map_window()) form->send_robot_movement(robot_movement::zero_imu);
  }
  void focus_robot_panel() override {}
  void manual_power_changed(int32_t power) override {
    Tvodudoduz_graph_form* form = map_window();
    if (!form) return;
    if (QLineEdit* box = form->value_edit(Tvodudoduz_graph_form::robot_power_box)) {
      box->setText(QString::number(power));
      form->track_value_edit(Tvodudoduz_graph_form::robot_power_box);
      form->check_value_edit(true);
    }
  }
  void power_edit_editable() override {}
};

// The window's commands piece shows the robot's parameters and its log state.
class commands_of_panel final : public robot_commands_view {
 public:
  void show_robot_parameters() override {
    if (panel) panel->show_robot_parameters();
  }
  void set_log_state(bool running) override {
    if (panel) panel->set_log_state(running);
  }
  QPointer<robot_commands_panel> panel;
};

}  // namespace

Trobot_odo_form* robot_control_window() { return g_window.data(); }

void wire_robot_control() {
  static devices_for_robot_window devices;
  static map_for_robot_window map;
  static robot_udp_servers_view udp([](int32_t robot_address) -> tudp_robot_server_thread* {
    udp_robot_servers* servers = robot_udp_servers();
    return servers ? servers->server(robot_address) : nullptr;
  });
  static robot_window_for_udp udp_window;
  robot_control_link_set& l = robot_control_links();
  l.devices = &devices;
  l.map = &map;
  l.udp = &udp;
  static commands_of_panel commands;
  static map_for_robot_commands commands_map;
  l.commands = &commands;
  robot_commands_links().map = &commands_map;
  note_if_stand_in(l.run_buttons);
  note_if_stand_in(robot_commands_links().start);
  udp_robot_links().window = &udp_window;
  note_stand_in("UDP robot servers -> robot program editor (script lines, upload result)");

  register_window("Trobot_odo_form", [&udp_window = udp_window, &commands = commands](QWidget* main) -> QWidget* {
    g_window = new Trobot_odo_form(main);
    auto* panel = new robot_commands_panel(*g_window, g_window);
    g_window->add_piece("robot_buttons_panel", panel->robot_buttons_panel(), panel);
    g_window->add_piece("panel_ext_button1", panel->panel_ext_button1(), panel);
    g_window->add_piece("panel_right_robot", panel->panel_right_robot(), panel);
    commands.panel = panel;
    udp_window.set_window(g_window);
    robot_window_feed_link() = g_window.data();
    QObject::connect(g_window.data(), &QObject::destroyed,
                     [] { robot_window_feed_link() = &shared_stand_in<robot_window_feed_stand_in>(); });
    return g_window;
  });
  window_links().open_window["menu_robot_odo_item"] = [] {
    if (!g_window) return;
    // The map window binds the window to the robot it controls; the window shows that one.
    const int32_t controlled = robot_control_links().map->controlled_robot();
    if (controlled >= 0 && controlled != g_window->robot_address()) g_window->set_robot(controlled);
    g_window->open_robot_panel(false, false, false);
  };
}

}  // namespace vz
