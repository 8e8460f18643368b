// The value lists of the choice rows: program-wide, built once and shared by every row
// that shows them (a row never frees its list). An entry's position is the value the row
// holds and, unless the row carries a code table, the value the device stores. Lists of
// fixed texts keep their captions; lists of string ids follow the interface language.
#pragma once

#include "base/strings/enum_values.h"

namespace vz {

struct tvalue_lists {
  tvalue_lists();
  tenumsvals tx_power_values;
  tenumsvals modulation_values;
  tenumsvals radio_channel_values;
  tenumsvals architecture_values;
  tenumsvals us_frequencies_count_values;
  tenumsvals track_show_mode_values;
  tenumsvals handover_mode_pair_values;
  tenumsvals us_frequencies_measure_values;
  tenumsvals motors_type_values;
  tenumsvals ekf_use_mode_values;
  tenumsvals imu_type_values;
  tenumsvals virtual_pen_mode_values;
  tenumsvals us_filter_values;
  tenumsvals auto_manual_values;
  tenumsvals accel_data_rate_values;
  tenumsvals imu_streaming_rate_values;
  tenumsvals imu_fusion_profile_values;
  tenumsvals initial_heading_values;
  tenumsvals fusion_core_values;
  tenumsvals us_prefilter_values;
  tenumsvals off_on_values;
  tenumsvals imu_recorder_mode_values;
  tenumsvals fusion_loop_profile_values;
  tenumsvals uart_speed_values;
  tenumsvals low_high_values;
  tenumsvals alarm_pin_function_values;
  tenumsvals alarm_pin_mode_values;
  tenumsvals approach_control_values;
  tenumsvals pb5_pin_function_values;
  tenumsvals streaming_mode_values;
  tenumsvals debug_payload_values;
  tenumsvals x_remap_values;
  tenumsvals y_remap_values;
  tenumsvals z_remap_values;
  tenumsvals radio_profile_values;
  tenumsvals_langed cca_mode_values;
  tenumsvals_langed cca_mode_short_values;
  tenumsvals_langed amplification_values;
  tenumsvals_langed update_rate_values;
  tenumsvals_langed tdma_type_values;
  tenumsvals location_update_mode_values;
  tenumsvals_langed hopping_mode_values;
  tenumsvals_langed imu_mode_values;
  tenumsvals_langed us_work_mode_values;
  tenumsvals_langed analog_power_values;
  tenumsvals_langed power_after_tx_values;
  tenumsvals_langed signal_detection_values;
  tenumsvals_langed threshold_mode_values;
  tenumsvals_langed handover_mode_values;
  tenumsvals_langed tdma_mode_values;
  tenumsvals_langed external_control_values;
  tenumsvals_langed pa15_pin_function_values;
  tenumsvals_langed pb4_pin_function_values;
  tenumsvals_langed streaming_output_values;
  tenumsvals_langed imu_output_mode_values;
  tenumsvals_langed uart_protocol_values;
  tenumsvals_langed sleep_ext_power_values;
  tenumsvals_langed sleep_timeout_values;
  tenumsvals_langed side_values;
  tenumsvals_langed pair_link_values;
  tenumsvals_langed pairing_mode_values;
  tenumsvals_langed enabling_values;
};

// The lists, built on first use.
const tvalue_lists& value_lists();
// "disabled" (0) / "enabled" (1): the list of every on/off row.
const tenumsvals& enabling_values();

}  // namespace vz
