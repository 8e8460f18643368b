// The applicability rules: from a record's identity, the interface mode, a few settings
// and a few rows' values, which rows the operator sees, which do not apply, which are
// reserved and which are read-only. Each rule sets its state to its condition on every
// run, so running the rules again is always safe; where a row is named twice the later
// rule wins. They never talk to the device. GUI thread only.
#include <numeric>

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/util/switches.h"
#include "devices/blocks/block_operations.h"
#include "devices/blocks/fusion_params.h"
#include "devices/blocks/imu_block.h"
#include "devices/links/device_links.h"
#include "devices/params/choice_rows.h"
#include "devices/params/group_rows.h"
#include "devices/params/number_rows.h"
#include "devices/params/text_rows.h"
#include "devices/records/applicability_inputs.h"
#include "devices/records/device_record.h"
#include "devices/records/list_rows.h"
#include "devices/records/radio_change_journal.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

using rows_list = std::initializer_list<tvodudoduz_parameter*>;

// A missing row counts as switched off, so rules can test a switch without checking that the
// record has it.
bool on(const tvodudoduz_parameter_enabling* row) { return row && row->is_enabled(); }
// A missing row gives -1, which equals no entry a rule tests for. A rule written as "!= 3"
// therefore holds for a missing row, and one written as "== 0" does not.
int entry(const tvodudoduz_parameter_enum* row) { return row ? row->value() : -1; }

// Every row below a group, nested groups and their rows included.
template <class F>
void for_each_below(tvodudoduz_parameters_group* group, F f) {
  // A missing group ends the walk. A nested group is itself passed to f before its own rows, so a
  // lock applied through this walk reaches the inner group rows too.
  if (!group) return;
  for (const auto& slot : group->children) {
    f(slot.row);
    if (auto* inner = dynamic_cast<tvodudoduz_parameters_group*>(slot.row)) for_each_below(inner, f);
  }
}

// The radio profiles a UWB unit on the main port offers.
const tenumsvals& uwb_radio_profile_values() {
  // The static keeps one object at one address for the whole run. offer_list and
  // select_radio_profile_list tell lists apart by address, not by content, so a fresh copy on each
  // call would break both.
  static const tenumsvals values({"110 Kbps", "850 Kbps", "6.8Mbps"});
  return values;
}

void offer_list(tvodudoduz_parameter_enum* row, const tenumsvals& values) {
  // A row that already offers this list is left untouched, so repeated runs neither rebuild its
  // entries nor set its selection again.
  if (!row || row->values == &values) return;
  row->values = &values;
  row->reset_entries();
  // The selection is kept by position: the row's index is set again after its entries were reset
  // for the new list.
  row->set_value(row->index);
}

// ---- Streaming interfaces ----
void apply_interface_rules(tdevice_rows& r, const applicability_inputs& in) {
  // These starting values are the modem's case: its output is never treated as disabled or USB
  // only, the discrete input does not apply, and GPGSA depends on the hardware alone. Other
  // devices replace them from their streaming output row and generation.
  bool off = false, usb_only = false, not_new = false, no_discrete = true, gpgsa_na = in.is_modem_hw27;
  if (!in.is_modem) {
    // Without a shown streaming output row there is nothing to derive the states from, so every
    // row this function handles keeps the state it had.
    if (!r.streaming_output || !r.streaming_output->visible) return;
    off = r.streaming_output->value() == 0;       // "Disabled"
    usb_only = r.streaming_output->value() == 1;  // "USB only"
    not_new = no_discrete = !in.new_gen;
    gpgsa_na = false;
  }
  const int proto = entry(r.protocol_on_uart_usb_output);
  // Only these three protocol entries carry the data streams set below. With the output enabled
  // and entry 1 chosen, stream_location_data and its neighbours do not apply, while the NMEA rows
  // still do. A missing protocol row reads as -1 and also rules the data streams out.
  const bool korvane_like = proto == 0 || proto == 2 || proto == 6;
  set_na(r.uart_speed, usb_only || off);
  set_na({r.protocol_on_uart_usb_output, r.rovik_for_streaming, r.nmea_fusion_location, r.nmea_fusion_speed}, off);
  set_na({r.stream_location_data, r.raw_inertial_sensors_data, r.processed_imu_data, r.raw_distances_data,
          r.quality_and_extended_location_data, r.telemetry_stream, r.telemetry_interval, r.locations_of_other_roviks},
         off || !korvane_like);
  set_na({r.nmea_message_gprmc, r.nmea_message_gpgga, r.nmea_message_gpvtg, r.nmea_message_gpzda,
          r.nmea_message_gphdt},
         off);
  set_na(r.nmea_message_gpgsa, not_new || off || gpgsa_na);
  set_na(r.discrete_input_instead_of_uart_tx, no_discrete);
}

void apply_player_rules(tdevice_rows& r) {
  // The switch picks one of two sides: on, the two player rows do not apply; off, or missing, the
  // backward sample count does not. The two sides are never both applicable.
  const bool hre = on(r.high_rate_extrapolation);
  set_na({r.real_time_player_streaming, r.real_time_player_forward_us_samples}, hre);
  set_na(r.extrapolation_backward_us_samples, !hre);
}

