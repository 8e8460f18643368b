// The robots area: the records' user payload handlers and their device files, the user
// payload records from the map view's coordinates packs with their log lines and stream
// output, and the payload monitor following the device list's selection. The IMU-lock
// handler writes the main stream processor's IMU-lock record, which the map reads back as
// its heading payload; the map draws a paired robot from its payload handler.
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "devices/checks/check_helpers.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "live/links/live_outputs_on_output_hub.h"
#include "live/stream/stream_processor.h"
#include "map/links/live_map_on_map_view.h"
#include "map/view/map_view.h"
#include "program/wiring/wiring.h"
#include "robots/links/imu_lock_slot_on_stream_processor.h"
#include "robots/links/map_position_outputs_on_live_outputs.h"
#include "robots/links/map_robot_payloads_on_device_list.h"
#include "robots/links/payload_outputs_on_live_outputs.h"
#include "robots/links/robot_device_list_on_device_list.h"
#include "robots/payload/record_payloads.h"
#include "robots/payload/robot_payload_base.h"
#include "robots/payload/robot_payload_links.h"
#include "robots/payload/user_payload.h"
#include "robots/payload/window/user_payload_form.h"
#include "robots/robot_links.h"

namespace vz {

namespace {

record_payloads g_payloads;
QPointer<QWidget> g_main_window;
QPointer<Tuser_payload_form> g_monitor_window;
robot_device_list_on_device_list g_device_list(&robots_list);
payload_outputs_on_live_outputs g_outputs(&outputs_feed);

}  // namespace

void wire_robots() {
  device_links().payloads = &g_payloads;
  robot_link_set& l = robot_links();
  l.devices = &g_device_list;
  l.outputs = &g_outputs;
  static imu_lock_slot_on_stream_processor imu_lock;
  l.imu_lock = &imu_lock;
  register_link_slot(robot_params_link());
  register_window("Tuser_payload_form", [](QWidget* main) -> QWidget* {
    g_main_window = main;
    g_monitor_window = new Tuser_payload_form(payload_monitor(), main);
    return g_monitor_window;
  });
  window_links().open_window["menu_user_payload_item"] = [] {
    if (g_monitor_window) g_monitor_window->open_window(g_main_window);
  };
}

void plug_robots_map_links(map_view_links& links) {
  static map_position_outputs_on_live_outputs outputs(&outputs_feed);
  static map_heading_source_on_stream_processor heading(&main_stream_processor);
  static map_robot_payloads_on_device_list payloads(&robots_list);
  links.outputs = &outputs;
  links.heading = &heading;
  links.robot_payloads = &payloads;
}

}  // namespace vz
