// The data outputs: made with the windows, started by the start-up's outputs step, their
// windows opened from the settings menu, and stopped before the application ends.
#include <QCoreApplication>
#include <QGroupBox>
#include <algorithm>
#include <cstring>
#include <memory>

#include "app/shell/main_window_links.h"
#include "app/shell/port_connection.h"
#include "app/shell/port_menu_hooks.h"
#include "app/shell/shell_stand_ins.h"
#include "app/shell/startup.h"
#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "live/live_links.h"
#include "live/outputs/data_outputs.h"
#include "live/outputs/udp_server_book.h"
#include "map/view/map_view.h"
#include "live/stream/live_figures_for_shell.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

// The position server answers from what the live data last handed to the outputs.
udp_server_book g_server_book;
std::unique_ptr<data_outputs> g_outputs;

// The modem port as the status bar's port menu handles it.
class shell_modem_port : public udp_modem_port {
 public:
  bool modem_via_udp() override { return vz::modem_via_udp(); }
  void port_menu_choose(int32_t tag) override { vz::port_menu_choose(tag); }
  // Choosing the selected modem again reopens the port with its edited address.
  void reopen_modem_port() override { vz::port_menu_choose(kPortTagUdpFirst + gparams().udp_modem_sel); }
};
shell_modem_port g_modem_port;

data_outputs& outputs() {
  if (!g_outputs) {
    g_outputs = std::make_unique<data_outputs>(gparams(), global_params_path(), g_server_book, nullptr,
                                               g_modem_port);
    // An output that stops delivering, and its recovery, are told where the operator
    // looks (the map window's messages) and kept in the events log.
    g_outputs->set_notice_hook([](const std::string& text, bool failure) {
      constexpr int32_t kOutputsSlot = 310;
      constexpr uint32_t kWarningColour = 0x1158B8, kInfoColour = 0xFF0000;
      // One slot per output, so its recovery takes the place of its failure.
      const int32_t slot = kOutputsSlot + (text.rfind("MQTT", 0) == 0 ? 1 : 0);
      live_links().map->post_message(message_list::left, slot, text, failure ? 60 : 10,
                                     failure ? kWarningColour : kInfoColour);
      log_event("outputs", text);
    });
    // Senders and servers end and are joined while the application and its windows exist.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { g_outputs.reset(); });
  }
  return *g_outputs;
}

// The stream steps stay with the stand-in until stream processing is wired.
class outputs_startup : public startup_live_stand_in {
 public:
  outputs_startup() : startup_live_stand_in("start-up -> live data (stream steps)") {}
  void outputs_post_init() override { outputs().post_init(); }
  void network_settings_store() override {
    if (g_outputs) g_outputs->store_network_settings();
  }
};

class outputs_status : public live_figures_for_shell {
 public:
  int32_t udp_position_server_port() override { return g_outputs ? g_outputs->udp_position_server_port() : -1; }
};

outputs_startup g_startup;
outputs_status g_status;