// Runs for the main radio set and, on an imu_variant record, for the stream set as well. Three
// independent states are combined: the interface mode decides who may edit, blocked decides
// whether the registers apply, and the reserved state follows the device's kind. A missing set is
// skipped.
void apply_radio_block_rules(tradio_set_rows* b, const applicability_inputs& in) {
  if (!b) return;
  const bool blocked = in.port_uwb || in.kubrel2_slave || in.is_lidars;
  // A channel row can carry its own read-only request, which is combined with user mode here.
  // Writing user_mode alone would unlock such a row as soon as the operator left mode 0.
  for (auto* channel : {b->channel, b->channel2})
    if (channel) channel->set_read_only(channel->read_only_requested || in.user_mode);
  set_vis(b->channel, true);
  // The carrier is read-only in every mode.
  set_ro(b->fcarrier, true);
  set_vis(b->fcarrier, !in.port_uwb);
  set_reserved(b->fcarrier, in.is_robot || in.kubrel2_slave || in.is_lidars);
  set_vis(b->datarate, in.admin);
  const rows_list registers = {b->freq_if[0],   b->freq_if[1],   b->freq_if[2],   b->offset_cc1101,
                               b->offset_cc1200_cc1120, b->deviation[0], b->deviation[1], b->deviation[2],
                               b->chanbw[0],    b->chanbw[1],    b->chanbw[2],    b->cca_mode,
                               b->cca_mode2,    b->dc_blocking,  b->manchester,   b->whitening};
  set_ro({b->modulation, b->patable, b->tx_power_dbm, b->fbase, b->chan_spacing, b->fec}, in.user_mode);
  set_ro(registers, in.user_mode);
  set_na({b->datarate, b->modulation, b->patable, b->tx_power_dbm, b->fbase, b->chan_spacing}, blocked);
  set_na(registers, blocked);
  // Error correction has one more condition than the other registers: it does not apply on a
  // CC1120 chip even when the set is not blocked.
  set_na(b->fec, blocked || in.radio_chip == chip_cc1120);
  // A UWB main port is no reason to reserve the channel, although it does make the registers above
  // not applicable.
  set_reserved(b->channel, in.is_robot || in.kubrel2_slave || in.is_lidars);
  set_reserved(b->channel2, in.is_robot);
}

// The radio profiles a row offers: back to the record's own list when it offered the
// UWB unit's.
void select_radio_profile_list(tvodudoduz_parameter_enum* row) {
  // Only a row still holding the UWB list is changed, so on other records this is a no-op and the
  // selection stays as it is.
  if (row && row->values == &uwb_radio_profile_values()) offer_list(row, value_lists().radio_profile_values);
}

// Among the active mobile beacons whose own fusion switch applies, one switched on turns
// every record's summary switch on; none on turns it off.
void sync_rovik_fusion_switch(trobots_list* list) {
  // Works in two passes over addresses 0 to 254: the first gathers the state of the beacons' own
  // switches, the second copies it to every record's summary row. A record built without a list
  // has nothing to gather.
  if (!list) return;
  int counted = 0;
  bool any_on = false;
  for (int a = 0; a <= 254; ++a) {
    const trobot_vodudoduz_parameters* d = list->device_record(a);
    if (!d || is_ext_unit(d) || !d->active || !device_type_is_rovik(d->type_code)) continue;
    const auto* master = d->rows.imu_sensor_fusion_master;
    // The applicability read here is what each record's last run left. For the record now being
    // updated it was set earlier in the same run, which is why update_applicability calls this
    // function only after its fusion rules.
    if (!master || master->not_applicable) continue;
    ++counted;
    any_on = any_on || master->is_enabled();
  }
  // With no beacon counted there is no state to show, so the summary keeps its last value instead
  // of dropping to off.
  if (counted == 0) return;
  // One is enough: of three counted beacons with only the second switched on, any_on is true and
  // the summary becomes 1.
  list->fusion_summary = any_on ? 1 : 0;
  for (int a = 0; a <= 254; ++a) {
    trobot_vodudoduz_parameters* d = list->device_record(a);
    auto* summary = d ? d->rows.imu_sensor_fusion : nullptr;
    // A summary row marked modified holds a pending change, and overwriting it here would lose
    // that change.
    if (!summary || summary->modified) continue;
    summary->clear_no_data();
    // The value is written only when it differs, so a run that changes nothing does not set the
    // row again.
    if (summary->is_enabled() != any_on) summary->set_enabled(any_on);
  }
}

// Runs near the end of update_applicability because it overrides visibility that the general rules
// have just set, such as realtime_player and submaps_islands. Called earlier, its hiding would be
// undone by those rules.
void apply_rhu_rules(tdevice_rows& r, const applicability_inputs& in) {
  // This row is set on every record, before the early return, so it is hidden on all records that
  // are not is_rhu.
  set_vis(r.sensor_fusion_rate, in.is_rhu);
  if (!in.is_rhu) return;
  set_vis({r.update_rate_boost, r.tracking_quality_threshold, r.track_show_mode, r.long_time_sleep,
           r.window_of_averaging, r.distance_filter, r.max_roviks_readout, r.high_resolution_mode,
           r.detect_new_beacons, r.beacons_auto_join, r.air_temperature, r.measured_temperature, r.submaps_islands,
           r.all_roviks_every_cycle, r.spot_filtering, r.realtime_player, r.georeferencing, r.ultrasound,
           r.ultrasound2, r.advanced_settings},
          false);
  // These rows stay in view and applicable whatever the rules before said, but are marked as
  // locked by the device.
  for (tvodudoduz_parameter* row : rows_list{r.architecture, r.advanced_nia_mode, r.location_update_mode,
                                             r.location_update_rate, r.rovik_update_rate, r.system_update_rate}) {
    if (!row) continue;
    row->set_visible(true);
    row->not_applicable = false;
    row->locked_by_device = true;
  }
  // Replaces the state derived from the UWB port, so on these units the row does not apply with
  // any port.
  set_na(r.rssi_to, true);
}

}  // namespace

void show_tree_change_on_map() {
  device_links().map_view->request_redraw();
  device_links().map_data->range_matrix_show_all();
}

// Takes the inputs as an argument instead of building them, so a pass that already has them can
// call it. The three dot rows depend on the sizing switch, so that switch is settled first.
void apply_track_dot_rules(trobot_vodudoduz_parameters& d, const applicability_inputs& in) {
  tdevice_rows& r = d.rows;
  const bool m = in.m;
  const bool d0 = in.dev0_modem_hw27;
  set_vis(r.quality_dependent_track_dots_size, m);
  set_na(r.quality_dependent_track_dots_size, d0);
  // The switch counts only while it is shown, and its visibility was set just above, so this must
  // stay after that call. When m is false the switch is hidden, sized is false whatever its value,
  // and the dot rows are both hidden and not applicable.
  const bool sized = r.quality_dependent_track_dots_size && r.quality_dependent_track_dots_size->visible &&
                     on(r.quality_dependent_track_dots_size);
  const rows_list dots = {r.maximum_track_dot_radius, r.track_dot_size_change_coef, r.track_dot_color_change_coef};
  set_vis(dots, m);
  set_na(dots, d0 || !sized);
}

