// The robot control window: its device list, map window and UDP server links, its one
// instance made at start-up, the main menu item that opens it, the robot payload
// handlers' feed and the UDP robot servers' window link.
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
#include "robots/control/robot_control_links.h"
#include "robots/control/robot_udp_link.h"
#include "robots/control/robot_window_feed.h"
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
  // The Kubrel-2 handler's boot check is not built yet: the robot always passes it.
  bool take_boot_check(int32_t) override { return true; }
  void mark_boot_check(int32_t) override {}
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
  note_if_stand_in(l.run_buttons);
  note_if_stand_in(l.commands);
  udp_robot_links().window = &udp_window;
  note_stand_in("UDP robot servers -> robot program editor (script lines, upload result)");

  register_window("Trobot_odo_form", [&udp_window = udp_window](QWidget* main) -> QWidget* {
    g_window = new Trobot_odo_form(main);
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