// The live data's pump hands its records to the hub of the main stream's slot. Calls come
// from the drain on the GUI thread, where the outputs also end.
class hub_outputs : public live_outputs {
 public:
  void output_stream_packet(const uint8_t* payload, int32_t length) override {
    if (g_outputs && payload && length > 0) g_outputs->hub().output_stream_packet(0, payload, size_t(length), nullptr, 0);
  }
  void output_rovik_position(const rovik_output& p) override {
    // A fix without coordinates leaves the last known position standing.
    if (!(p.flags & kPosFlagsBit0))
      g_server_book.note_position(p.address, {.x = float(p.x), .y = float(p.y), .z = float(p.z),
                                              .flags = position_flags(p.flags), .angle = float(p.yaw),
                                              .has_velocity = uint8_t(p.has_velocity), .vx = p.vx, .vy = p.vy,
                                              .vz = p.vz});
    if (!g_outputs) return;
    g_outputs->hub().output_rovik_position(0, p.address, uint64_t(p.stamp), p.real_time, float(p.x), float(p.y),
                                           float(p.z), position_flags(p.flags), float(p.yaw), p.has_velocity, p.vx,
                                           p.vy, p.vz);
  }
  void output_imu(const imu_output& s) override {
    imu_sample m;
    m.address = uint8_t(s.address);
    m.raw = s.fused ? 0 : 1;
    if (s.fused) {
      m.pos_x = s.position_mm[0], m.pos_y = s.position_mm[1], m.pos_z = s.position_mm[2];
      m.quat_w = s.quaternion[0], m.quat_x = s.quaternion[1], m.quat_y = s.quaternion[2], m.quat_z = s.quaternion[3];
      m.vel_x = s.velocity[0], m.vel_y = s.velocity[1], m.vel_z = s.velocity[2];
      m.acc_x = s.accel[0], m.acc_y = s.accel[1], m.acc_z = s.accel[2];
    } else {
      m.accel_x = s.raw[0], m.accel_y = s.raw[1], m.accel_z = s.raw[2];
      m.gyro_x = s.raw[3], m.gyro_y = s.raw[4], m.gyro_z = s.raw[5];
      m.compass_x = s.raw[6], m.compass_y = s.raw[7], m.compass_z = s.raw[8];
    }
    g_server_book.note_imu(m);
    if (g_outputs) g_outputs->hub().output_imu(0, s.address, uint64_t(s.stamp), s.real_time, m);
  }
  void output_telemetry(int32_t address, int32_t supply_mv, int32_t rssi_dbm) override {
    if (!g_outputs) return;
    g_outputs->hub().output_telemetry(0, {.address = uint8_t(address), .vbat_mv = supply_mv, .rssi_dbm = rssi_dbm});
  }
  // The first four beacons the record names, in its order.
  void output_raw_distances(const raw_distances& r) override {
    if (!g_outputs) return;
    raw_distances_sample sample;
    sample.rovik = r.address;
    size_t filled = 0;
    const int count = std::min<int>(r.count, 16);
    for (int i = 0; i < count && filled < sample.beacons.size(); ++i) {
      if (r.distances[i].address == 0) continue;
      sample.beacons[filled++] = {r.distances[i].address, r.distances[i].distance_mm};
    }
    g_outputs->hub().output_raw_distances(0, sample);
  }
};
hub_outputs g_hub_outputs;

// The map view's status word: 2 the position is hidden, 4 a bad position. Positions leave
// in millimetres, which lose nothing of what the map holds.
position_flags map_position_flags(uint32_t status) {
  position_flags f = kPosMillimetres;
  if (status & 2) f |= kPosFlagsBit0;
  if (status & 4) f |= kPosFlagsBit7;
  return f;
}

class map_outputs final : public map_position_outputs {
 public:
  void rovik_position(int32_t address, float x, float y, float z, uint32_t status, uint32_t angle_bits) override {
    float angle = 0;
    std::memcpy(&angle, &angle_bits, sizeof angle);
    if (!(status & 2))
      g_server_book.note_position(address, {.x = x, .y = y, .z = z, .flags = map_position_flags(status), .angle = angle});
    if (g_outputs)
      g_outputs->hub().output_rovik_position(0, address, g_server_book.uptime_ms(), 0, x, y, z,
                                             map_position_flags(status), angle, 0, 0, 0, 0);
  }
  void quality(uint16_t word) override {
    if (g_outputs) g_outputs->hub().output_quality(0, word);
  }
  void beacon_position(int32_t address, float x, float y, float z, uint32_t status) override {
    g_server_book.note_position(address, {.x = x, .y = y, .z = z, .flags = map_position_flags(status)});
    if (g_outputs) g_outputs->hub().output_beacon_position(0, address, x, y, z, map_position_flags(status));
  }
  void user_payload(const uint8_t*, int32_t) override {}
};
map_outputs g_map_outputs;

}  // namespace

startup_live_steps& outputs_startup_steps() { return g_startup; }

map_position_outputs& map_positions_to_outputs() { return g_map_outputs; }

void output_user_payload_to_stream(uint8_t address, const uint8_t* area, size_t start, size_t length) {
  if (g_outputs) g_outputs->hub().output_user_payload(0, address, area, start, length, 0);
}

void wire_outputs() {
  live_links().outputs = &g_hub_outputs;
  window_links().live = &g_status;
  auto& open = window_links().open_window;
  open["udp_params_item"] = [] { outputs().params_form().open_window(); };
  open["hubrex_udp_item"] = [] { outputs().hubrex_form().open_window(); };
  open["rest_api_item"] = [] { outputs().rest_form().open_window(); };
  open["mqtt_item"] = [] {
    outputs().mqtt_form().open_window();
    outputs().mqtt_form().mqtt_output_group->setFocus();
  };
}

}  // namespace vz
