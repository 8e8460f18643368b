// What a hook row's value does to the other rows of its record. Each effect sets its rows
// to the row's new value every time, so a device's answer and the operator's change leave
// the same picture; the panel is laid out again only for the record it shows.
#include "base/device_helpers/device_type_helpers.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "devices/params/identity_rows.h"
#include "devices/records/applicability_inputs.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "tessaro.h"

namespace vz {

namespace {

// Carries the new value of one row over to the other rows of the same record, and hands out a
// summary of record facts. run_row_hook finds the record behind a device and passes on the hook;
// hook_row_set picks the effect and sets visibility or applicability, partly through the small
// update methods that read the current row values. Effects on rows end in a relayout request to
// the panel, at once, on its next tick or on its next refresh. Effects that call a service or
// touch only the button or captions return before that step.
enum class relayout_when { now, next_tick, next_refresh };

// A null row counts as switched off, so callers need no check of their own.
bool on(const tvodudoduz_parameter_enabling* row) { return row && row->is_enabled(); }

}  // namespace

// Mode 1 shows the four fusion rows, mode 2 the three raw rows. Another value, or a record without
// the mode row (-1), hides both groups.
void trobot_vodudoduz_parameters::update_output_mode_rows() {
  tdevice_rows& r = rows;
  const int32_t m = r.output_mode ? r.output_mode->value() : -1;
  set_vis({r.imu_fusion_location, r.imu_fusion_quaternion, r.imu_fusion_velocity, r.imu_fusion_acceleration}, m == 1);
  set_vis({r.imu_raw_acceleration, r.imu_raw_gyroscope, r.imu_raw_compass}, m == 2);
}

void trobot_vodudoduz_parameters::update_telemetry_stream_rows() {
  tdevice_rows& r = rows;
  // Visibility follows the stream row's own visibility, which must therefore be settled before
  // this runs. A modem whose stream is visible but off still shows the interval, marked not
  // applicable below.
  set_vis(r.telemetry_interval,
          r.telemetry_stream && r.telemetry_stream->visible && ::device_type_is_modem(type_code));
  set_na(r.telemetry_interval, !on(r.telemetry_stream));
}

// Unlike the telemetry pair, the interval here also becomes not applicable when the stream row
// itself is, even if that row still reads as enabled.
void trobot_vodudoduz_parameters::sync_stationary_stream_rows() {
  tdevice_rows& r = rows;
  tvodudoduz_parameter_enabling* stream = r.stationary_beacons_location_stream;
  set_vis(r.stationary_beacons_interval, stream && stream->visible);
  set_na(r.stationary_beacons_interval, !stream || stream->not_applicable || !stream->is_enabled());
}

// Gives no facts for a null pointer or a device that is not a full record, so the caller must
// check the result first.
std::optional<row_record_facts> record_facts(const trobot_vodudoduz_parameters_basedev* device) {
  const auto* d = dynamic_cast<const trobot_vodudoduz_parameters*>(device);
  if (!d) return std::nullopt;
  row_record_facts f;
  f.identified = d->version_known;
  f.firmware_text = firmware_version_status_text(*d) + model_text(*d);
  // Tests bit 7 of the hardware code: 0x85 gives true, 0x05 gives false.
  f.intermediate = d->hardware_code & 0x80;
  f.embedded_text = embedded_version_text(*d);
  f.rhu = device_is_rhu(d);
  f.ia = d->ia_flag;
  f.hubrex_or_tarnex = device_type_is_hubrex_or_tarnex(d->type_code);
  return f;
}

void run_row_hook(trobot_vodudoduz_parameters_basedev* device, row_hook hook, int32_t index) {
  // A null device, or one that does not implement the hook interface, is passed over silently.
  if (auto* target = dynamic_cast<row_hook_target*>(device)) target->hook_row_set(hook, index);
}

void trobot_vodudoduz_parameters::hook_row_set(row_hook hook, int32_t index) {
  tdevice_rows& r = rows;
  // Cases that leave this untouched (wifi, serial mode, sleep timeout) get the immediate relayout.
  relayout_when when = relayout_when::now;
  switch (hook) {
    case row_hook::wifi:
      set_na({r.wifi_network_name, r.wifi_password, r.show_password, r.wifi_reconnect_timeout, r.static_ip,
              r.static_ip_address, r.router_ip_address, r.wifi_rssi, r.own_ip_address, r.udp_destination_ip_address,
              r.udp_destination_port, r.udp_port_for_api},
             index == 0);
      break;
    case row_hook::telemetry_stream:
      update_telemetry_stream_rows();
      when = relayout_when::next_tick;
      break;
    case row_hook::stationary_stream:
      sync_stationary_stream_rows();
      when = relayout_when::next_tick;
      break;
    case row_hook::output_mode:
      update_output_mode_rows();
      when = relayout_when::next_tick;
      break;
    case row_hook::serial_mode: {
      const bool nmea = index == 1;
      // Index 1 is not enough for these two rows: the device must also be a modem other than the
      // hardware 2.7 one. The message rows below need index 1 alone.
      set_vis({r.rovik_for_streaming, r.rovik_address_in_gpgga},
              nmea && ::device_type_is_modem(type_code) && !device_type_is_modem_hw27(type_code));
      set_vis({r.nmea_message_gprmc, r.nmea_message_gpgga, r.nmea_message_gpvtg, r.nmea_message_gpzda,
               r.nmea_message_gpgsa, r.nmea_message_gphdt, r.nmea_fusion_location, r.nmea_fusion_speed},
              nmea);
      // The interface rules grey these for their own reasons too; a modem never has them.
      if (device_type_is_modem_or_tarnex(type_code)) set_na({r.nmea_fusion_location, r.nmea_fusion_speed}, true);
      set_vis(r.rx_state, index == 8 && ::device_type_is_hubrex(type_code));
      break;
    }
    case row_hook::sleep_timeout:
      set_na(r.sleep_with_external_power, index != 0);
      break;
    case row_hook::amplifier_mode:
      set_vis(r.receiver_amplifier, index == 0);
      when = relayout_when::next_refresh;
      break;
    case row_hook::threshold_mode:
      set_vis(r.threshold_to_noise, index == 0);
      when = relayout_when::next_refresh;
      break;
    case row_hook::pairing:
      set_vis({r.address_of_paired_rovik, r.location_against_center, r.pairing_pair_base, r.heading_shift,
               r.imu_fusion_for_angle, r.send_location_of_center, r.communication_in_pair,
               r.handovers_right_follows_left, r.pairing_shift_x, r.pairing_shift_y, r.pairing_shift_z},
              index != 0);
      when = relayout_when::next_refresh;
      break;
    case row_hook::rovik_mode:
      // Only the bar button depends on this value here, so the method leaves without asking for a
      // relayout.
      update_button();
      return;
    case row_hook::device_time:
      record_good_exchange();
      return;
    case row_hook::system_profile:
      if (radio_block.rows && radio_block.rows->patable) radio_block.rows->patable->set_band_captions(index);
      return;
    case row_hook::debug_regs_log:
      // Only index 0 acts; other values leave the log as it is.
      if (index == 0) device_links().live->debug_regs_log_close();
      return;
    case row_hook::selfcal_window:
      device_events().selfcal_window_asked.notify(*this, 0);
      return;
    case row_hook::system_check:
      device_links().device_list->run_system_check();
      return;
  }
  // The list may have been built without a presenter, and a record that is not on display needs no
  // layout: its rows already hold the new state.
  if (!devices_list || !devices_list->presenter || devices_list->shown_device() != this) return;
  tparameter_grid_sink& panel = *devices_list->presenter;
  if (when == relayout_when::now) {
    panel.relayout();
  } else if (when == relayout_when::next_tick) {
    panel.relayout_on_tick();
  } else {
    panel.relayout_on_refresh();
  }
}

}  // namespace vz
