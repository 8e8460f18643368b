// What the device's run-time state adds to the rules: a sleeping device, a block not yet
// read, the radio system profile's locks and the map-build assistant decide whether a
// row may be edited and whether its value is shown. None of the passes keeps state.
// GUI thread only.
#include "base/device_helpers/device_type_helpers.h"
#include "base/state/build_profile.h"
#include "devices/blocks/network_blocks.h"
#include "devices/links/device_links.h"
#include "devices/params/choice_rows.h"
#include "devices/params/group_rows.h"
#include "devices/params/number_rows.h"
#include "devices/records/applicability_inputs.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/radio_change_journal.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

// Decides for each row of a record whether it can be edited and whether its value is shown.
// step_for condenses the device's sleep state and one block's read flag into a row_step, which is
// then applied row by row; the radio, ultrasound and control passes each use the flags of their
// own blocks. Some passes also set visibility by radio chip or add model conditions such as a
// receive-only unit. The remaining methods hide link values of a device that is not awake, bound
// the TDMA slot, gate the approach control row and select a profile for defaults.
bool assistant_open() { return auto_map_build_active(); }

// Whether the row's value is shown; a cell already in the grid shows the change at once,
// not only at the next layout (the rows at the panel's top would stay blank until then).
void show_value(tvodudoduz_parameter& row, bool shown) {
  // An unchanged state ends here, so repeated passes do not refresh the cell again.
  if (row.value_known == shown) return;
  row.value_known = shown;
  row.refresh_value_cell();
}

// The one step every row of these passes takes.
struct row_step {
  bool asleep;
  bool unread;           // the row's block has not been read
  bool shown;            // its value is shown: the block was read, or the assistant is open
  // When false, a row's profile_lock flag is ignored and only sleep, the unread block and the
  // model condition count.
  bool use_profile_lock;

  // A profile lock comes first and forces read-only. Otherwise the step only adds the mark: a row
  // that is already read-only keeps it, even on an awake device with its block read, unless
  // reevaluate is set. With reevaluate the mark is written afresh and can be lifted. For example,
  // an editable row on a sleeping device becomes read-only, and a later plain step after waking
  // does not release it. The value's display is updated in every case where the row exists.
  void operator()(tvodudoduz_parameter* row, bool model = false, bool reevaluate = false) const {
    if (!row) return;
    if (use_profile_lock && row->profile_lock)
      row->set_read_only(true);
    else if (!row->is_read_only() || reevaluate)
      row->set_read_only(asleep || unread || model);
    show_value(*row, shown);
  }
  // Rows given as a list have no model condition and are not reevaluated; null entries are skipped
  // by the single-row call.
  void operator()(std::initializer_list<tvodudoduz_parameter*> rows) const {
    for (auto* row : rows) (*this)(row);
  }
};

// Reading and showing are kept apart: with the block unread and the assistant open, unread and
// shown are both true, so the value is visible but the row stays locked.
row_step step_for(const trobot_vodudoduz_parameters& d, bool read, bool use_profile_lock) {
  return {d.sleeping, !read, read || assistant_open(), use_profile_lock};
}

// Serves both the main and the stream register set; read must be the flag of the block that b
// belongs to. Visibility depends on the chip alone. A chip kind that matches none of the three
// hides all chip-specific rows, while the common rows still take their step.
void radio_set_rows_state(const trobot_vodudoduz_parameters& d, tradio_set_rows* b, bool read) {
  if (!b) return;
  const int c = d.radio_chip_kind;
  const bool c0 = c == chip_cc1101, c1 = c == chip_cc1200, c2 = c == chip_cc1120;
  set_vis({b->freq_if[chip_cc1101], b->offset_cc1101, b->deviation[chip_cc1101], b->chanbw[chip_cc1101], b->cca_mode},
          c0);
  set_vis({b->freq_if[chip_cc1200], b->deviation[chip_cc1200], b->chanbw[chip_cc1200]}, c1);
  set_vis({b->freq_if[chip_cc1120], b->deviation[chip_cc1120], b->chanbw[chip_cc1120]}, c2);
  set_vis({b->offset_cc1200_cc1120, b->cca_mode2}, c1 || c2);
  // Both steps share the same sleep and read state and differ only in whether a row's profile lock
  // counts.
  const row_step locked = step_for(d, read, true);
  const row_step unlocked = step_for(d, read, false);
  locked({b->datarate, b->modulation, b->patable, b->tx_power_dbm, b->fbase, b->chan_spacing, b->channel,
          b->channel2, b->fcarrier});
  // On the CC1101 the intermediate frequency, deviation and channel bandwidth stay editable under
  // a profile lock, while the offset and CCA mode obey it.
  if (c0) {
    unlocked({b->freq_if[chip_cc1101], b->deviation[chip_cc1101], b->chanbw[chip_cc1101]});
    locked({b->offset_cc1101, b->cca_mode});
  } else if (c1 || c2) {
    // The newer chips' register rows are only shown.
    for (tvodudoduz_parameter* row : {static_cast<tvodudoduz_parameter*>(b->freq_if[c]),
                                      static_cast<tvodudoduz_parameter*>(b->deviation[c]),
                                      static_cast<tvodudoduz_parameter*>(b->chanbw[c])}) {
      if (!row) continue;
      // Set without looking at sleep or the read flag, so these rows are read-only even on an
      // awake device whose block was read. In this branch c is one of the two newer chips and can
      // index the arrays directly.
      row->set_read_only(true);
      show_value(*row, locked.shown);
    }
    locked({b->offset_cc1200_cc1120, b->cca_mode2});
  }
  // These rows are common to all chips, so they take the step outside the chip branches.
  locked({b->dc_blocking, b->manchester, b->whitening, b->fec});
}

}  // namespace

