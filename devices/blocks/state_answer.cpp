#include "devices/blocks/state_answer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/device_helpers/device_type_helpers.h"
#include "base/gates/gates_config.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/block_operations.h"
#include "devices/blocks/network_settings.h"
#include "devices/blocks/row_fields.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "devices/links/live_link.h"
#include "devices/links/map_links.h"
#include "devices/records/device_record.h"
#include "devices/requests/command_requests.h"

namespace vz {

using namespace rowf;

namespace {

constexpr uint32_t kNoRebuildColour = 0x1158B8;
constexpr uint32_t kHardwareErrorColour = 0x0000FF;
constexpr uint32_t kChargerAttachedColour = 0x00B000;
constexpr uint32_t kChargerDetachedColour = 0x0158DC;
constexpr uint32_t kPairFaultColour = 0x0000FF;
constexpr uint32_t kUsbDirectionColour = 0x0158DC;
constexpr double kTelemetryOutputPeriodS = 1.0;

// The first charger report of the program's run says nothing about a change.
bool g_charger_report_seen = false;

bool is_beacon_or_rovik(const trobot_vodudoduz_parameters& d) { return device_type_is_beacon_or_rovik(d.type_code); }

// Hardware errors: bit 0 HSE, bit 1 LSE. Shown once the device's radio block answered.
void report_hardware_errors(trobot_vodudoduz_parameters& d, uint8_t errors) {
  d.hardware_error_bits = errors;
  if (errors == 0 || !d.radio_block.answered) return;
  std::string text = display_name_of(d) + " hardware error: ";
  if (errors & 1) text += " HSE failed";
  if (errors == 3) text += ", ";
  if (errors & 2) text += " LSE failed";
  device_links().map_view->left_panel_message(text, 5, kHardwareErrorColour);
}

// The short telemetry's flags byte: charger, USB direction (a Kubrel-2 slave's sync),
// pair fault and, for the newer family, the hardware errors.
void apply_state_flags(trobot_vodudoduz_parameters& d, uint8_t flags) {
  if (d.radio_address < 0 || d.radio_address > 254) return;
  if (d.type_code == 30 || d.type_code == 31) flags &= uint8_t(~0x05);
  const uint8_t before = d.state_flags;
  d.state_flags = flags;
  map_view_link& map = *device_links().map_view;
  const std::string address = std::to_string(d.request_address());
  const bool slave = d.is_kubrel2_slave();

  bool charger_changed = bit(flags, 0) != bit(before, 0);
  if (bit(flags, 0) && !g_charger_report_seen) {
    g_charger_report_seen = true;
    charger_changed = false;
  }
  if (charger_changed && !slave) {
    const bool attached = bit(flags, 0);
    map.right_panel_message((attached ? "Charger attached: n" : "Charger disattached: n") + address, 5,
                            attached ? kChargerAttachedColour : kChargerDetachedColour);
  }

  if (bit(flags, 2) && get(d.rows.pairing_mode) == 1 && get(d.rows.communication_in_pair) == 0)
    map.left_panel_message("Paired beacons " + address + "/" + std::to_string(get(d.rows.address_of_paired_rovik)) +
                               ": no communication via UART",
                           5, kPairFaultColour);

  const bool usb_watched = (d.type_code == 42 || d.type_code == 56) && on(d.rows.usb_is_directed_to_floor);
  if (slave || usb_watched) {
    const std::string text =
        slave ? "Failed sync of slave Kubrel-2 rovik: n" + address : "USB connector is not directed to floor: n" + address;
    if (bit(flags, 1)) {
      if (slave) map.left_panel_message(text, 10, kUsbDirectionColour);
      else map.right_panel_message(text, 10, kUsbDirectionColour);
    } else if (bit(before, 1)) {
      map.clear_panel_message(text);
    }
  }

  if (d.type_code >= 56 && d.type_code <= 59)
    report_hardware_errors(d, uint8_t((bit(flags, 4) ? 1 : 0) | (bit(flags, 3) ? 2 : 0)));
}

// A device that asks for the gates configuration (file 10) and holds another stamp than
// ours is sent it, unless a file goes to it already. The modem names the file it wants at
// byte 4, a newer-family mobile beacon at byte 20; the stamp it holds is bytes 18-21.
void send_requested_gates_file(trobot_vodudoduz_parameters& d, const uint8_t* raw, bool modem) {
  int32_t requested = -1;
  if (modem) {
    requested = raw[4];
  } else if (device_type_is_rovik(d.type_code) && device_type_is_new_gen(d.type_code, d.variant)) {
    requested = raw[20];
  }
  if (requested != int32_t(kGatesFileId)) return;
  auto& write = d.request<trobot_async_filet_write>();
  if (write.is_queued()) return;
  const uint32_t stamp = uint32_t(raw[18]) | uint32_t(raw[19]) << 8 | uint32_t(raw[20]) << 16 | uint32_t(raw[21]) << 24;
  tfilet_write_list list;
  if (!gates_prepare_upload(stamp, list)) return;
  static_assert(sizeof(filet_item) == kFiletPartSize);
  write.parts.resize(list.parts.size());
  for (size_t i = 0; i < list.parts.size(); ++i) std::memcpy(&write.parts[i], list.parts[i].data(), kFiletPartSize);
  // Only the final part is marked as the last one.
  write.start(uint16_t(kGatesFileId), 0);
}

lidar_readings g_lidars{};

// The sensor charts take what the state carries: the magnetometer of any unit that is not
// a modem (unless all three read 0), the accelerometer of device 0 while it is the selected
// device, and a LIDARs unit's first three distances on the gyroscope chart (0 for a reading
// whose status is not 0; that chart is fed whether it shows or not).
void state_to_sensor_charts(trobot_vodudoduz_parameters& d, const state_fields& f, const uint8_t* raw,
                            state_layout layout, bool modem) {
  device_event_lists& windows = device_events();
  if (!modem && layout == state_layout::robot) {
    if ((f.compass[0] != 0 || f.compass[1] != 0 || f.compass[2] != 0) &&
        windows.sensor_window_shown.any_of(sensor_window::compass))
      windows.sensor_sample.notify(sensor_window::compass, f.compass[0], f.compass[1], f.compass[2]);
    const bool selected_device0 = d.is_device0() && d.devices_list && d.devices_list->is_selected(&d);
    if (selected_device0 && windows.sensor_window_shown.any_of(sensor_window::accelerometer))
      windows.sensor_sample.notify(sensor_window::accelerometer, f.accel[0], f.accel[1], f.accel[2]);
  }
  if (device_type_is_lidars(d.type_code)) {
    g_lidars = decode_lidar_readings(raw);
    float first[3]{};
    for (size_t i = 0; i < 3; ++i) first[i] = g_lidars[i].status == 0 ? float(g_lidars[i].distance) : 0.0f;
    windows.sensor_sample.notify(sensor_window::gyroscope, first[0], first[1], first[2]);
  }
}

}  // namespace

lidar_readings decode_lidar_readings(const uint8_t raw[36]) {
  static constexpr size_t kOffsets[12] = {0, 2, 4, 6, 10, 14, 16, 18, 20, 22, 25, 34};
  const tessaro::byte_view v(raw, 36);
  lidar_readings out{};
  for (size_t i = 0; i < out.size(); ++i) {
    const uint16_t w = v.u16(kOffsets[i]);
    out[i] = {uint16_t(w & 0x0FFF), uint8_t(w >> 12)};
  }
  return out;
}

const lidar_readings& last_lidar_readings() { return g_lidars; }

state_fields decode_state_fields(const uint8_t raw[36], state_layout layout) {
  const tessaro::byte_view v(raw, 36);
  state_fields f;
  if (layout == state_layout::robot) {
    for (int i = 0; i < 3; ++i) f.accel[i] = v.i16(size_t(2 * i)), f.compass[i] = v.i16(size_t(14 + 2 * i));
    f.supply_word = v.u16(8);
    f.supply_current = v.u16(10);
    f.temperature = v.i8(11) + 23;
    f.rssi_raw = v.u8(12);
    f.uptime = v.u32(30);
    f.accel_fail = bit(v.u8(29), 2);
    f.gyro_fail = bit(v.u8(29), 3);
    f.settings_default = bit(v.u8(34), 5);
    f.reported_address = v.u8(5);
    f.robot_state = v.u8(24);
    f.no_rebuild = v.u8(27);
    f.rate_value = v.u16(25);
  } else {
    f.supply_word = v.u16(7);
    f.temperature = v.i8(6) + 23;
    f.rssi_raw = v.u8(4);
    f.uptime = v.u32(0);
    f.accel_fail = bit(v.u8(19), 0);
    f.gyro_fail = bit(v.u8(19), 1);
    f.flag_c3 = bit(v.u8(19), 2);
    f.settings_default = bit(v.u8(13), 5);
    f.network_a = bit(v.u8(13), 2);
    f.network_b = bit(v.u8(13), 3);
    f.flag_c = bit(v.u8(13), 4);
    f.draw_byte = v.u8(29);
  }
  return f;
}

int32_t supply_millivolts(uint16_t supply_word, uint8_t type_code, uint8_t variant) {
  if (device_is_kubrel2_master_beacon(type_code, variant)) return 4000;
  int32_t v = supply_word & 0x3FFF;
  switch (type_code) {
    case 37: case 44: case 45: case 58: case 59: case 49: v *= 4; break;
    default: break;
  }
  return v;
}

void state_staleness_check(trobot_vodudoduz_parameters& d) {
  if (d.last_uptime_change == 0 || mono_now() - d.last_uptime_change <= kUptimeStaleSeconds) return;
  d.uptime_increase_count = 0;
  d.rows.supply_voltage->set_no_data();
  d.rows.measured_temperature->set_no_data();
  d.rows.rssi->set_no_data();
  d.raw_rssi = -1;
  d.last_uptime_change = 0;
  if (d.devices_list && d.devices_list->is_selected(&d)) d.devices_list->refresh_grid(false);
}

void apply_state_answer(trobot_vodudoduz_parameters& d, const robot_state_data& r, state_layout layout) {
  const bool modem = device_type_is_modem_or_tarnex(d.type_code);
  const state_fields f = decode_state_fields(r.raw_state, layout);
  tdevice_rows& rows = d.rows;
  d.note_state_data();
  std::copy(std::begin(r.raw_state), std::end(r.raw_state), d.last_state_data.begin());
  const uint8_t* raw = r.raw_state;

  if (!modem && layout == state_layout::robot) {
    put(rows.acceleration_x, f.accel[0]);
    put(rows.acceleration_y, f.accel[1]);
    put(rows.acceleration_z, f.accel[2]);
    put(rows.compass_x, f.compass[0] / 1000.0);
    put(rows.compass_y, f.compass[1] / 1000.0);
    put(rows.compass_z, f.compass[2] / 1000.0);
    put(rows.rotation, 0.0);
  }
  state_to_sensor_charts(d, f, raw, layout, modem);

  // Supply and its flags.
  const int32_t mv = supply_millivolts(f.supply_word, d.type_code, d.variant);
  if (mv != 0) device_events().supply_voltage.notify(d.radio_address, float(mv / 1000.0));
  if (mv != 0 && !modem && device_events().battery_test_running.any_of())
    device_events().battery_sample.notify(d.radio_address, mv);
  if (mv != 0 || modem) {
    put(rows.supply_voltage, mv / 1000.0);
  } else {
    rows.supply_voltage->set_no_data();
  }
  const bool p = bit(f.supply_word, 15), q = bit(f.supply_word, 14);
  if (p != d.supply_flag_p || q != d.supply_flag_q) {
    d.supply_flag_p = p, d.supply_flag_q = q;
    d.update_button();
  }
  if (!modem && layout == state_layout::robot) put(rows.supply_current, f.supply_current / 1000.0);
  put(rows.measured_temperature, f.temperature);

  // The beacon's report of the link back to it (RSSI-to) and of its own RSSI.
  bool rssi_no_data = false;
  if (layout == state_layout::robot && is_beacon_or_rovik(d)) {
    const uint8_t b21 = raw[21];
    if ((b21 & 3) == 1) {
      rows.rssi_to->not_applicable = false;
      put(rows.rssi_to, int8_t(raw[20]));
    } else if ((b21 & 3) == 2) {
      rows.rssi_to->not_applicable = false;
      rows.rssi_to->set_no_data();
    }
    if (((b21 >> 2) & 3) == 1) rows.rssi->clear_no_data();
    if (((b21 >> 2) & 3) == 2) rows.rssi->set_no_data(), rssi_no_data = true;
  }
  if (!rssi_no_data) {
    bool take = true;
    if (modem && d.is_device0() && !is_ext_usb_unit(&d) && layout == state_layout::robot) {
      const auto* selected = d.devices_list ? d.devices_list->selected_device() : nullptr;
      take = !bit(raw[34], 4) && f.reported_address != 0 &&
             (selected == &d ||
              (selected && static_cast<const trobot_vodudoduz_parameters*>(selected)->radio_address ==
                               f.reported_address));
    }
    if (take) {
      put(rows.rssi, radio_conv::rssi_dbm(d.radio_chip_kind, f.rssi_raw));
      d.raw_rssi = f.rssi_raw;
    }
  } else {
    d.raw_rssi = -1;
  }

  if (modem && layout == state_layout::robot) {
    d.robot_state = f.robot_state;
    d.reported_address = f.reported_address;
    if (f.reported_address == 0 && !is_ext_unit(&d)) rows.rssi->set_no_data(), d.raw_rssi = -1;
    if (f.no_rebuild != 0) {
      device_links().map_view->left_panel_message(
          "Submap " + std::to_string(f.no_rebuild - 1) +
              " doesn't automatically rebuild - more than one fixed beacon in chain",
          3, kNoRebuildColour);
    }
  }

  // An odometry board reports its 3.3 V supply where others report the system rate.
  if (layout == state_layout::robot && d.type_code == 50) put(rows.power_voltage_3v3, f.rate_value / 100.0);

  // Sensor and hardware flags.
  d.accel_fail = f.accel_fail;
  d.gyro_fail = f.gyro_fail;
  if (d.devices_list && d.devices_list->is_selected(&d)) device_links().map_view->imu_fail_flags(d.accel_fail, d.gyro_fail);
  if (layout == state_layout::robot && is_beacon_or_rovik(d)) report_hardware_errors(d, raw[24] & 3);
  if (layout == state_layout::short_telemetry && !d.demo_mark) {
    d.network_mark_a = f.network_a;
    d.network_mark_b = f.network_b;
    if (f.flag_c != d.network_flag_c) {
      d.network_flag_c = f.flag_c;
      d.update_button();
    }
    d.draw_byte = f.draw_byte;
    apply_state_flags(d, raw[31]);
    // The IMU angle lock follows the level byte of the short telemetry while the device is
    // awake; a kubrel-2 master beacon's level comes from its robot's payload instead.
    if (d.sleeping)
      d.reset_angle_lock();
    else if (!device_is_kubrel2_master_beacon(d.type_code, d.variant))
      d.angle_lock.update_level(raw[22], mono_now());
  }
  // The test bench's IMU and clock rows follow the flags of its device.
  device_events().state_answer.notify(d);

  // A tarnex on the port reports its super-map's frozen state and asks to be read; a read
  // under way answers that ask already.
  if (layout == state_layout::robot && d.is_device0() && device_type_is_tarnex(d.type_code) &&
      !d.request<trobot_async_filet_read>().is_queued())
    supermap_files()->state_flags(raw[27]);

  // Uptime: an unchanged counter says nothing new about the link.
  if (d.device_time_known && f.uptime == d.device_time) {
    state_staleness_check(d);
  } else {
    if (d.device_time_known && f.uptime > d.device_time) ++d.uptime_increase_count;
    d.last_uptime_change = mono_now();
    d.communication_status.set(true);
  }
  // A device whose uptime has moved twice carries live data in these rows.
  if (d.uptime_increase_count >= 2 || d.is_device0()) {
    for (tvodudoduz_parameter* row : {static_cast<tvodudoduz_parameter*>(rows.supply_voltage),
                                      static_cast<tvodudoduz_parameter*>(rows.measured_temperature),
                                      static_cast<tvodudoduz_parameter*>(rows.rssi),
                                      static_cast<tvodudoduz_parameter*>(rows.rssi_to),
                                      static_cast<tvodudoduz_parameter*>(rows.time_from_reset)}) {
      // A cell already in the grid shows the value now, not at the next change of it.
      if (row && !row->value_known) {
        row->value_known = true;
        row->refresh_value_cell();
      }
    }
  }
  rows.time_from_reset->set_device_time(int32_t(f.uptime));
  rows.time_from_reset->set_state_flag(bit(raw[29], 1));
  d.device_time = f.uptime;
  d.device_time_known = true;

  // The modem on the port tells the main window the system's update rate.
  if (layout == state_layout::robot && d.is_device0() && device_type_is_modem(d.type_code))
    device_links().live->system_rate(f.rate_value / 10.0);

  // Beacons and mobile beacons feed the data outputs' telemetry, at most once a second.
  if (const double now = mono_now(); is_beacon_or_rovik(d) && now - d.telemetry_output_time >= kTelemetryOutputPeriodS) {
    d.telemetry_output_time = now;
    device_links().live->output_telemetry(d.radio_address, int32_t(std::lround(get(rows.supply_voltage) * 1000)),
                                          get(rows.rssi));
  }

  // The device asks for its default settings, or for the gates configuration.
  if (layout == state_layout::robot) {
    const bool modem_asks = device_type_is_modem_hw32(d.type_code) && bit(raw[35], 6);
    const bool beacon_asks = is_beacon_or_rovik(d) && bit(raw[34], 6);
    if (modem_asks || beacon_asks) defaults_check(d);
    send_requested_gates_file(d, raw, modem);
  }

  d.set_settings_default_state(f.settings_default ? 1 : 2);
}

}  // namespace vz
