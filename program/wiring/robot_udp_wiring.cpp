// The UDP robot servers: the system check's robot share announces the workstation to each
// robot over Wi-Fi through them (one announcement every 5 s over all records), the servers
// post their results onto the GUI thread and read the records' Wi-Fi rows. The
// servers end and are joined while the application still exists.
#include <QCoreApplication>

#include <memory>

#include "devices/records/robots_list.h"
#include "program/wiring/wiring.h"
#include "robots/links/udp_robot_gui_thread_on_application.h"
#include "robots/udp/udp_robot_links.h"
#include "robots/udp/udp_robot_servers.h"
#include "robots/udp/udp_robots_on_records.h"

namespace vz {

namespace {

std::unique_ptr<udp_robot_servers> g_servers;

}  // namespace

udp_robot_servers* robot_udp_servers() { return g_servers.get(); }

void wire_robot_udp() {
  static udp_robot_gui_thread_on_application gui;
  static wifi_rows_of_records wifi_rows;
  udp_robot_link_set& l = udp_robot_links();
  l.gui = &gui;
  l.wifi_rows = &wifi_rows;
  register_link_slot(l.window);
  register_link_slot(l.motors_logs);
  g_servers = std::make_unique<udp_robot_servers>();
  if (QCoreApplication* app = QCoreApplication::instance())
    QObject::connect(app, &QCoreApplication::aboutToQuit, [] { g_servers.reset(); });
}

}  // namespace vz