// Runs all the rules on this one record, from broad to specific: streaming and radio, then the
// feature groups, then what the device's own state adds. Since each setter replaces the previous
// state, the order of the blocks is part of the result. Pass relayout as false when updating many
// records, and the panel, map and mode notifications are skipped.
void trobot_vodudoduz_parameters::update_applicability(bool relayout) {
  ++applicability_runs;
  // Identity and mode are taken once, so all the rules below agree on them. Row values are read
  // live instead, and several rules depend on rows that an earlier step has just set.
  const applicability_inputs in = applicability_inputs_of(*this);
  tdevice_rows& r = rows;
  const bool user = in.user_mode;
  const bool nm = in.normal_modem;
  const bool view_advanced = gparams().view_advanced;

  apply_interface_rules(r, in);
  apply_player_rules(r);

  // ---- Top level, advanced settings and map build ----
  if (in.is_tarnex) set_na(r.location_update_rate_hz, on(r.auto_update_rate));
  set_vis(r.coordinates, in.admin && in.is_beacon_or_rovik);
  set_ro({r.us_frequencies_count, r.tdma_type, r.parameter_a, r.quality_dependent_track_dots_size,
          r.maximum_track_dot_radius, r.track_dot_size_change_coef, r.track_dot_color_change_coef,
          r.ultrasonic_frequencies_measure_mode, r.advanced_map_build, r.map_build_candidate_live_time,
          r.map_build_location_time_hysteresys, r.map_build_location_hysteresis,
          r.no_position_cycles_before_hard_handover, r.hard_handover_speed_margin, r.no_data_alarm_timeout,
          r.no_data_beacon_remove_timeout, r.cc1200_distance_offset, r.duplicated_address_timeout,
          r.stationary_beacons_location_stream, r.stationary_beacons_interval},
         user);
  set_na(r.ultrasonic_frequencies_measure_mode, !in.dev0_bit0 || in.is_modem_hw27);
  set_na({r.advanced_map_build, r.map_build_candidate_live_time, r.map_build_location_time_hysteresys,
          r.map_build_location_hysteresis},
         in.is_modem_hw27);
  // Hard handover tuning needs handover_fw and a device 0 without bit0. The alarm and timeout rows
  // that follow drop the second condition, so they still apply when device 0 has bit0.
  set_na({r.no_position_cycles_before_hard_handover, r.hard_handover_speed_margin},
         in.is_modem_hw27 || !in.handover_fw || in.dev0_bit0);
  set_na({r.no_data_alarm_timeout, r.no_data_beacon_remove_timeout, r.cc1200_distance_offset,
          r.duplicated_address_timeout, r.stationary_beacons_location_stream},
         in.is_modem_hw27 || !in.handover_fw);
  // The interval follows its stream row, whose state the rules just set.
  sync_stationary_stream_rows();
  apply_track_dot_rules(*this, in);
  if (r.list_rows) set_ro({r.list_rows->max_range_mode, r.list_rows->max_range_limit}, user);

  // ---- IMU, sensor fusion, addresses and radio ----
  set_vis(r.imu, !in.is_modem_x);
  // The fusion group and its master switch also need the advanced view setting. Turning that off
  // hides them but changes neither their values nor their applicability.
  const bool fusion_group_shown = !in.is_modem_x && view_advanced;
  set_vis({r.sensor_fusion, r.imu_sensor_fusion_master}, fusion_group_shown);
  set_vis(r.imu_fusion_profile, !in.bit0);
  // The cast limits the row to records of the USB extension class; being is_rhu is not enough.
  set_vis(r.rhu_post_processing,
          in.is_rhu && dynamic_cast<const trobot_vodudoduz_parameters_ext_usb*>(this) && view_advanced);
  // The post-processing rows are refreshed only once they have been created.
  if (!rhu_pp.rows.empty()) update_rhu_pp_rows(*this);
  // The fusion rows follow the fusion core and the master switch.
  for_each_below(r.sensor_fusion, [&](tvodudoduz_parameter* row) {
    // Everything is unlocked first because the locks below are only ever added. Without this step,
    // rows locked while the master was off would stay locked after it was switched on. The master
    // itself is left out of both walks.
    if (row != r.imu_sensor_fusion_master) row->set_read_only(false);
  });
  // A record with bit0 is treated as core 0, whatever its row says. Core 0 leaves the loop profile
  // editable and locks the IMU profile; core 1 does the opposite. A missing core row gives -1 and
  // locks both.
  const int core = in.bit0 ? 0 : entry(r.sensor_fusion_core);
  set_ro(r.fusion_loop_profile, core != 0);
  set_ro(r.imu_fusion_profile, core != 1);
  // This must follow the profile locks, since it overrides them: with the master off the whole
  // group is read-only, profiles included. The master stays editable, otherwise fusion could not
  // be switched on again. A record without a master row is not locked.
  if (r.imu_sensor_fusion_master && !on(r.imu_sensor_fusion_master))
    for_each_below(r.sensor_fusion, [&](tvodudoduz_parameter* row) {
      if (row != r.imu_sensor_fusion_master) row->set_read_only(true);
    });
  set_vis({r.acceleration_x, r.acceleration_y, r.acceleration_z}, in.admin && !in.is_modem_x);
  // Addresses are not tied to the interface mode, so the rules leave them editable even for the
  // user.
  set_ro({r.device_address, r.main_device_address, r.stream_device_address}, false);
  // Either kubrel2 role fixes the paired address, except on device 0.
  set_ro(r.address_of_paired_rovik, (in.kubrel2_slave || in.kubrel2_master) && !in.is_device0);
  set_ro({r.radio_profile, r.radio_profile_stream, r.system_profile, r.hopping_mode}, user);
  set_vis(r.hopping_mode, nm && !in.rcu);
  set_na(r.hopping_mode, in.port_uwb);
  apply_radio_block_rules(r.radio_rows[0], in);
  if (in.imu_variant) apply_radio_block_rules(r.radio_rows[1], in);
  // The list follows the main port, not the record. When the port stops being UWB, the other
  // branch returns the row to the record's own profiles.
  if (in.port_uwb) {
    offer_list(r.radio_profile, uwb_radio_profile_values());
  } else {
    select_radio_profile_list(r.radio_profile);
    if (in.imu_variant) select_radio_profile_list(r.radio_profile_stream);
  }
  set_vis(r.radio_profile_stream, in.imu_variant);
  set_ro({r.radio_cc1101, r.power_save_functions, r.uart_speed, r.protocol_on_uart_usb_output, r.status_led,
          r.sleep_by_timeout, r.sleep_with_external_power, r.restart_if_modem_is_disconnected,
          r.timeout_of_restart_without_modem},
         user);
  set_ro(r.rx_state, true);
  set_vis(r.status_led, !in.is_modem_x);
  set_na({r.x_remapping_mode, r.y_remapping_mode, r.z_remapping_mode, r.show_location_before_remapping},
         in.dev0_bit0);
  // A beacon address is needed only while its axis uses remapping entry 3. With x at 3 and y at 0,
  // and device 0 without bit0, the x address applies and the y address does not.
  set_na(r.address_of_beacon_for_x, in.dev0_bit0 || entry(r.x_remapping_mode) != 3);
  set_na(r.address_of_beacon_for_y, in.dev0_bit0 || entry(r.y_remapping_mode) != 3);
  set_na(r.address_of_beacon_for_z, in.dev0_bit0 || entry(r.z_remapping_mode) != 3);

  // ---- Pins, streaming and interfaces ----
  set_na(r.spi_slave_data_output, !in.is_lumetor);
  // Here and in the rows below, the device's kind decides whether a row is seen and its generation
  // whether it applies. An older mobile beacon therefore still shows the payload row, marked as
  // not applicable.
  set_vis(r.debugging_payload, in.is_rovik);
  set_na(r.debugging_payload, !in.new_gen);
  set_vis(r.monitor_external_power, in.is_beacon_or_rovik);
  set_na(r.monitor_external_power, !in.new_gen);
  set_vis(r.variable_cpu_frequency, in.new_gen);
  set_na(r.variable_cpu_frequency, !in.is_lumetor4);
  // apply_interface_rules has already set this row, and the condition here is the one that stands.
  set_na(r.nmea_message_gphdt, (!in.new_gen && !in.is_modem_x) || in.is_modem_hw27);
  set_vis(r.external_device_control, in.is_rovik);
  set_vis(r.pa15_pin_function, in.is_beacon_hw27);
  set_vis(r.pb4_pin_function, in.new_gen);
  set_na(r.pb4_pin_function, !in.is_lumetor);
  set_vis({r.restart_if_modem_is_disconnected, r.timeout_of_restart_without_modem}, true);
  set_na(r.restart_if_modem_is_disconnected, !in.new_gen);
  // The timeout has a meaning only while the restart switch is on, so switching it off makes the
  // timeout not applicable.
  set_na(r.timeout_of_restart_without_modem, !(in.new_gen && on(r.restart_if_modem_is_disconnected)));
  set_vis(r.alarm_pin_function, in.new_gen || (nm && in.is_modem_hw32));
  set_vis(r.pb5_pin_function, in.is_modem_hw32 && !in.rcu);
  // Differs from the pin function row by the rcu test: a normal hw32 modem that is a
  // remote-control unit shows the function but not the mode.
  set_vis(r.alarm_pin_mode, (nm && in.is_modem_hw32 && !in.rcu) || in.new_gen);
  set_vis({r.submaps_islands, r.all_roviks_every_cycle}, nm && !in.cap5 && !in.rcu);
  set_na({r.submaps_islands, r.all_roviks_every_cycle}, in.dev0_bit0 || in.is_modem_hw27);
  set_vis(r.approach_control, !(in.is_modem || in.port_uwb || in.rcu));
  set_vis(r.approach_control_enabled, nm && !in.port_uwb && !in.rcu);
  set_na(r.approach_control_enabled, in.dev0_bit0 || in.is_modem_hw27);
  set_vis(r.streaming_output, !in.is_modem_x);
  set_vis(r.stream_location_data, (in.is_rovik || nm) && !in.hw27_family && !in.rcu);
  set_vis({r.resiliency_mode, r.resiliency_timeout_after_disconnect},
          (in.is_beacon_or_rovik || in.is_modem_x) && !in.hw27_family);
  set_vis({r.improved_sleep_mode, r.improved_sleep_period}, nm && !in.hw27_family);
  set_vis({r.processed_imu_data, r.raw_inertial_sensors_data, r.locations_of_other_roviks}, in.is_rovik);
  set_vis({r.calc_and_stream_speed, r.real_time_player_for_speed}, in.is_rovik);
  set_na({r.calc_and_stream_speed, r.real_time_player_for_speed}, !in.new_gen);
  set_vis({r.raw_distances_data, r.stream_realtime_timestamps}, in.is_rovik || (nm && !in.rcu));
  set_vis(r.telemetry_stream, in.is_rovik || (nm && !in.rcu) || in.is_tarnex);
  set_vis(r.use_rs485, in.is_beacon_or_rovik || (nm && !in.rcu));
  set_na(r.use_rs485, !in.is_gravik_lumetor && !in.is_hubrex);
  set_vis(r.realtime_player, in.is_beacon_or_rovik);
  // The player group belongs to the list and is shared by all records, so only the selected device
  // may decide its visibility. Without this test the last record updated would win.
  if (owner && owner->selected_device() == this && r.list_rows)
    set_vis(r.list_rows->player_group, !in.is_beacon_or_rovik);
  set_ro({r.nmea_message_gprmc, r.nmea_message_gpgga, r.nmea_message_gpvtg, r.nmea_message_gpzda,
          r.nmea_message_gpgsa, r.nmea_message_gphdt, r.nmea_fusion_location, r.nmea_fusion_speed,
          r.external_device_control, r.pa15_pin_function, r.pb4_pin_function, r.streaming_output,
          r.resiliency_mode, r.resiliency_timeout_after_disconnect, r.rovik_address_in_gpgga,
          r.improved_sleep_mode, r.improved_sleep_period, r.processed_imu_data, r.raw_inertial_sensors_data,
          r.stream_location_data, r.calc_and_stream_speed, r.real_time_player_for_speed, r.raw_distances_data,
          r.quality_and_extended_location_data, r.discrete_input_instead_of_uart_tx, r.debugging_data,
          r.spi_slave_data_output, r.debugging_payload, r.monitor_external_power, r.variable_cpu_frequency,
          r.telemetry_stream, r.locations_of_other_roviks, r.stream_realtime_timestamps, r.use_rs485,
          r.rovik_for_streaming},
         user);
  update_telemetry_stream_rows();
  set_ro({r.telemetry_interval, r.output_mode, r.imu_fusion_location, r.imu_fusion_quaternion,
          r.imu_fusion_velocity, r.imu_fusion_acceleration, r.imu_raw_acceleration, r.imu_raw_gyroscope,
          r.imu_raw_compass, r.user_payload_packets_from_device, r.user_payload_packets_to_device,
          r.streaming_mode, r.mode_of_work, r.analog_power},
         user);
  // These output rows need a member of the hw27 family that is not the hw27 modem itself.
  set_na({r.imu_raw_compass, r.imu_fusion_location, r.imu_fusion_velocity, r.imu_fusion_acceleration},
         !in.hw27_family || in.is_modem_hw27);
  set_vis(r.user_payload_packets_from_device, in.is_rovik || (nm && !in.rcu));
  set_vis(r.user_payload_packets_to_device, nm && !in.rcu);
  set_na({r.user_payload_packets_from_device, r.user_payload_packets_to_device}, in.is_modem_hw27);
  set_vis(r.streaming_mode, !(in.is_tarnex || in.is_robot));
  set_na(r.streaming_mode, in.is_modem_hw27 || (!in.new_gen && !in.is_modem_x));
  set_vis(r.analog_power, in.admin);

  // ---- Ultrasound ----
  set_na({r.analog_power_in_sleep, r.receiver_amplifier, r.mode_of_threshold, r.prefiltration_coefficient},
         in.tx_only);
  set_ro({r.analog_power_in_sleep, r.power_after_transmission, r.obstacles_probe, r.ultrasonic_frequency,
          r.ultrasound_frequency, r.duty, r.number_of_periods, r.prefiltration_coefficient, r.digital_amplification,
          r.min_signal_noise_ratio_for_front, r.updates_for_hard_handover, r.special_hard_handover_zones,
          r.special_hard_handover_t1, r.special_hard_handover_t2, r.special_hard_handover_n,
          r.special_hard_handover_sigma, r.width_of_special_handover_zone, r.length_of_special_handover_zone},
         user);
  // On newer devices amplification is both not applicable and read-only. Transmit-only units lose
  // only the applicability, and the read-only state still follows the mode there.
  set_na(r.amplification, in.new_gen || in.tx_only);
  set_ro(r.amplification, in.new_gen || user);
  set_vis(r.plateau, in.new_gen && !in.tx_only);
  set_na(r.signal_detection, in.new_gen || in.tx_only);
  set_ro({r.signal_detection, r.mode_of_threshold}, true);
  // These rows need bit0 on device 0, not on this record. Their visibility is set separately
  // further down from this record's generation, so a newer beacon under a device 0 without bit0
  // shows them as not applicable.
  set_na({r.updates_for_hard_handover, r.special_hard_handover_zones, r.special_hard_handover_t1,
          r.special_hard_handover_t2, r.special_hard_handover_n, r.special_hard_handover_sigma,
          r.width_of_special_handover_zone, r.length_of_special_handover_zone},
         !in.dev0_bit0);
  set_vis({r.receive_window_low, r.speed_of_amplification_increase}, !in.new_gen);
  // Besides user mode, an hw27 beacon under a device 0 with bit0 cannot have its window edited.
  // The upper end of the window has the same rule below, and the two should change together.
  set_ro(r.receive_window_low, user || (in.is_beacon_hw27 && in.dev0_bit0));

  // ---- IMU, virtual pen and sensor fusion ----
  const bool fusion_ok = in.fusion_ok;
  const bool modem_or_rcu = in.is_modem_x || in.rcu;
  set_vis({r.imu_max_acceleration, r.imu_max_speed, r.advanced_max_acceleration, r.advanced_max_speed}, in.new_gen);
  set_vis({r.virtual_pen_drawing, r.virtual_pen_erase_diameter, r.virtual_pen_mode_selection,
           r.virtual_pen_draw_diameter, r.imu_static_filter, r.imu_static_max_noise, r.auto_zero_imu_in_static},
          !modem_or_rcu);
  set_na({r.virtual_pen_drawing, r.virtual_pen_erase_diameter, r.virtual_pen_mode_selection,
          r.virtual_pen_draw_diameter, r.extrapolation_error_correction, r.imu_static_max_noise,
          r.auto_zero_imu_in_static},
         !in.new_gen);
  set_vis(r.extrapolation_error_correction, !in.is_modem_x);
  set_na(r.imu_static_filter, !in.new_gen || in.dev0_bit0);
  // One eligibility test covers all the fusion tuning. The master switch is among these rows, and
  // sync_rovik_fusion_switch skips beacons whose master does not apply, so this has to come before
  // that call.
  set_na({r.accelerometer_output_data_rate, r.imu_streaming_rate, r.imu_sensor_fusion_master,
          r.imu_fusion_transmit_via_spi, r.kp_tilt_correction, r.ki_gyro_bias_removal,
          r.decay_rate_of_drift_toward_zero, r.drift_velocity_smooth_rate, r.velocity_blending_weight,
          r.ultrasound_stale, r.velocity_decay_rate, r.minimum_ultrasound_quality, r.yaw_minimum_hor_displacement,
          r.maximum_yaw_correction, r.yaw_error_gain, r.imu_fusion_profile, r.yaw_correction_gain_for_pair,
          r.velocity_correction_weight_thresh, r.us_sigma_for_outlier_suppress,
          r.us_min_weight_for_outlier_suppress, r.us_jump_alpha_for_outlier_suppress, r.us_trust_ref_residual,
          r.us_trust_n_base, r.us_trust_n_min, r.us_trust_n_max, r.us_stuck_n, r.us_stuck_jump_scale,
          r.us_stuck_weight_floor, r.pos_error_for_velocity_damp, r.velocity_damp_max_rate,
          r.accel_linear_threshold, r.accel_gate_threshold, r.snap_min_us_speed, r.gyro_rate_for_accel_gate,
          r.gyro_rate_for_accel_gate_freeze},
         !fusion_ok);
  // Each heading entry has one row of its own: 0 the mount offset, 1 the predefined yaw offset, 2
  // the calibration movement length. With entry 1, only predefined_yaw_offset applies, provided
  // fusion_ok holds. A missing heading row gives -1 and none of the three applies.
  const int heading = entry(r.initial_heading);
  set_na(r.rovik_mount_offset, !(fusion_ok && heading == 0));
  set_na({r.fusion_pair_base, r.use_us_trust_weights, r.use_velocity_accel_gate, r.velocity_overshoot_fix,
          r.velocity_undershot_fix, r.use_gyro_rate_for_accel_gate, r.extrapolate_us_position,
          r.velocity_per_component_snap, r.diverge_recovery, r.initial_heading, r.ultrasound_prefilter_before_fusion,
          r.fusion_loop_profile, r.imu_recorder_on, r.imu_recorder_mode, r.fill_lost_stream_frames,
          r.static_enter_accel_threshold, r.static_exit_accel_threshold, r.static_enter_imu_samples,
          r.static_exit_imu_samples, r.yaw_pll_filter_time},
         !fusion_ok);
  // With bit0 the core is taken as 0 above, so there is no choice to offer.
  set_na(r.sensor_fusion_core, !(fusion_ok && !in.bit0));
  set_na(r.predefined_yaw_offset, !(fusion_ok && heading == 1));
  set_na(r.calibration_movement_length, !(fusion_ok && heading == 2));
  // The crossover time belongs to the complementary loop (setting 21) only.
  constexpr uint32_t kComplementaryLoop = 21;
  // The profile's entry is first translated into a setting number with the help of imu_word84, and
  // that number is compared. The entry's position alone does not tell which loop is meant.
  set_na(r.trust_time_imu_ultrasound,
         !(fusion_ok &&
           imu_fusion_loopset_value(entry(r.fusion_loop_profile), imu_word84) == kComplementaryLoop));
  // The fusion table's own rows follow the same eligibility (a firmware change moves it).
  update_fusion_rows(*this);
  set_vis(r.usb_is_directed_to_floor, !in.is_modem_x);
  set_na(r.usb_is_directed_to_floor, !(in.is_lumetor && !in.is_rovik));
  set_vis(r.imu_filter_samples, in.new_gen);
  // The row mirrors a program-wide setting, so each run brings it into line. A pending edit is
  // left alone, and an equal value is not written again.
  if (auto* fill = r.fill_lost_stream_frames; fill && !fill->modified && fill->is_enabled() != gparams().stream_fill_enabled)
    fill->set_enabled(gparams().stream_fill_enabled);

  // ---- Ultrasound detector, TDMA, candidate filters and handover ----
  const rows_list special_handover = {r.updates_for_hard_handover,     r.special_hard_handover_zones,
                                      r.special_hard_handover_t1,      r.width_of_special_handover_zone,
                                      r.length_of_special_handover_zone, r.special_hard_handover_t2,
                                      r.special_hard_handover_n,       r.special_hard_handover_sigma};
  set_vis(special_handover, in.new_gen);
  set_vis({r.periods_for_detector, r.min_signal_noise_ratio_for_front, r.amplifier_limitation_calibrated,
           r.min_speed_of_raise, r.agc_low_threshold_raise_speed, r.agc_high_threshold_raise_speed},
          !in.new_gen);
  set_ro({r.imu_max_acceleration, r.imu_max_speed, r.advanced_max_acceleration, r.advanced_max_speed,
          r.imu_filter_samples},
         user);
  set_ro(r.receive_window_high, user || (in.is_beacon_hw27 && in.dev0_bit0));
  // The slot rows are shown only for device types that have a TDMA type other than 0.
  set_vis({r.number_of_tdma_slots, r.tdma_slot}, device_tdma_type(uint32_t(in.type)) != 0);
  set_ro({r.number_of_tdma_slots, r.tdma_slot}, user);
  update_tdma_pos_range();
  // Hidden on every record, so the read-only state given to it below has no visible effect until
  // this changes.
  set_vis(r.tdma_mode, false);
  set_na({r.min_over_raise_for_new_front, r.coef_of_estimated_front_quality}, in.tx_only);
  set_ro({r.tdma_mode, r.periods_for_detector, r.min_speed_of_raise, r.min_over_raise_for_new_front,
          r.coef_of_estimated_front_quality, r.agc_low_threshold_raise_speed, r.agc_high_threshold_raise_speed,
          r.speed_of_amplification_increase, r.speed_of_amplification_decrease, r.ultrasound_max_speed},
         user);
  set_vis(r.ultrasound_max_speed, in.new_gen);
  const rows_list candidate_filters = {r.filter_of_out_of_filter_signal, r.near_zone_filter, r.reflections_filter,
                                       r.near_zone_filter_for_submap,    r.filter_by_maximum_level,
                                       r.dont_show_filtered_location,    r.use_only_main_candidate,
                                       r.use_beacons_relatives,          r.second_candidate_needed,
                                       r.high_transition_of_close_frequencies, r.use_distance_correction};
  set_ro(candidate_filters, user);
  const rows_list frequency_filters = {r.filter_19khz, r.filter_22khz, r.filter_25khz, r.filter_28khz,
                                       r.filter_31khz, r.filter_34khz, r.filter_37khz, r.filter_45khz};
  // Entry 0 means the filters are chosen automatically, so the single frequency switches do not
  // apply. A missing mode row reads as -1 and leaves them applicable.
  set_na(frequency_filters, entry(r.frequency_filters_mode) == 0);  // "Auto"
  set_na(r.us_handover_mode, !(in.dev0_bit0 && in.new_gen));
  set_vis({r.toggle_tx4, r.expand_trigger_search_area}, in.new_gen);
  set_na(r.toggle_tx4, in.is_tisk_tx);
  set_na(r.expand_trigger_search_area, in.tx_only);
  set_na(r.ekf_feature, !in.is_lumetor4);
  set_ro({r.us_handover_mode, r.toggle_tx4, r.expand_trigger_search_area, r.ekf_feature}, user);
  set_vis(r.position_filter, in.is_beacon_or_rovik);
  // The position filter's rows follow its own block.
  for_each_below(r.position_filter, [&](tvodudoduz_parameter* row) {
    // The EKF switch got its states from the rules above and must keep them, so the walk passes
    // over it.
    if (row == r.ekf_feature) return;
    // The rows can be edited only when the device is awake and the filter block has been read.
    // Before that read their values are also marked unknown, while sleep alone leaves values
    // already read known.
    row->set_read_only(sleeping || !ekf_read);
    row->value_known = ekf_read;
  });
  set_vis(candidate_filters, in.new_gen);
  // These two have one condition more than the single filter rows: a newer transmit-only unit
  // hides them.
  set_vis({r.candidate_filters, r.filters_of_frequencies}, in.new_gen && !in.tx_only);
  set_vis(r.handover, in.new_gen);
  // Shown only when both conditions are false, that is, on an older device that is not
  // transmit-only.
  set_vis({r.digital_amplification, r.speed_of_amplification_decrease, r.maximum_points_to_skip},
          !(in.new_gen || in.tx_only));
  set_na({r.maximum_line_gradient_down, r.min_front_power, r.auto_measurements_when_radio_gaps}, in.tx_only);
  set_ro({r.maximum_line_gradient_down, r.min_front_power, r.maximum_points_to_skip, r.minimum_distance_limitation,
          r.auto_measurements_when_radio_gaps, r.filter_selection, r.spot_size, r.max_distance_disperce,
          r.frequency_filters_mode, r.quality_threshold, r.window_size, r.plateau_coefficient,
          r.minimum_level_for_19, r.minimum_level_for_22, r.minimum_level_for_25, r.minimum_level_for_28,
          r.minimum_level_for_31, r.minimum_level_for_34, r.minimum_level_for_37, r.minimum_level_for_45,
          r.minimum_distance, r.extrapolation_timeout_samples, r.address_of_rovik_on_robot, r.window_of_averaging,
          r.distance_filter, r.max_roviks_readout, r.high_resolution_mode, r.detect_new_beacons,
          r.beacons_auto_join},
         user);
  set_ro(frequency_filters, user);

  // ---- Tracking and map settings ----
  set_ro({r.tracking_quality_threshold, r.samples_number, r.filtering_during_tracking,
          r.max_distance_between_updates, r.track_show_mode, r.auto_upload_map_to_roviks,
          r.reset_timeout_without_program, r.roviks_timing_correction, r.fast_submaps_search,
          r.advanced_handover_mode, r.use_service_zones_bottom_limit, r.advanced_nia_mode},
         user);
  const bool mark_tracking = in.is_modem && !in.rcu;
  // The first three rows are marked only on modems that are no remote-control units; the other two
  // are marked on every modem. Each is tested for null because there is no setter helper for this
  // flag.
  if (r.tracking_quality_threshold) r.tracking_quality_threshold->mark_on_change = mark_tracking;
  if (r.samples_number) r.samples_number->mark_on_change = mark_tracking;
  if (r.filtering_during_tracking) r.filtering_during_tracking->mark_on_change = mark_tracking;
  if (r.track_show_mode) r.track_show_mode->mark_on_change = in.is_modem;
  if (r.auto_upload_map_to_roviks) r.auto_upload_map_to_roviks->mark_on_change = in.is_modem;
  // Besides user mode, the switch is locked once all submaps are frozen and while an automatic
  // build is running.
  set_ro(r.automatic_map_build_enabled,
         user || device_links().map_data->submaps_all_frozen() || auto_map_build_active());
  if (r.list_rows) set_ro({r.list_rows->beacons_visible, r.list_rows->zones_visible, r.list_rows->zones_active}, user);

  // ---- Groups, versions, architecture, reserved rows and captions ----
  set_vis({r.turn_off_functions, r.debugging}, in.admin);
  set_vis(r.high_level_software_version, in.is_hubrex_or_tarnex);
  // The summary fusion switch below reuses this condition and adds the is_rhu units, so a change
  // here moves both rows.
  const bool architecture_shown = nm && !in.is_uwb_modem && !in.cap5 && !in.rcu;
  set_vis(r.architecture, architecture_shown);
  set_na(r.architecture, in.is_rhu && !gparams().rhu_arch_system);
  set_vis(r.imu_sensor_fusion, architecture_shown || in.is_rhu);
  // Reads the other records as well as this one, and may write the summary row of all of them, so
  // updating one beacon can change what every record shows.
  sync_rovik_fusion_switch(owner);
  // Only a modem's run touches these rows; on other records they keep the visibility they already
  // had.
  if (in.is_modem)
    set_vis({r.max_deviation_for_case, r.max_conditional_deviation, r.max_triangle_deviation, r.extrapolation},
            in.admin);
  // One row serves both generations under different captions, chosen again on each run so that it
  // follows a change of new_gen.
  if (r.coef_of_estimated_front_quality)
    r.coef_of_estimated_front_quality->set_caption_id(in.new_gen ? s_dbparam_usound_minimum_signal_quality
                                                                 : s_dbparam_usound_adc_detect_estimated_pos_front_coef);
  if (!in.new_gen && r.receive_window_high) r.receive_window_high->set_caption_id(s_dbparam_usound_window_high_m);
  set_vis(r.receive_window_high, !in.new_gen);

  // Unlike the blocked state in apply_radio_block_rules, this leaves out the UWB port. That port
  // makes the link rows below not applicable instead of reserved.
  const bool blocked_radio = in.kubrel2_slave || in.is_lidars;
  set_reserved(r.power_save_functions, in.is_robot);
  set_reserved(r.time_from_reset, false);
  set_reserved({r.rssi, r.rssi_to, r.system_profile}, in.is_robot || blocked_radio);
  set_na({r.rssi, r.rssi_to, r.system_profile}, in.port_uwb);
  set_vis({r.rssi, r.rssi_to}, !in.is_robot && !in.is_tarnex);
  set_reserved(r.rssi_to_rhu, !in.is_rovik);
  set_vis(r.rssi_to_rhu, in.is_rovik);
  // Only mobile beacons have this reading, so on other records the value is marked unknown as well
  // as hidden.
  if (r.rssi_to_rhu) r.rssi_to_rhu->value_known = in.is_rovik;
  for (auto* row : r.rssi_from_beacon) {
    set_reserved(row, !in.is_rovik);
    // bit0 hides the per-beacon readings, but on a mobile beacon they still count as known and are
    // not reserved.
    set_vis(row, in.is_rovik && !in.bit0);
    if (row) row->value_known = in.is_rovik;
  }
  // The lidar condition yields to the slave role: a unit that is both is_lidars and kubrel2_slave
  // keeps its address rows unreserved, although its channel is reserved.
  set_reserved({r.device_address, r.main_device_address}, in.is_robot || (in.is_lidars && !in.kubrel2_slave));
  set_reserved({r.stream_device_address, r.ultrasonic_frequency, r.ultrasound_frequency, r.filter_selection,
                r.spot_size, r.max_distance_disperce, r.quality_threshold, r.window_size, r.plateau_coefficient,
                r.minimum_level_for_19, r.minimum_level_for_22, r.minimum_level_for_25, r.minimum_level_for_28,
                r.minimum_level_for_31, r.minimum_level_for_34, r.minimum_level_for_37, r.minimum_level_for_45,
                r.minimum_distance, r.extrapolation_timeout_samples},
               in.is_robot);
  // A robot's groups are reserved and locked as a whole. The lock is written on every run, false
  // included, so a record that stops being a robot gets its groups back.
  for (auto* group : {r.imu, r.sensor_fusion, r.radio_stream}) {
    set_reserved(group, in.is_robot);
    if (group) group->set_locked(in.is_robot);
  }
  set_reserved(r.radio, in.is_robot || blocked_radio);
  if (r.radio) r.radio->set_locked(in.is_robot || blocked_radio);
  set_vis(r.radio_stream, in.imu_variant);
  tradio_set_rows* main_set = r.radio_rows[0];
  tradio_set_rows* stream_set = r.radio_rows[1];
  // Without imu_variant, apply_radio_block_rules is not run for the second set, so its carrier and
  // channel have to be hidden here.
  if (stream_set) set_vis({stream_set->fcarrier, stream_set->channel}, in.imu_variant);
  if (r.radio) r.radio->set_caption_id(in.imu_variant ? s_dbparam_radio_main : s_dbparam_radio);
  // An imu_variant record has two radio sets, so the main one is captioned as receiving and the
  // stream one as transmitting. Other records get the plain captions back, which matters if the
  // variant changes while the record lives.
  if (main_set && main_set->channel)
    main_set->channel->set_caption_id(in.imu_variant ? s_dbparam_radio_channel_rx : s_dbparam_radio_channel);
  if (main_set && main_set->fcarrier)
    main_set->fcarrier->set_caption_id(in.imu_variant ? s_dbparam_radio_carrier_freq_rx
                                                      : s_dbparam_radio_carrier_freq);
  if (in.imu_variant && stream_set) {
    if (stream_set->channel) stream_set->channel->set_caption_id(s_dbparam_radio_channel_tx);
    if (stream_set->fcarrier) stream_set->fcarrier->set_caption_id(s_dbparam_radio_carrier_freq_tx);
  }

  // ---- What the device's state adds, then the panel ----
  update_radio_rows_state();
  // From here on the device's state is laid over the rules. The setters above replace a state
  // instead of adding to it, so a read-only rule placed after this call could undo what it has
  // set.
  update_row_read_only();
  update_control_rows_state();
  hide_stale_link_values();
  update_output_mode_rows();
  apply_rhu_rules(r, in);
  if (owner) owner->refresh_zero_imu_button(this);
  // The rows are fully updated by now, and what follows only informs the rest of the program. A
  // caller working through many records passes false and does this once at the end.
  if (!relayout || !owner) return;
  // The panel is laid out only when it shows this very record. The map and the mode notification
  // below do not depend on that, since a change in another record can still affect them.
  if (devices_list && devices_list->presenter && devices_list->shown_device() == this)
    devices_list->presenter->relayout();
  show_tree_change_on_map();
  interface_mode_changed();
}

}  // namespace vz