void trobot_vodudoduz_parameters::update_radio_rows_state() {
  const bool main_read = radio_block.registers_read;
  const bool stream_read = radio_tx_block.registers_read;
  radio_set_rows_state(*this, rows.radio_rows[0], main_read);
  // The second register set is handled only on IMU variants, and by the read flag of the stream
  // block, so one set can be locked as unread while the other is editable.
  if (is_imu_variant()) {
    radio_set_rows_state(*this, rows.radio_rows[1], stream_read);
    if (tradio_set_rows* s = rows.radio_rows[1]) {
      for (tvodudoduz_parameter* row : {static_cast<tvodudoduz_parameter*>(s->fcarrier),
                                        static_cast<tvodudoduz_parameter*>(s->channel)}) {
        if (!row) continue;
        // Must come after radio_set_rows_state, which would clear value_known for an unread block.
        // Here these two rows keep value_known true and report the missing read through no_data
        // instead.
        row->no_data = !stream_read;
        row->value_known = true;
        // Refreshed every time, because no_data may have changed while value_known did not.
        row->refresh_value_cell();
      }
    }
  }
  // The address rows follow the block they belong to: three go by the main block, the stream
  // address by the stream block.
  const row_step main = step_for(*this, main_read, true);
  main({rows.device_address, rows.main_device_address, rows.address_of_rovik_on_robot});
  step_for(*this, stream_read, true)(rows.stream_device_address);
}

