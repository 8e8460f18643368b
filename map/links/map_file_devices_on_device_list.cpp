/*
 * Translates between the string keys of a map project file and the records of the device list. A
 * key goes through a static table to a getter, the getter picks the row in one device's tree, and
 * row_value or set_row_value then accesses it by its kind. Addresses go through record(), which
 * tries device 0's address row before it asks the list, so an address given out by devices() can
 * lead back to device 0. Identity keys, the radio profile and the pair's base have branches of
 * their own. A missing list, record or row ends in an empty answer, false or no action.
 */
#include "map/links/map_file_devices_on_device_list.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "devices/blocks/network_blocks.h"
#include "devices/blocks/no_service_record.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/data/submap_model.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "tessaro.h"

namespace vz {

namespace {

using row_getter = tvodudoduz_parameter* (*)(tdevice_rows&);
// Each instantiation is a plain function with the row_getter signature, so members of different
// row types can share one table. The return converts the member to the common base pointer, and a
// null member stays null, which is why callers test the row.
template <auto Member>
tvodudoduz_parameter* row_of(tdevice_rows& r) {
  return r.*Member;
}

// The file's keys that are rows of a device's tree. Keys not listed here (the radio
// register rows, the service-area switches, the axis beacons, the whole-map mirror and the
// measurement mode) are left out of the file and left alone by a read.
const std::map<std::string, row_getter, std::less<>>& key_rows() {
  using R = tdevice_rows;
  // Built once, on the first call, and shared by all devices, because the entries are getters and
  // not pointers into one device's tree. std::less<> lets find() take a string_view without making
  // a std::string. The key text is what the file holds, so changing it would make entries under
  // the old key unknown. Approach_control_beacon and Approach_control are separate keys for
  // separate rows.
  static const std::map<std::string, row_getter, std::less<>> rows = {
      {"Rovik_mode", &row_of<&R::rovik_mode>},
      {"Vbat", &row_of<&R::supply_voltage>},
      {"RSSI", &row_of<&R::rssi>},
      {"Device_address", &row_of<&R::device_address>},
      {"Radio_profile", &row_of<&R::radio_profile>},
      // ultrasonic
      {"US_Mode_of_work", &row_of<&R::mode_of_work>},
      {"US_Analog_power", &row_of<&R::analog_power>},
      {"US_Analog_power_in_sleep", &row_of<&R::analog_power_in_sleep>},
      {"Power_save_functions", &row_of<&R::power_save_functions>},
      {"US_Power_after_transmission", &row_of<&R::power_after_transmission>},
      {"US_Frequency", &row_of<&R::ultrasound_frequency>},
      {"US_Duty", &row_of<&R::duty>},
      {"US_Number_of_periods", &row_of<&R::number_of_periods>},
      {"US_TDMA_Sequence_size", &row_of<&R::number_of_tdma_slots>},
      {"US_TDMA_Sequence_pos", &row_of<&R::tdma_slot>},
      {"US_Amplifier", &row_of<&R::amplification>},
      {"US_Receiver_amplifier", &row_of<&R::receiver_amplifier>},
      {"US_Mode_of_threshold", &row_of<&R::mode_of_threshold>},
      {"US_Minimum_threshold", &row_of<&R::minimum_signal_level>},
      {"US_Threshold_to_noise", &row_of<&R::threshold_to_noise>},
      {"US_Signal_detection", &row_of<&R::signal_detection>},
      {"US_Periods_for_detector", &row_of<&R::periods_for_detector>},
      {"US_Min_speed_of_raise", &row_of<&R::min_speed_of_raise>},
      {"US_Min_over_raise_for_new_front", &row_of<&R::min_over_raise_for_new_front>},
      {"US_Min_front_sig_noise", &row_of<&R::min_signal_noise_ratio_for_front>},
      {"US_ADC_prefilter", &row_of<&R::prefiltration_coefficient>},
      {"US_ADC_digital_amplification", &row_of<&R::digital_amplification>},
      {"US_Coef_of_estimated_front_quality", &row_of<&R::coef_of_estimated_front_quality>},
      {"US_Speed_of_amplification_increase", &row_of<&R::speed_of_amplification_increase>},
      {"US_Speed_of_amplification_decrease", &row_of<&R::speed_of_amplification_decrease>},
      {"US_Receive_window_low", &row_of<&R::receive_window_low>},
      {"US_Receive_window_high", &row_of<&R::receive_window_high>},
      {"US_Minimum_distance_limitation", &row_of<&R::minimum_distance_limitation>},
      {"US_Auto_measurements_when_radio_gaps", &row_of<&R::auto_measurements_when_radio_gaps>},
      {"US_Filter_selection", &row_of<&R::filter_selection>},
      {"US_TDMA_mode", &row_of<&R::tdma_mode>},
      {"US_max_speed", &row_of<&R::ultrasound_max_speed>},
      {"US_PLATEAU_COEF", &row_of<&R::plateau_coefficient>},
      {"US_MIN_DISTANCE", &row_of<&R::minimum_distance>},
      {"US_PLATEAU_MIN_LEVEL_19KHZ", &row_of<&R::minimum_level_for_19>},
      {"US_PLATEAU_MIN_LEVEL_22KHZ", &row_of<&R::minimum_level_for_22>},
      {"US_PLATEAU_MIN_LEVEL_25KHZ", &row_of<&R::minimum_level_for_25>},
      {"US_PLATEAU_MIN_LEVEL_28KHZ", &row_of<&R::minimum_level_for_28>},
      {"US_PLATEAU_MIN_LEVEL_31KHZ", &row_of<&R::minimum_level_for_31>},
      {"US_PLATEAU_MIN_LEVEL_34KHZ", &row_of<&R::minimum_level_for_34>},
      {"US_PLATEAU_MIN_LEVEL_37KHZ", &row_of<&R::minimum_level_for_37>},
      {"US_PLATEAU_MIN_LEVEL_45KHZ", &row_of<&R::minimum_level_for_45>},
      // the end of the ultrasonic block
      {"Rovik_Height", &row_of<&R::height>},
      {"Misc_Sleep_with_external_power", &row_of<&R::sleep_with_external_power>},
      {"Pair_Pairing_mode", &row_of<&R::pairing_mode>},
      {"Pair_Address_of_paired_rovik", &row_of<&R::address_of_paired_rovik>},
      {"Pair_Location_againist_center", &row_of<&R::location_against_center>},
      {"Pair_Base_of_the_pair", &row_of<&R::pairing_pair_base>},
      {"Pair_Send_location_of_center", &row_of<&R::send_location_of_center>},
      {"Pair_IMU_Fusion_for_angle", &row_of<&R::imu_fusion_for_angle>},
      {"Virtual_pen_enable", &row_of<&R::virtual_pen_drawing>},
      {"Virtual_pen_mode", &row_of<&R::virtual_pen_mode_selection>},
      {"Virtual_pen_draw_diameter", &row_of<&R::virtual_pen_draw_diameter>},
      {"Virtual_pen_erase_diameter", &row_of<&R::virtual_pen_erase_diameter>},
      {"Rovik_location_shift_X", &row_of<&R::shift_x>},
      {"Rovik_location_shift_Y", &row_of<&R::shift_y>},
      {"Rovik_location_shift_Z", &row_of<&R::shift_z>},
      {"Rovik_X_remapping_mode", &row_of<&R::x_remapping_mode>},
      {"Rovik_X_remapping_beacon", &row_of<&R::address_of_beacon_for_x>},
      {"Rovik_Y_remapping_mode", &row_of<&R::y_remapping_mode>},
      {"Rovik_Y_remapping_beacon", &row_of<&R::address_of_beacon_for_y>},
      {"Rovik_Z_remapping_mode", &row_of<&R::z_remapping_mode>},
      {"Rovik_Z_remapping_beacon", &row_of<&R::address_of_beacon_for_z>},
      {"Rovik_show_location_before_remapping", &row_of<&R::show_location_before_remapping>},
      // interfaces
      {"COMM_UART_speed", &row_of<&R::uart_speed>},
      {"COMM_Protocol_on_UART_USB", &row_of<&R::protocol_on_uart_usb_output>},
      {"COMM_NMEA_GPRMC", &row_of<&R::nmea_message_gprmc>},
      {"COMM_NMEA_GPGGA", &row_of<&R::nmea_message_gpgga>},
      {"COMM_NMEA_GPVTG", &row_of<&R::nmea_message_gpvtg>},
      {"COMM_NMEA_GPZDA", &row_of<&R::nmea_message_gpzda>},
      {"COMM_External_device_control", &row_of<&R::external_device_control>},
      {"COMM_PA15_pin_function", &row_of<&R::pa15_pin_function>},
      {"COMM_use_IMU_for_NMEA_pos", &row_of<&R::nmea_fusion_location>},
      {"COMM_use_IMU_for_speed_calc", &row_of<&R::nmea_fusion_speed>},
      {"COMM_Streaming_dest", &row_of<&R::streaming_output>},
      {"COMM_Raw_inertial_sensors", &row_of<&R::raw_inertial_sensors_data>},
      {"COMM_Processed_IMU_data", &row_of<&R::processed_imu_data>},
      {"COMM_Raw_distances", &row_of<&R::raw_distances_data>},
      {"COMM_Stream_quality", &row_of<&R::quality_and_extended_location_data>},
      {"COMM_Stream_telemetry", &row_of<&R::telemetry_stream>},
      {"COMM_Stream_telemetry_interval", &row_of<&R::telemetry_interval>},
      {"COMM_Stream_other_roviks_pos", &row_of<&R::locations_of_other_roviks>},
      {"COMM_user_payload_packets_number", &row_of<&R::user_payload_packets_from_device>},
      {"COMM_IMU2Modem_mode", &row_of<&R::imu_via_modem>},
      {"COMM_IMU2Modem_fusion_pos", &row_of<&R::imu_fusion_location>},
      {"COMM_IMU2Modem_fusion_quaternion", &row_of<&R::imu_fusion_quaternion>},
      {"COMM_IMU2Modem_fusion_speed", &row_of<&R::imu_fusion_velocity>},
      {"COMM_IMU2Modem_fusion_accel", &row_of<&R::imu_fusion_acceleration>},
      {"COMM_IMU2Modem_raw_accel", &row_of<&R::imu_raw_acceleration>},
      {"COMM_IMU2Modem_raw_gyro", &row_of<&R::imu_raw_gyroscope>},
      {"COMM_IMU2Modem_raw_compass", &row_of<&R::imu_raw_compass>},
      {"Approach_control_beacon", &row_of<&R::approach_control>},
      // the modem
      {"Max_deviation_for_case", &row_of<&R::max_deviation_for_case>},
      {"Max_conditional_deviation", &row_of<&R::max_conditional_deviation>},
      {"Max_triangle_deviation", &row_of<&R::max_triangle_deviation>},
      {"Location_update_rate", &row_of<&R::location_update_rate>},
      {"Long_time_sleep", &row_of<&R::long_time_sleep>},
      {"Window_of_averaging", &row_of<&R::window_of_averaging>},
      {"Router_extrapolation", &row_of<&R::extrapolation>},
      {"Update_rate_boost", &row_of<&R::update_rate_boost>},
      {"Temperature_of_air", &row_of<&R::air_temperature>},
      {"High_resolution_mode", &row_of<&R::high_resolution_mode>},
      {"Islands_mode", &row_of<&R::submaps_islands>},
      {"All_roviks_every_cycle", &row_of<&R::all_roviks_every_cycle>},
      {"Approach_control", &row_of<&R::approach_control_enabled>},
      {"Spot_filter_samples", &row_of<&R::samples_number>},
      {"Spot_filter_max_distance", &row_of<&R::max_distance_between_updates>},
      {"Spot_filter_in_tracking", &row_of<&R::filtering_during_tracking>},
      {"Frequencies_group_measure_mode", &row_of<&R::ultrasonic_frequencies_measure_mode>},
  };
  return rows;
}

// Finds the row's kind by trying the float, int and enum bases in turn. A null row and a row of
// another kind both give nullopt, so the caller cannot tell them apart. For an enum this is
// value(), not the code() that the radio profile uses.
std::optional<double> row_value(const tvodudoduz_parameter* row) {
  if (!row) return std::nullopt;
  if (auto* f = dynamic_cast<const tvodudoduz_parameter_float_abstract*>(row)) return f->value();
  if (auto* i = dynamic_cast<const tvodudoduz_parameter_int_abstract*>(row)) return i->value();
  if (auto* e = dynamic_cast<const tvodudoduz_parameter_enum*>(row)) return e->value();
  return std::nullopt;
}

// Mirrors row_value for writing. True means that the row is of a known kind, and says nothing of
// whether the row kept the number as given. The int and enum branches drop the fraction, so 2.9 is
// stored as 2, and v has to fit in int32_t because the language does not define the conversion
// otherwise.
bool set_row_value(tvodudoduz_parameter* row, double v) {
  if (!row) return false;
  if (auto* f = dynamic_cast<tvodudoduz_parameter_float_abstract*>(row)) return f->set_value(v), true;
  if (auto* i = dynamic_cast<tvodudoduz_parameter_int_abstract*>(row)) return i->set_value(int32_t(v)), true;
  if (auto* e = dynamic_cast<tvodudoduz_parameter_enum*>(row)) return e->set_value(int32_t(v)), true;
  return false;
}

}  // namespace

// Keeps only the function that yields the list, so the list need not exist yet at this point. The
// function pointer itself is called without a test and must not be null.
map_file_devices_on_device_list::map_file_devices_on_device_list(trobots_list* (*list)()) : list_(list) {}

// Collects the active devices that are beacons, roviks or modems, in the order in which the list
// visits them. Without a list the result is empty.
std::vector<map_file_device> map_file_devices_on_device_list::devices() {
  std::vector<map_file_device> out;
  trobots_list* list = list_();
  if (!list) return out;
  list->for_each_device([&](trobot_vodudoduz_parameters& d) {
    // The range test comes before address_of narrows the address to uint8_t; otherwise -1 would
    // turn into 255 and pass for a real address.
    if (!d.active || is_ext_usb_unit(&d) || d.radio_address < 0 || d.radio_address > 254) return;
    const bool beacon = device_type_is_beacon_or_rovik(d.type_code) != 0;
    const bool modem = device_type_is_modem(d.type_code) != 0;
    // The entry carries the address from address_of, so a device at radio address 0 whose address
    // row says 17 is listed as 17.
    if (beacon || modem) out.push_back({address_of(d), beacon, modem});
  });
  return out;
}

// Looks at the type code alone and not at the active flag, unlike devices() and record(). No
// device 0 gives false.
bool map_file_devices_on_device_list::device0_is_beacon() {
  trobot_vodudoduz_parameters* d0 = device0();
  return d0 && device_type_is_beacon_or_rovik(d0->type_code);
}

// Gives the address from device 0's address row where there is one, active or not. An empty
// optional means that there is no device 0, which differs from an address of 0.
std::optional<uint8_t> map_file_devices_on_device_list::device0_address() {
  trobot_vodudoduz_parameters* d0 = device0();
  if (!d0) return std::nullopt;
  return address_of(*d0);
}

// Tells whether the rows of a block can be taken as the device's real settings. A modem holds back
// only its radio block, while that block is still pending. For other devices the block makes no
// difference: no identification reads may be pending, and the start must be confirmed unless the
// device sits at radio address 0.
bool map_file_devices_on_device_list::settings_known(uint8_t a, map_key_block block) {
  trobot_vodudoduz_parameters* d = record(a);
  if (!d) return false;
  if (device_type_is_modem(d->type_code)) return block != map_key_block::radio || !d->radio_block_pending();
  return (d->init_confirmed() || d->radio_address == 0) && !d->identification_reads_pending();
}

// Answers the identity keys from the record's own fields first, since they are not in the table,
// and looks up the remaining keys as rows. nullopt covers an unknown address, an unknown key and a
// row that is missing or of an unsupported kind.
std::optional<double> map_file_devices_on_device_list::value(uint8_t a, std::string_view key) {
  trobot_vodudoduz_parameters* d = record(a);
  if (!d) return std::nullopt;
  if (key == "FW_Version_major") return d->firmware_major;
  if (key == "FW_Version_minor") return d->firmware_minor;
  if (key == "FW_Version_minor2") return d->firmware_build;
  if (key == "FW_Device_type") return d->type_code;
  // These two keys give an engaged optional holding 0, so the caller sees a value and not a
  // missing key.
  if (key == "FW_Version_options" || key == "FW_Version_usecase") return 0;
  // The flag becomes 1 for a sleeping device and 0 for one that is awake.
  if (key == "Device_is_sleeping") return d->sleeping;
  auto it = key_rows().find(key);
  if (it == key_rows().end()) return std::nullopt;
  // The radio profile is named by its device code, not by its place in the list.
  if (key == "Radio_profile") {
    // set_value takes the same code back through set_by_code, so both sides must keep to codes. A
    // row that is null or not an enum gives nullopt.
    const auto* e = dynamic_cast<const tvodudoduz_parameter_enum*>(it->second(d->rows));
    return e ? std::optional<double>(e->code()) : std::nullopt;
  }
  // The base is rounded after the scaling because binary fractions fall slightly off: 0.29 * 100
  // comes out just below 29 and would lose a centimetre if it were cut to a whole number later.
  std::optional<double> v = row_value(it->second(d->rows));
  // The pair's base travels in whole centimetres.
  if (v && key == "Pair_Base_of_the_pair") v = std::round(*v * 100);
  return v;
}

// Only Unique_device_ID is told apart; any other key gets the firmware version text. An unknown
// address or a missing version row gives an empty string.
std::string map_file_devices_on_device_list::text(uint8_t a, std::string_view key) {
  trobot_vodudoduz_parameters* d = record(a);
  if (!d) return {};
  if (key == "Unique_device_ID") {
    char hex[8];
    // Takes elements 4, 2 and 0 in that order, two hex digits each. With 0x12, 0x34 and 0xAB in
    // them the text is 1234AB, which with its terminator fills 7 of the 8 characters.
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", d->cpu_id[4], d->cpu_id[2], d->cpu_id[0]);
    return hex;
  }
  return d->rows.firmware_version ? d->rows.firmware_version->value_text() : std::string();
}

// Writes one row by its file key. The identity keys that value() answers are not in the table, so
// they return false here and leave the record as it is.
bool map_file_devices_on_device_list::set_value(uint8_t a, std::string_view key, double v) {
  trobot_vodudoduz_parameters* d = record(a);
  auto it = key_rows().find(key);
  if (!d || it == key_rows().end()) return false;
  if (key == "Radio_profile") {
    auto* e = dynamic_cast<tvodudoduz_parameter_enum*>(it->second(d->rows));
    // The code is the form value() gives out for this key. The result reports that an enum row was
    // there, not that the code was found in its list.
    if (e) e->set_by_code(int32_t(v));
    return e != nullptr;
  }
  // Undoes the scaling in value(): 25 in the file becomes 0.25 in the row. It has to come before
  // the common write below.
  if (key == "Pair_Base_of_the_pair") v /= 100;
  return set_row_value(it->second(d->rows), v);
}

// Returns false, with out untouched, when there is no current map view or the view gives no item
// for the address.
bool map_file_devices_on_device_list::item_position(uint8_t a, tvector_3d& out) {
  trobot_map_view* view = current_map_view();
  tdrawitem_ultrasound_beacon_calc* item = view ? view->get_or_create_device_item(a, 0) : nullptr;
  if (!item) return false;
  out = item->map_position();
  return true;
}

void map_file_devices_on_device_list::move_item(uint8_t a, const tvector_3d& to) {
  trobot_map_view* view = current_map_view();
  // Without a view or an item the move is dropped silently, so a caller that needs to know can ask
  // item_position first.
  if (auto* item = view ? view->get_or_create_device_item(a, 0) : nullptr) item->set_map_position(to);
}
// The map file keeps the set as edited: what the device holds once it was written.
std::vector<uint8_t> map_file_devices_on_device_list::no_service_submaps(uint8_t a) {
  std::vector<uint8_t> out;
  const trobot_vodudoduz_parameters* d = record(a);
  if (!d) return out;
  std::optional<no_service_record> r = no_service_record_edited(*d);
  // The record as read serves only when there is no edited one. With neither, the list is empty,
  // just as it is for a record that marks no submap.
  if (!r) r = no_service_record_read(*d);
  if (!r) return out;
  tNoServiceSubmaps set;
  set.unpack(*r);
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  // The numbers come out in ascending order, each once.
  for (int n = 0; n <= 255; ++n)
    if (set.no_service(n)) out.push_back(uint8_t(n));
  return out;
}

// Replaces the whole set and does not add to it: the record is packed from a new
// tNoServiceSubmaps, so numbers absent from the list are not carried over.
void map_file_devices_on_device_list::set_no_service_submaps(uint8_t a, const std::vector<uint8_t>& numbers) {
  trobot_vodudoduz_parameters* d = record(a);
  if (!d) return;
  tNoServiceSubmaps stored;
  // Each entry is one toggle, so the list should name a number once, as no_service_submaps does.
  for (uint8_t n : numbers) stored.toggle(n);
  // The write to the device starts only if the edit call returns true.
  if (edit_no_service_record(*d, stored.pack())) write_routed_device_ext2_params(*d);
}

trobot_vodudoduz_parameters* map_file_devices_on_device_list::device0() const {
  trobots_list* list = list_();
  return list ? list->device0() : nullptr;
}

// A device at radio address 0 goes by its address row: radio address 0 with 17 in the row gives
// 17. With another radio address, or no such row, the radio address itself is used, and it must
// fit in a uint8_t.
uint8_t map_file_devices_on_device_list::address_of(const trobot_vodudoduz_parameters& d) {
  if (d.radio_address == 0 && d.rows.device_address) return uint8_t(d.rows.device_address->value());
  return uint8_t(d.radio_address);
}

// Device 0 goes first, so if it is active and its address row says 17, record(17) returns it and
// not the list's own entry 17. An inactive device 0 is passed over and the list's entry is used.
// The other methods depend on this order to reach the device that devices() named.
trobot_vodudoduz_parameters* map_file_devices_on_device_list::record(uint8_t a) const {
  trobots_list* list = list_();
  if (!list) return nullptr;
  trobot_vodudoduz_parameters* d0 = list->device0();
  if (d0 && d0->active && address_of(*d0) == a) return d0;
  return list->device(a);
}

}  // namespace vz
