// The record's per-device update and the small operations around it: the use box, the
// stream-seen and rovik-list flags and the robot hour counters. GUI thread only; times
// come from mono_now (tests step it) or, for the hours, from the samples themselves.
#include <cmath>

#include "base/device_helpers/device_type_helpers.h"
#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"

namespace vz {

namespace {

constexpr int32_t kLongLowPasses = 120;      // passes of 500 ms: one minute
constexpr double kStateDataLifetime = 30.0;  // seconds
constexpr double kStreamSeenLifetime = 3.0;  // seconds
constexpr color_t kSupplyAlarmColour = 0x00FFFF;
constexpr int32_t kGeneralRobotControl = 1;
constexpr double kBeaconHoldOff = 3.0;       // seconds
constexpr int32_t kPairingPair = 1;          // "Pairing mode": pair
// A paired unit whose heading differs from its partner's by this much or more, and has
// not locked, is still fusing.
constexpr int32_t kFusionLockDegrees = 11;

}  // namespace

void trobot_vodudoduz_parameters::periodic_update() {
  if (!active) {
    low_supply_count = 0;
    return;
  }
  const bool modem_or_tarnex = device_type_is_modem_or_tarnex(type_code);
  const bool modem = device_type_is_modem(type_code);
  const bool rovik = device_type_is_rovik(type_code);
  map_view_link& map_view = *device_links().map_view;

  // Modems have none of these blocks: nothing is left to read of them.
  if (modem_or_tarnex) routed_read = routed_ext2_read = ultrasound_read = imu_read = true;

  // Identification progress: the overdue test measures from the last pass that saw the
  // reads move on, or that had a reason to wait.
  const bool pending = identification_reads_pending();
  const int32_t mask = identification_read_mask();
  if (!identification_incomplete()) {
    activation_time = 0;
  } else if (activation_time == 0 || mask != last_identification_mask || sleeping ||
             stream_playback_or_update_active() || identification_hold[0] || identification_hold[1]) {
    activation_time = mono_now();
  }
  last_identification_mask = mask;

  const bool overdue = answer_overdue();
  if (overdue != overdue_shown) {
    overdue_shown = overdue;
    if (devices_list && devices_list->presenter && devices_list->is_selected(this)) devices_list->rows_used();
  }
  if (overdue_shown || identification_incomplete()) update_button();

  const bool pending_changed = pending != pending_memory;
  pending_memory = pending;
  // A beacon that has just been identified behind a modem: the map holds beacons back a
  // moment so that its place settles first.
  const trobot_vodudoduz_parameters* d0 = owner ? owner->device0() : nullptr;
  if (pending_changed && !pending && device_type_is_beacon(type_code) && !is_device0() && d0 &&
      !device_type_is_beacon(d0->type_code))
    map_view.set_beacon_hold_off(mono_now() + kBeaconHoldOff);

  // Supply voltage: a minute of low passes puts the device in the long-low state; one
  // pass at or above the low bound ends it.
  tvodudoduz_parameter_float& supply = *rows.supply_voltage;
  const double volts = supply.value();
  const bool low = supply_low_threshold > volts;
  const bool was_long_low = low_supply_count > kLongLowPasses;
  const bool changed_low = was_long_low != low;
  low_supply_count = low ? low_supply_count + 1 : 0;
  color_t alarm = 0;
  if (supply.value_known || supply.reserved) {
    const float single = float(volts);
    if (low || single < supply_low_threshold || single > supply_high_threshold) alarm = kSupplyAlarmColour;
  }
  supply.custom_colour = alarm;

  if (modem) {
    previous_robot_state = robot_state;
    if (robot_mode_1_or_2()) map_view.lock_side_panels();
  }

  const int32_t code = communication_status.status();
  if (!is_device0()) {
    bool refresh = pending_changed || button_refresh_request || button_refresh_request2 ||
                   (!sleeping && (code == kFailTimedOut || code == kFailLost || code != last_failure_code));
    refresh = refresh || changed_low || low_supply_persistent();
    if (refresh) {
      button_refresh_request = false;
      ++button_refreshes;
      update_button();
    }
  }
  last_failure_code = code;

  if (identification_unread && !pending) {
    identification_unread = false;
    if (is_device0() && gparams().stream_capture && gparams().view_advanced) map_view.start_stream_capture();
  }

  if (!sleeping) events_logger().log_no_telemetry(rows.device_address->value());

  if (!rovik && !modem) in_submap = device_links().map_data->beacon_in_any_submap(radio_address, true);
  if (rovik && distances_reset_request) {
    distances_reset_request = false;
    device_links().map_data->reset_address_distances(radio_address);
  }

  // A mobile beacon that drives no robot keeps its track shown; the robot check decides
  // for the others.
  if (rovik && rows.external_device_control->value() != kGeneralRobotControl)
    map_view.show_on_map_flag(radio_address, true);

  // State data older than 30 s no longer stands for the device.
  if (state_data_time != 0 && mono_now() - state_data_time > kStateDataLifetime &&
      !radio_block.write_pending && !radio_tx_block.write_pending) {
    state_answer_count = 0;
    rows.supply_voltage->set_no_data();
    rows.measured_temperature->set_no_data();
    rows.rssi->set_no_data();
    state_data_time = 0;
    if (devices_list && devices_list->is_selected(this)) devices_list->refresh_grid(false);
  }
  expire_stream_seen();
}

void trobot_vodudoduz_parameters::note_state_data() {
  ++state_answer_count;
  state_data_time = mono_now();
}

void trobot_vodudoduz_parameters::set_use_checked(bool checked) {
  if (!use_checkbox) return;
  use_checkbox->updating = use_checkbox->guard = true;
  use_checkbox->checked = checked;
  use_checkbox->updating = use_checkbox->guard = false;
}

double trobot_vodudoduz_parameters::mark_stream_seen() {
  stream_seen_time = mono_now();
  if (!stream_seen) {
    stream_seen = true;
    if (owner) owner->request_rovik_list_rebuild();
  }
  return stream_seen_time;
}

void trobot_vodudoduz_parameters::expire_stream_seen() {
  if (!stream_seen || mono_now() - stream_seen_time <= kStreamSeenLifetime) return;
  stream_seen = false;
  if (owner) owner->request_rovik_list_rebuild();
}

void trobot_vodudoduz_parameters::set_rovik_list_flag(bool value) {
  const bool changed = rovik_list_flag != value;
  rovik_list_flag = value;
  if (changed && owner) owner->request_rovik_list_rebuild();
  if (!value) return;
  if (rovik_record* slot = gparams().rovik_settings_slot(request_address())) slot->seen = true;
}

trobot_vodudoduz_parameters_robot* trobot_vodudoduz_parameters::controlled_robot() {
  if (!owner || !device_type_is_rovik(type_code) || rows.pairing_mode->value() == 0) return nullptr;
  int robot_address = -1;
  if (rows.external_device_control->value() == kGeneralRobotControl) {
    robot_address = request_address();
  } else if (trobot_vodudoduz_parameters* partner = owner->device(rows.address_of_paired_rovik->value());
             partner && partner->rows.external_device_control->value() == kGeneralRobotControl) {
    robot_address = partner->request_address();
  }
  return robot_address < 0 ? nullptr : owner->robot(robot_address);
}

std::optional<bool> trobot_vodudoduz_parameters::pair_fusion_incomplete() const {
  const trobot_vodudoduz_parameters* d0 = owner ? owner->device0() : nullptr;
  if (!d0 || !d0->channel_mask_capable || rows.pairing_mode->value() != kPairingPair ||
      identification_reads_pending())
    return std::nullopt;
  const trobot_vodudoduz_parameters* partner = owner->device(rows.address_of_paired_rovik->value());
  if (!partner || partner->identification_reads_pending()) return std::nullopt;
  auto fusing = [](const trobot_vodudoduz_parameters& d) {
    return d.angle_lock.level >= kFusionLockDegrees && !d.angle_lock.locked;
  };
  return fusing(*this) || fusing(*partner);
}

void trobot_vodudoduz_parameters::reset_robot_hours() {
  robot_hours_total = 0;
  robot_hours_mode.fill(0);
}

void trobot_vodudoduz_parameters::count_robot_hours(double time, int32_t drive_mode) {
  if (rows.external_device_control->value() != kGeneralRobotControl) return;
  const double hours = (time - robot_hours_last_sample) * 24;
  if (!(hours > 0)) return;
  robot_hours_last_sample = time;
  if (drive_mode < 0 || drive_mode > 3) return;
  robot_hours_mode[size_t(drive_mode)] += hours;
  robot_hours_total += hours;
}

}  // namespace vz