// Covers the rows that depend on the ultrasound block. A record without an owner is left
// untouched, since the frozen-map condition needs the list's device 0.
void trobot_vodudoduz_parameters::update_row_read_only() {
  if (!owner) return;
  const bool rx_only = device_is_rx_only_unit(*this);
  const trobot_vodudoduz_parameters* d0 = owner->device0();
  // Both parts are needed: with all submaps frozen but device 0 missing or not a modem, the
  // frequency rows are not locked by this condition.
  const bool frozen_with_modem =
      device_links().map_data->submaps_all_frozen() && d0 && device_type_is_modem(d0->type_code);
  const row_step step = step_for(*this, ultrasound_read, false);
  tdevice_rows& r = rows;
  // Rows whose model condition is the receive-only test (and, for the frequency rows,
  // the frozen map) or that are evaluated afresh on every run.
  struct masked {
    tvodudoduz_parameter* row;
    // True lets the run lift an earlier read-only mark once no reason for it is left; false keeps
    // a mark set before.
    bool reevaluate;
    bool rx_mask;
    bool frozen_mask;
  };
  // Each entry names the row and which conditions apply to it. Two examples: receiver_amplifier
  // has no mask but is reevaluated, so only sleep or an unread block locks it here; duty has the
  // receive-only mask without reevaluation, so a mark it already carries stays.
  const masked rules[] = {
      {r.mode_of_work, false, false, false},
      {r.analog_power, false, false, false},
      {r.analog_power_in_sleep, false, false, false},
      {r.power_after_transmission, false, true, false},
      {r.obstacles_probe, false, true, false},
      {r.ultrasonic_frequency, true, true, true},
      {r.ultrasound_frequency, true, true, true},
      {r.duty, false, true, false},
      {r.number_of_periods, false, true, false},
      {r.amplifier_limitation_calibrated, true, true, false},
      {r.receiver_amplifier, true, false, false},
      {r.amplification, false, false, false},
      {r.minimum_signal_level, true, false, false},
      {r.signal_detection, false, true, false},
      {r.threshold_to_noise, true, true, false},
      {r.mode_of_threshold, false, true, false},
  };
  // A mask counts only together with its condition. For ultrasonic_frequency on an awake, read
  // unit that can transmit, a frozen map with a modem gives (true and false) or (true and true),
  // hence read-only; once the map is unfrozen, the next run releases it.
  for (const auto& m : rules) step(m.row, (m.rx_mask && rx_only) || (m.frozen_mask && frozen_with_modem), m.reevaluate);
  // The remaining rows have no model condition: sleep or an unread block locks them, and an
  // existing mark is kept.
  step({r.prefiltration_coefficient,
        r.digital_amplification,
        r.receive_window_low,
        r.receive_window_high,
        r.number_of_tdma_slots,
        r.tdma_slot,
        r.tdma_mode,
        r.imu_max_acceleration,
        r.advanced_max_acceleration,
        r.imu_max_speed,
        r.advanced_max_speed,
        r.imu_filter_samples,
        r.periods_for_detector,
        r.min_speed_of_raise,
        r.min_over_raise_for_new_front,
        r.coef_of_estimated_front_quality,
        r.agc_low_threshold_raise_speed,
        r.speed_of_amplification_increase,
        r.agc_high_threshold_raise_speed,
        r.speed_of_amplification_decrease,
        r.min_signal_noise_ratio_for_front,
        r.special_hard_handover_zones,
        r.updates_for_hard_handover,
        r.special_hard_handover_t1,
        r.special_hard_handover_t2,
        r.special_hard_handover_n,
        r.special_hard_handover_sigma,
        r.ultrasound_max_speed,
        r.filter_of_out_of_filter_signal,
        r.near_zone_filter,
        r.reflections_filter,
        r.near_zone_filter_for_submap,
        r.filter_by_maximum_level,
        r.dont_show_filtered_location,
        r.use_only_main_candidate,
        r.use_beacons_relatives,
        r.second_candidate_needed,
        r.high_transition_of_close_frequencies,
        r.use_distance_correction,
        r.us_handover_mode,
        r.toggle_tx4,
        r.expand_trigger_search_area,
        r.ekf_feature,
        r.maximum_line_gradient_down,
        r.min_front_power,
        r.maximum_points_to_skip,
        r.minimum_distance_limitation,
        r.auto_measurements_when_radio_gaps,
        r.filter_selection,
        r.spot_size,
        r.max_distance_disperce,
        r.frequency_filters_mode,
        r.filter_19khz,
        r.filter_22khz,
        r.filter_25khz,
        r.filter_28khz,
        r.filter_31khz,
        r.filter_34khz,
        r.filter_37khz,
        r.filter_45khz,
        r.quality_threshold,
        r.window_size,
        r.plateau_coefficient,
        r.minimum_level_for_19,
        r.minimum_level_for_22,
        r.minimum_level_for_25,
        r.minimum_level_for_28,
        r.minimum_level_for_31,
        r.minimum_level_for_34,
        r.minimum_level_for_37,
        r.minimum_level_for_45,
        r.minimum_distance,
        r.extrapolation_timeout_samples});
}

