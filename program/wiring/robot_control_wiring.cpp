// The robot control window: its device list, map window and UDP server links, its one
// instance made at start-up, the main menu item that opens it, the map's top buttons'
// robot share, the robot payload handlers' feed and the UDP robot servers' window link.
#include <QCheckBox>
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window.h"
#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"
#include "map/view/map_view.h"
#include "map/window/map_window.h"
#include "program/wiring/wiring.h"
#include "robots/commands/robot_commands_links.h"
#include "robots/commands/window/robot_commands_panel.h"
#include "robots/control/robot_control_links.h"
#include "robots/control/robot_udp_link.h"
#include "robots/control/robot_window_feed.h"
#include "robots/control/window/robot_odo_form.h"
#include "robots/links/check_robots_on_robot_windows.h"
#include "robots/links/robot_commands_map_on_map_window.h"
#include "robots/links/robot_control_devices_on_device_list.h"
#include "robots/links/robot_control_map_on_map_window.h"
#include "robots/links/robot_panels_source_on_robot_window.h"
#include "robots/links/robot_program_map_link_on_map_window.h"
#include "robots/links/robot_program_window_link_on_robot_window.h"
#include "robots/links/udp_robot_window_on_robot_window.h"
#include "robots/motion/motion_links.h"
#include "robots/program/program_area_links.h"
#include "robots/program/robot_program_area.h"
#include "robots/program/robot_program_links.h"
#include "robots/program/window/robot_program_panel.h"
#include "robots/udp/udp_robot_links.h"
#include "robots/udp/udp_robot_server.h"
#include "robots/udp/udp_robot_servers.h"

namespace vz {

namespace {

// Becomes null by itself when the window is destroyed, so the getters below then answer null
// instead of a dangling pointer.
QPointer<Trobot_odo_form> g_window;
robot_program_area* g_program_area = nullptr;  // the window's program piece, owned by it
QPointer<robot_commands_panel> g_commands_panel;

// The window's commands piece shows the robot's parameters and its log state.
class commands_of_panel final : public robot_commands_view {
 public:
  void show_robot_parameters() override {
    if (panel) panel->show_robot_parameters();
  }
  void set_log_state(bool running) override {
    if (panel) panel->set_log_state(running);
  }
  // The view is a static that outlives the panel: before the panel is made and after it is
  // destroyed this is null, and both calls above do nothing.
  QPointer<robot_commands_panel> panel;
};

double main_window_position_rate() {
  const Tmainform* main = main_form();
  return main ? main->last_system_rate() : 0;
}

}  // namespace

Trobot_odo_form* robot_control_window() { return g_window.data(); }

// g_program_area is a raw pointer that is not cleared when the window goes, so g_window decides
// whether it may still be handed out. Read it through this function, not directly.
robot_program_area* robot_window_program() { return g_window ? g_program_area : nullptr; }

// Built at the first call from the getters' addresses, not their results, so it can exist before
// the robot window and the map window do. The map's links, the menu item and
// run_robot_window_program share this one object.
robot_panels_source_on_robot_window& robot_window_on_map() {
  static robot_panels_source_on_robot_window on_map(&robot_control_window, &robot_window_program, &map_window_form, &robots_list);
  return on_map;
}

bool run_robot_window_program(int32_t address) { return robot_window_on_map().run_program(address); }

void plug_robot_panels(map_window_links& links) { links.panels = &robot_window_on_map(); }

check_robots& robot_checks_of_program() {
  static check_robots_on_robot_windows checks({.list = &robots_list,
                                          .servers = &robot_udp_servers,
                                          .program = &robot_window_program,
                                          .robot_window = &robot_control_window,
                                          .map_window = &map_window_form,
                                          .map_view = &map_view_made,
                                          .devices = [] { return robot_control_links().devices; }});
  return checks;
}

// Without a commands panel the answer is false, the same as for an unchecked box.
bool robot_window_manual_box() { return g_commands_panel && g_commands_panel->manual_checked(); }

robot_commands_panel* robot_window_commands() { return g_commands_panel.data(); }

void wire_robot_control() {
  static robot_control_devices_on_device_list devices(&robots_list, &current_map_view);
  static robot_control_map_on_map_window map(&map_window_form);
  // The server is looked up anew for each robot address; with no servers object the answer is
  // null.
  static robot_udp_servers_view udp([](int32_t robot_address) -> tudp_robot_server_thread* {
    udp_robot_servers* servers = robot_udp_servers();
    return servers ? servers->server(robot_address) : nullptr;
  });
  static udp_robot_window_on_robot_window udp_window;
  robot_control_link_set& l = robot_control_links();
  l.devices = &devices;
  l.map = &map;
  l.udp = &udp;
  static commands_of_panel commands;
  static robot_commands_map_on_map_window commands_map(&map_window_form);
  l.commands = &commands;
  robot_commands_links().map = &commands_map;
  static robot_program_window_link_on_robot_window program(&main_window_position_rate);
  l.run_buttons = &program;
  program_links().window = &program;
  static robot_program_map_link_on_map_window program_map(&map_window_form, &current_map_view);
  program_links().map = &program_map;
  // One object serves three links: the motion code's window, the devices' path upload and the
  // robot commands' start request. It finds the program area through robot_window_program, which
  // gives null while there is no window.
  static program_area_links piece(&robot_window_program);
  motion_links().window = &piece;
  device_links().path_upload = &piece;
  robot_commands_links().start = &piece;
  udp_robot_links().window = &udp_window;

  // The captured references stay valid after this function returns because they name statics; a
  // plain local captured this way would dangle by the time the window is made.
  register_window("Trobot_odo_form", [&udp_window = udp_window, &commands = commands, &program = program](QWidget* main) -> QWidget* {
    g_window = new Trobot_odo_form(main);
    auto* panel = new robot_commands_panel(*g_window, g_window);
    g_window->add_piece("robot_buttons_panel", panel->robot_buttons_panel(), panel);
    g_window->add_piece("panel_ext_button1", panel->panel_ext_button1(), panel);
    g_window->add_piece("panel_right_robot", panel->panel_right_robot(), panel);
    // From here the commands link set above reaches a real panel; calls made earlier are dropped.
    commands.panel = panel;
    g_commands_panel = panel;
    // The commands piece's own box follows the robot record; the window shows that one.
    g_window->show_roviks_track_check->hide();
    auto* program_panel = new robot_program_panel(*g_window, g_window);
    g_window->add_piece("Panel4", program_panel, &program_panel->area());
    g_window->add_piece("panel_robot_buttons_path", program_panel->panel_robot_buttons_path, &program_panel->area());
    program.attach(g_window, &program_panel->area());
    g_program_area = &program_panel->area();
    // program_panel is the connection's context object, so Qt drops the connection when the panel
    // is destroyed and the captured area pointer is not used after that.
    QObject::connect(g_window->run_forever_check, &QCheckBox::toggled, program_panel,
                     [area = &program_panel->area()] { area->run_forever_changed(); });
    udp_window.set_program(&program_panel->area());
    udp_window.set_window(g_window);
    robot_window_feed_link() = g_window.data();
    QObject::connect(g_window.data(), &QObject::destroyed,
                     [] { robot_window_feed_link() = &shared_stand_in<robot_window_feed_stand_in>(); });
    return g_window;
  });
  // Goes through the same object as the map's robot panels, looked up when the item is chosen, so
  // this line does not need the window to exist yet.
  window_links().open_window["menu_robot_odo_item"] = [] { robot_window_on_map().open_from_menu(); };
}

}  // namespace vz
