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
#include "live/log/loggers.h"
#include "live/stream/live_clock.h"
#include "live/stream/stream_processor.h"
#include "map/links/live_map_on_map_view.h"
#include "map/view/map_view.h"
#include "program/wiring/wiring.h"
#include "robots/payload/payload_area.h"
#include "robots/payload/payload_devices.h"
#include "robots/payload/record_payloads.h"
#include "robots/payload/robot_payload_base.h"
#include "robots/payload/robot_payload_links.h"
#include "robots/payload/user_payload.h"
#include "robots/payload/window/user_payload_form.h"
#include "robots/robot_links.h"

namespace vz {

namespace {

class outputs_for_payloads final : public payload_outputs {
 public:
  void log_user_payload(uint8_t address, const uint8_t* area, int capacity, int start, int length) override {
    vz::log_user_payload(live_now(), address, area, capacity, start, length);
  }
  void output_user_payload(uint8_t address, const uint8_t* area, int capacity, int start, int length) override {
    outputs_feed().user_payload(address, area, capacity, start, length);
  }
};

// The map view's coordinates packs hand their user payload area here; the positions of
// the same link go on to the data outputs.
class map_outputs_for_payloads final : public map_position_outputs {
 public:
  void rovik_position(int32_t address, float x, float y, float z, uint32_t status, uint32_t angle) override {
    outputs_feed().map_rovik_position(address, x, y, z, status, angle);
  }
  void quality(uint16_t word) override { outputs_feed().map_quality(word); }
  void beacon_position(int32_t address, float x, float y, float z, uint32_t status) override {
    outputs_feed().map_beacon_position(address, x, y, z, status);
  }
  void user_payload(const uint8_t* data, int32_t length) override {
    handle_user_payload_area(data, kPayloadAreaCapacity, length);
  }
};

class main_processor_imu_lock final : public imu_lock_slot {
 public:
  void set_imu_lock(double time, uint8_t address, int16_t value, const std::array<uint8_t, 3>& status) override {
    if (tstream_process_main* p = main_stream_processor()) p->set_imu_lock(time, address, value, status);
  }
};

record_payloads g_payloads;
QPointer<QWidget> g_main_window;
QPointer<Tuser_payload_form> g_monitor_window;
list_payload_devices g_device_list(&robots_list);
outputs_for_payloads g_outputs;

}  // namespace

void wire_robots() {
  device_links().payloads = &g_payloads;
  robot_link_set& l = robot_links();
  l.devices = &g_device_list;
  l.outputs = &g_outputs;
  static main_processor_imu_lock imu_lock;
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
  static map_outputs_for_payloads outputs;
  static map_heading_source_on_stream_processor heading(&main_stream_processor);
  static robot_payloads_for_map payloads(&robots_list);
  links.outputs = &outputs;
  links.heading = &heading;
  links.robot_payloads = &payloads;
}

}  // namespace vz