// Goes by the control block's read flag and, unlike the ultrasound pass, honours each row's
// profile lock.
void trobot_vodudoduz_parameters::update_control_rows_state() {
  const row_step step = step_for(*this, control_read, true);
  tdevice_rows& r = rows;
  step({r.radio_cc1101, r.calc_and_stream_speed, r.real_time_player_for_speed, r.gyroscope, r.compass_accelerometer});
  // The only row of this pass that is reevaluated, so its mark can be lifted again unless a
  // profile lock holds it.
  step(r.rovik_mode, false, true);
  // Has to follow the step above, which writes the mark of rovik_mode afresh and would overwrite
  // one set earlier.
  if (is_awake() && control_read) update_rovik_mode_read_only();
  step({r.power_save_functions,
        r.uart_speed,
        r.status_led,
        r.sleep_by_timeout,
        r.sleep_with_external_power,
        r.restart_if_modem_is_disconnected,
        r.sleep_with_usb_host_connected,
        r.timeout_of_restart_without_modem,
        r.radio_profile,
        r.radio_profile_stream,
        r.system_profile,
        r.hopping_mode,
        r.protocol_on_uart_usb_output,
        r.nmea_message_gprmc,
        r.nmea_message_gpgga,
        r.nmea_message_gpvtg,
        r.nmea_message_gpzda,
        r.nmea_message_gphdt,
        r.nmea_message_gpgsa,
        r.nmea_fusion_location,
        r.nmea_fusion_speed,
        r.external_device_control,
        r.pa15_pin_function,
        r.pb4_pin_function,
        r.streaming_output,
        r.raw_inertial_sensors_data,
        r.stream_location_data,
        r.resiliency_mode,
        r.resiliency_timeout_after_disconnect,
        r.rovik_address_in_gpgga,
        r.processed_imu_data,
        r.raw_distances_data,
        r.user_payload_packets_from_device,
        r.user_payload_packets_to_device,
        r.streaming_mode,
        r.improved_sleep_mode,
        r.improved_sleep_period,
        r.quality_and_extended_location_data,
        r.discrete_input_instead_of_uart_tx,
        r.debugging_data,
        r.spi_slave_data_output,
        r.debugging_payload,
        r.monitor_external_power,
        r.variable_cpu_frequency,
        r.telemetry_stream,
        r.telemetry_interval,
        r.rovik_for_streaming,
        r.locations_of_other_roviks,
        r.stream_realtime_timestamps,
        r.use_rs485,
        r.output_mode,
        r.imu_fusion_location,
        r.imu_fusion_quaternion,
        r.imu_fusion_velocity,
        r.imu_fusion_acceleration,
        r.imu_raw_acceleration,
        r.imu_raw_gyroscope,
        r.imu_raw_compass});
}

void trobot_vodudoduz_parameters::hide_stale_link_values() {
  // The values stay while the device is awake, and also while the assistant is open, in line with
  // the steps above.
  if (assistant_open() || is_awake()) return;
  for (tvodudoduz_parameter* row : {static_cast<tvodudoduz_parameter*>(rows.rssi),
                                    static_cast<tvodudoduz_parameter*>(rows.rssi_to),
                                    static_cast<tvodudoduz_parameter*>(rows.supply_voltage),
                                    static_cast<tvodudoduz_parameter*>(rows.measured_temperature)})
    if (row) show_value(*row, false);
  // Counting starts again from zero whenever the values are hidden, whether or not the record has
  // those rows.
  uptime_increase_count = 0;
}

// Slots count from 1, so with 4 slots the position may be 1 to 4. If either row is absent the
// range stays as it was.
void trobot_vodudoduz_parameters::update_tdma_pos_range() {
  if (rows.tdma_slot && rows.number_of_tdma_slots) rows.tdma_slot->set_range(1, rows.number_of_tdma_slots->value());
}

void trobot_vodudoduz_parameters::update_approach_control_row() {
  if (!owner || !rows.approach_control) return;
  const trobot_vodudoduz_parameters* d0 = owner->device0();
  if (!d0) return;
  // Device 0 depends on its own flag alone; its enabling switch is not asked about here.
  if (is_device0()) {
    rows.approach_control->not_applicable = d0->ia_flag;
    return;
  }
  const auto* enabled = d0->rows.approach_control_enabled;
  // Other devices take both conditions from device 0. With its ia_flag clear and the switch off,
  // or the switch row absent, the row is not applicable; it applies only with the flag clear and
  // the switch on.
  rows.approach_control->not_applicable = d0->ia_flag || !enabled || !enabled->is_enabled();
}

// Returns true only when the row was changed and the command sent. False covers a profile of
// another kind, a device of another type, a missing row, no matching entry and a row already on
// it.
bool trobot_vodudoduz_parameters::select_usa_profile_for_defaults(const tvodudoduz_profile* profile) {
  // A null argument means the current profile is tested instead.
  if (!dynamic_cast<const tvodudoduz_profile_rl*>(profile ? profile : &current_profile())) return false;
  if (!device_type_is_gravik_lumetor(type_code) || !rows.system_profile) return false;
  tvodudoduz_parameter_enum& row = *rows.system_profile;
  int32_t usa = -1;
  for (int32_t e = 0; e < row.entry_count(); ++e)
    if (row.values->caption(e) == "USA") {
      usa = e;
      break;
    }
  // Without a "USA" profile there is nothing to select: the row and the device stay as
  // they are (taking the first profile instead would re-send the command on every call).
  if (usa < 0 || usa == row.index) return false;
  // The row takes the new index first, because the call below is handed only the record and no
  // index. With "USA" at entry 2 and the row at 0, the row becomes 2 and the command goes out; a
  // second call then finds 2 and returns false.
  row.set_value(usa);
  send_misc_36(*this);
  return true;
}

}  // namespace vz
