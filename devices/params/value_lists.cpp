/*
 * Builds the caption tables of the choice rows and hands them out by const reference. The first
 * call to value_lists() runs the constructor, which fills each table either from literal captions
 * or from string ids; later calls return the same object, so callers need no setup step and must
 * not expect a private copy. enabling_values() is a shortcut into that object and goes through the
 * same first-use path. A new table needs both a member in the struct and an initializer here, and
 * both sequences should stay in the same order, because C++ initializes members in the order of
 * their declaration.
 */
#include "devices/params/value_lists.h"

namespace vz {

// The order of captions is part of the data: moving or inserting one changes the meaning of the
// values after it, so a new caption belongs at the end. That is why several lists are not sorted.
// In us_filter_values "45 kHz" is 5, "Flat" is 6 and "22 kHz" is 7; in radio_profile_values "500
// Kbps" is 3 and "400 Kbps" is 4; in uart_speed_values "500000" is 0 and "4800" is 1.
// cca_mode_short_values repeats the first two entries of cca_mode_values, so 0 and 1 mean the same
// in both, and a change to one of them has to be made in the other too.
tvalue_lists::tvalue_lists()
    : tx_power_values({"10 dBm", "7 dBm", "5 dBm", "0 dBm", "-10 dBm", "-15 dBm", "-20 dBm", "-30 dBm", "-63 dBm"}),
      modulation_values({"2-FSK", "GFSK", "ASK/OOK", "4-FSK", "4-GFSK", "MSK"}),
      radio_channel_values({"0", "1", "2", "3"}),
      architecture_values({"NIA", "IA", "MF NIA"}),
      us_frequencies_count_values({"auto", "8", "7", "6", "5", "4", "3", "2"}),
      track_show_mode_values({"Orange dots for low quality", "High quality dots only"}),
      handover_mode_pair_values({"Handover mode 3", "Handover mode 1"}),
      us_frequencies_measure_values({"All on the map", "Locally used"}),
      motors_type_values({"Type A", "Type B"}),
      ekf_use_mode_values({"Odometry only (no EKF)", "Ultrasound only (no EKF)", "Realsense only (no EKF)", "Odometry+Ultrasound"}),
      imu_type_values({"Not detected", "L3GD20+LSM303DLHC", "LSM6DSM", "LSM6DS3", "BMI160"}),
      virtual_pen_mode_values({"By orientation", "By mouse"}),
      us_filter_values({"Auto", "19 kHz", "25 kHz", "31 kHz", "37 kHz", "45 kHz", "Flat", "22 kHz", "28 kHz", "34 kHz"}),
      auto_manual_values({"Auto", "Manual"}),
      accel_data_rate_values({"52 Hz", "104 Hz", "208 Hz", "416 Hz", "833 Hz", "1.66 kHz", "3.33 kHz", "6.66 kHz"}),
      imu_streaming_rate_values({"100 Hz (10 ms)", "111 Hz (9 ms)", "125 Hz (8 ms)", "143 Hz (7 ms)", "167 Hz (6 ms)", "200 Hz (5 ms)", "250 Hz (4 ms)", "333 Hz (3 ms)", "500 Hz (2 ms)"}),
      imu_fusion_profile_values({"Super-stable", "Balanced", "Super-fast", "Advanced"}),
      initial_heading_values({"Paired beacons", "Static: TX5 toward +Y", "Auto: from first motion"}),
      fusion_core_values({"NIA", "IA"}),
      us_prefilter_values({"Bypassed", "Enabled"}),
      off_on_values({"Off", "On"}),
      imu_recorder_mode_values({"Auto triggers", "Manual (Start/Reset)"}),
      fusion_loop_profile_values({"Auto (default)", "Super slow", "Slow", "Fast", "Complementary", "archive set (not a profile)"}),
      uart_speed_values({"500000", "4800", "9600", "19200", "38400", "57600", "115200"}),
      low_high_values({"Low", "High"}),
      alarm_pin_function_values({"None", "Geofencing alarm"}),
      alarm_pin_mode_values({"Low level on alarm", "High level on alarm"}),
      approach_control_values({"disabled", "by X", "by Y", "by XY", "by XYZ"}),
      pb5_pin_function_values({"None", "Location update trigger"}),
      streaming_mode_values({"Normal", "By request (mode 1)", "By request (mode 2)"}),
      debug_payload_values({"None", "Handovers data", "Handovers data v2"}),
      x_remap_values({"None", "Use own Y", "Use own Z", "Use X from another beacon"}),
      y_remap_values({"None", "Use own X", "Use own Z", "Use Y from another beacon"}),
      z_remap_values({"None", "Use own X", "Use own Y", "Use Z from another beacon"}),
      radio_profile_values({"38 Kbps", "100 Kbps", "200 Kbps", "500 Kbps", "400 Kbps"}),
      cca_mode_values({s_dbparam_cca_always, s_dbparam_cca_rssi_below80, s_dbparam_cca_unless_receive, s_dbparam_cca_rssi_below_unless_receive}),
      cca_mode_short_values({s_dbparam_cca_always, s_dbparam_cca_rssi_below80}),
      amplification_values({s_dbparam_usound_amplifier_manual, s_dbparam_usound_amplifier_agc}),
      update_rate_values({s_dbparam_fscan_05hz, s_dbparam_fscan_1hz, s_dbparam_fscan_2hz, s_dbparam_fscan_4hz, s_dbparam_fscan_8hz, s_dbparam_fscan_12hz, s_dbparam_fscan_16hz, s_dbparam_fscan_16hz_plus, s_dbparam_fscan_005hz, s_dbparam_fscan_01hz, s_dbparam_fscan_02hz}),
      tdma_type_values({s_dbparam_router_tdma_none, s_dbparam_router_tdma_normal, s_dbparam_router_tdma_full_overlap}),
      location_update_mode_values({"Automatic", "Triggered"}),
      hopping_mode_values({s_dbparam_radio_hopping_none, s_dbparam_radio_hopping_seq1, s_dbparam_radio_hopping_seq2, s_dbparam_radio_hopping_seq3}),
      imu_mode_values({s_dbparam_imupwr_highperf, s_dbparam_imupwr_normal, s_dbparam_imupwr_lowpwr, s_dbparam_imupwr_gyrooff, s_dbparam_imupwr_alloff}),
      us_work_mode_values({s_dbparam_usound_work_mode_normal, s_dbparam_usound_work_mode_transmit_8hz, s_dbparam_usound_work_mode_transmit_disable, s_dbparam_usound_work_mode_channels_8hz}),
      analog_power_values({s_dbparam_pwra_work_mode_normal, s_dbparam_pwra_work_mode_8hz}),
      power_after_tx_values({s_dbparam_usound_power_after_transmit_disable, s_dbparam_usound_power_after_transmit_no_disable}),
      signal_detection_values({s_dbparam_usound_rx_comparator, s_dbparam_usound_rx_adc}),
      threshold_mode_values({s_dbparam_usound_th_auto, s_dbparam_usound_th_manual}),
      handover_mode_values({s_dbparam_handover_mode1, s_dbparam_handover_mode2, s_dbparam_handover_mode3}),
      tdma_mode_values({s_dbparam_rovik_tdma_mode1, s_dbparam_rovik_tdma_mode2}),
      external_control_values({s_dbparam_extctrl_none, s_dbparam_extctrl_robot_general, s_dbparam_extctrl_worker_general}),
      pa15_pin_function_values({s_dbparam_pa15_spi_nss, s_dbparam_pa15_button, s_dbparam_pa15_usart_rx}),
      pb4_pin_function_values({s_dbparam_pb4_dsp_spi_miso, s_dbparam_pb4_dsp_pps}),
      streaming_output_values({s_dbparam_streamdest_none, s_dbparam_streamdest_usb, s_dbparam_streamdest_usb_uart, s_dbparam_streamdest_usb_uart_bluetooth}),
      imu_output_mode_values({s_dbparam_imu2modem_output_none, s_dbparam_imu2modem_output_fusion, s_dbparam_imu2modem_output_raw}),
      uart_protocol_values({s_dbparam_serial_output_korvane, s_dbparam_serial_output_nmea, s_dbparam_serial_output_debug, s_dbparam_serial_dmx512, s_dbparam_serial_ublox, s_dbparam_serial_radio_rx, s_dbparam_serial_kv_timings, s_dbparam_serial_kv_test_toggle_tx, s_dbparam_serial_kv_test_toggle_rx}),
      sleep_ext_power_values({s_dbparam_sleep_ext_pwr_sleep60, s_dbparam_sleep_ext_pwr_never}),
      sleep_timeout_values({s_dbparam_sleep_ext_pwr_sleep60, s_dbparam_sleep_ext_pwr_never}),
      side_values({s_dbparam_loc_againist_center_right, s_dbparam_loc_againist_center_left}),
      pair_link_values({s_dbparam_pair_comm_mode_uart, s_dbparam_pair_comm_mode_radio}),
      pairing_mode_values({s_dbparam_pairing_none, s_dbparam_pairing_pair}),
      enabling_values({s_gen_disabled, s_gen_enabled}) {}

// The returned reference stays valid until the static objects are destroyed at program exit, so a
// row can keep referring to a list inside it. Code that runs during that final destruction must
// not count on the lists still being there.
const tvalue_lists& value_lists() {
  // A local static is constructed when control first reaches it, and since C++11 simultaneous
  // first calls wait for that one construction. This also lets the initializer of another global
  // object ask for a list without depending on the order in which source files are initialized.
  static const tvalue_lists lists;
  return lists;
}

// The member is a tenumsvals_langed but is handed out as plain tenumsvals, so on/off rows can use
// it like a list of fixed captions. The order disabled, enabled makes position 0 match false and 1
// match true; swapping the two ids would invert the caption of each row that uses the list.
const tenumsvals& enabling_values() { return value_lists().enabling_values; }

}  // namespace vz
