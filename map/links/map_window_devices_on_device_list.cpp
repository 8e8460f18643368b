/*
 * Turns device list records into the plain facts that the map window and the map's device items
 * ask for, and passes selections, the robots' sleep bits and fail marks back to the list. Methods
 * that need the list fetch it through the stored function and treat a missing list or device as an
 * ordinary case: they return an empty or false answer, or do nothing. Devices and robots are
 * looked up separately, so an address only means something together with the kind of unit it
 * belongs to.
 */
#include "map/links/map_window_devices_on_device_list.h"

#include <algorithm>

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/util/colors.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/links/device_links.h"
#include "devices/params/specialised_rows.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/network_requests.h"
#include "live/stream/stream_processor.h"
#include "map/assistant/abm_assistant.h"
#include "map/data/beacon_drag.h"
#include "tessaro.h"

namespace vz {

bool map_window_devices_on_device_list::exists() {
  return list_() != nullptr;
}

reference_device map_window_devices_on_device_list::reference() {
  trobots_list* list = list_();
  if (!list) return {};
  trobot_vodudoduz_parameters* d = list->selected_device();
  if (!d) d = list->device(0);
  if (!d) return {};
  // The processor may be null; positions then count as not reported.
  const tstream_process_main* main = main_stream_processor();
  // The device facts come from the record, while stream_positions and main_port_open describe the
  // program as a whole, whichever device was picked. Bit 0x80 of the hardware code marks
  // intermediate firmware.
  return {.exists = true,
          .active = d->active,
          .intermediate_firmware = (d->hardware_code & 0x80) != 0,
          .bootloader = d->is_in_bootloader(),
          .link_stale = d->is_link_stale(),
          .sleeping = d->sleeping,
          .stationary_beacon = device_type_is_beacon(d->type_code) != 0,
          .stream_positions = main && main->positions_reported(),
          .main_port_open = robot_port_opened() != 0};
}

void map_window_devices_on_device_list::select_pressed_device() {
  trobots_list* list = list_();
  const int32_t pressed = beacon_drag().pressed;
  // A negative pressed address means no device, and it is tested before the lookup. If nothing is
  // found the present selection stays.
  if (trobot_vodudoduz_parameters* d = list && pressed >= 0 ? list->device(pressed) : nullptr)
    list->set_selected_device(d);
}

void map_window_devices_on_device_list::clear_device_tracks() {}

std::vector<robot_sleep_facts> map_window_devices_on_device_list::robots() {
  std::vector<robot_sleep_facts> out;
  trobots_list* list = list_();
  if (!list) return out;
  for (int a = 1; a <= trobots_list::kRobotCount; ++a) {
    trobot_vodudoduz_parameters_robot* r = list->robot_record(a);
    if (!r) continue;
    const trobot_vodudoduz_parameters* d = list->device_by_address(r->radio_address);
    // Robot and device each have their own sleeping flag and both are reported. device_sleeping is
    // also false when there is no device, so it has to be read together with device_exists.
    out.push_back({.record_active = r->active,
                   .record_sleeping = r->sleeping,
                   .address = r->radio_address,
                   .device_exists = d != nullptr,
                   .device_sleeping = d && d->sleeping});
  }
  return out;
}

bool map_window_devices_on_device_list::modem_active() {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d = list ? list->device(0) : nullptr;
  return d && d->is_active_modem();
}

void map_window_devices_on_device_list::write_robots_sleeping(const std::array<uint8_t, 32>& bits) {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!d0) return;
  sleeping_list_block block;
  // std::copy does not check its target: block.bytes has to have room for all 32 bytes. The block
  // is filled before the request starts with it.
  std::copy(bits.begin(), bits.end(), block.bytes);
  d0->request<trobot_async_robots_sleeping_list_write>().start_with(block);
}

std::optional<test_unit> map_window_devices_on_device_list::selected_unit() {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d = list ? list->explicit_selection() : nullptr;
  if (!d) return std::nullopt;
  // The list is not null here, since d was obtained from it.
  const bool robot = list->selected_is_robot();
  // A robot is named by its radio address, another device by its request address; the robot flag
  // stored beside it tells which of the two it is.
  return unit_of(*d, robot, robot ? d->radio_address : d->request_address());
}

std::vector<test_unit> map_window_devices_on_device_list::test_units() {
  std::vector<test_unit> out;
  trobots_list* list = list_();
  if (!list) return out;
  // Devices come first and count from 0, robots follow and count from 1. Address 5 can therefore
  // appear twice, once as a device and once as a robot, told apart by the robot flag that
  // select_unit reads.
  for (int a = 0; a < trobots_list::kDeviceCount; ++a)
    if (trobot_vodudoduz_parameters* d = list->device_by_address(a)) out.push_back(unit_of(*d, false, a));
  for (int a = 1; a <= trobots_list::kRobotCount; ++a)
    if (trobot_vodudoduz_parameters_robot* r = list->robot_record(a)) out.push_back(unit_of(*r, true, a));
  return out;
}

void map_window_devices_on_device_list::select_unit(const test_unit& unit) {
  trobots_list* list = list_();
  if (!list) return;
  trobot_vodudoduz_parameters* d = unit.robot ? list->robot(unit.address) : list->device_by_address(unit.address);
  // A unit that has left the list since it was collected changes nothing.
  if (d) list->set_selected_device(d);
}

std::optional<bool> map_window_devices_on_device_list::device0_modem() {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  // Empty means there is no device 0; false means there is one that is not a modem.
  if (!d0) return std::nullopt;
  return device_type_is_modem(d0->type_code) != 0;
}

bool map_window_devices_on_device_list::selected_frequency_modified() {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d = list ? list->explicit_selection() : nullptr;
  if (!d) return false;
  const auto modified = [](const tvodudoduz_parameter* row) { return row && row->modified; };
  // Either of the two frequency rows is enough, and a row the record lacks counts as not modified.
  return modified(d->rows.ultrasonic_frequency) || modified(d->rows.ultrasound_frequency);
}

std::optional<int32_t> map_window_devices_on_device_list::device0_rovik_ready() {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  // The null test has to come first, as the rest read the record. One failed condition, such as a
  // stale link, is enough for an empty answer.
  if (!d0 || !d0->active || d0->is_link_stale() || !device_type_is_rovik(d0->type_code) ||
      d0->identification_incomplete())
    return std::nullopt;
  return d0->radio_address;
}

std::optional<double> map_window_devices_on_device_list::device0_uptime_s() {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!d0 || !d0->active || d0->identification_incomplete() || !device_links().port->port_opened()) return std::nullopt;
  // A row marked no_data gives an empty answer instead of whatever number it holds, so a caller
  // does not take that for an uptime.
  if (!d0->rows.time_from_reset || d0->rows.time_from_reset->no_data) return std::nullopt;
  return double(d0->rows.time_from_reset->device_seconds);
}

void map_window_devices_on_device_list::load_distance_grad_file(const std::string& file) {
  // The vz:: picks the free function; the bare name would find this method with the same argument
  // and recurse.
  vz::load_distance_grad_file(file);
}

bool map_window_devices_on_device_list::side_panels_locked() {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  return d0 && d0->is_active_modem() && d0->robot_mode_1_or_2();
}

device_hint_facts map_window_devices_on_device_list::hint_facts(int32_t address) {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d = list ? list->device(address) : nullptr;
  if (!d) return {};
  const tdevice_rows& r = d->rows;
  // A missing row reads as 0, so a voltage or rssi of 0 can also mean that the record has no such
  // row.
  return {.known = true,
          .awake = d->active && !d->sleeping,
          .mobile = device_type_is_rovik(d->type_code) != 0,
          .stationary = device_type_is_beacon(d->type_code) != 0,
          .address = address,
          .voltage = r.supply_voltage ? r.supply_voltage->value() : 0,
          .rssi = r.rssi ? r.rssi->value() : 0};
}

test_unit map_window_devices_on_device_list::unit_of(const trobot_vodudoduz_parameters& d, bool robot, int32_t address) {
  // The address is passed in because the callers choose it differently: test_units gives its loop
  // counter, selected_unit an address from the record. Both codes are cut to their low byte, so a
  // hardware code of 0x1A5 arrives as 0xA5.
  return {.address = address,
          .robot = robot,
          .awake = d.is_awake(),
          .type_code = uint8_t(d.type_code),
          .hardware_code = uint8_t(d.hardware_code & 0xFF),
          .receiver_only = device_is_rx_only_unit(d)};
}

bool map_device_list_on_device_list::exists() { return list_() != nullptr; }

bool map_device_list_on_device_list::device_state(int32_t address, map_device_state& out) {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d = list ? list->device(address) : nullptr;
  if (!d) return false;
  const uint32_t code = d->type_code;
  // Clears what the caller's struct held from an earlier device. fill_pair_and_drawing_rows relies
  // on this, since it writes nothing for a missing row. When no device is found, the return above
  // leaves out untouched.
  out = {};
  out.active = d->active;
  out.sleeping = d->sleeping;
  out.beacon = device_type_is_beacon(code) != 0;
  out.rovik = device_type_is_rovik(code) != 0;
  out.modem = device_type_is_modem(code) != 0;
  out.robot = device_type_is_robot(code) != 0;
  out.identified = !d->identification_incomplete();
  // The helper answers the opposite question, hence the negation.
  out.imu_sensor = !device_type_is_not_imu_sensor(code);
  out.type_code = int32_t(code);
  out.blinking = d->no_connection_state();
  out.nailed_to_floorplan = d->is_nailed_to_floorplan();
  out.nailed_to_ether = d->fixed_location;
  out.imu_state_ok = d->imu_state_ok();
  out.reference_beacon = auto_map_build_reference_beacon(address);
  // The first mark follows communication and the second location, the same pair that
  // set_fail_marks sets.
  out.first_fail_level = d->communication_status.status();
  out.second_fail_level = d->location_status.status();
  out.first_fail_fade = float(d->communication_status.lost_countdown_fraction());
  out.second_fail_fade = float(d->location_status.lost_countdown_fraction());
  out.imu_draw_mode = d->imu_draw_mode();
  out.marker_colour = d->map_marker_colour();
  out.device_colour = d->device_colour();
  // Only a rovik is drawn in its own colour here; the other types get green.
  out.map_colour = out.rovik ? d->device_colour() : kColourGreen;
  out.robot_colour = d->robot_colour();
  out.name = d->device_name;
  out.selected = list->is_selected(d);
  out.shown_on_map = d->track_visible;
  fill_pair_and_drawing_rows(*d, out);
  return true;
}

void map_device_list_on_device_list::set_fail_marks(int32_t address, bool first_good, int second_good) {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d = list ? list->device(address) : nullptr;
  if (!d) return;
  d->communication_status.set(first_good);
  // Three cases in one number: negative leaves the location mark alone, 0 marks it bad, and a
  // positive value marks it good.
  if (second_good >= 0) d->location_status.set(second_good != 0);
}

bool map_device_list_on_device_list::selected_is_modem() {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d = list ? list->selected_device() : nullptr;
  return d && device_type_is_modem(d->type_code);
}

void map_device_list_on_device_list::device_left_map(int32_t) {}

// Read from the global settings like the axes below, so both answer even without a device list.
bool map_device_list_on_device_list::grid_visible() { return gparams().map_grid_visible; }

bool map_device_list_on_device_list::axes_visible() { return gparams().map_axes_visible; }

void map_device_list_on_device_list::fill_pair_and_drawing_rows(trobot_vodudoduz_parameters& d,
                                                                map_device_state& out) {
  // Each row is tested on its own, and a missing one leaves its field at the default that
  // device_state has just set.
  const tdevice_rows& r = d.rows;
  if (r.pairing_mode) out.pairing_mode = r.pairing_mode->value();
  if (r.address_of_paired_rovik) out.paired_address = r.address_of_paired_rovik->value();
  if (r.location_against_center) out.loc_against_center = r.location_against_center->value() != 0;
  if (r.pairing_pair_base) out.pair_base = r.pairing_pair_base->value();
  out.new_gen = device_type_is_new_gen(d.type_code, d.variant);
  if (r.virtual_pen_drawing) out.imu_drawing = r.virtual_pen_drawing->value() != 0;
  if (r.virtual_pen_draw_diameter) out.imu_draw_rad_cm = r.virtual_pen_draw_diameter->value();
  if (r.virtual_pen_erase_diameter) out.imu_erase_rad_cm = r.virtual_pen_erase_diameter->value();
  if (r.quality_dependent_track_dots_size) out.quality_dot_size = r.quality_dependent_track_dots_size->value() != 0;
  if (r.maximum_track_dot_radius) out.quality_dot_max_cm = r.maximum_track_dot_radius->value();
  if (r.track_dot_size_change_coef) out.quality_dot_size_coef = r.track_dot_size_change_coef->value();
  if (r.track_dot_color_change_coef) out.quality_dot_colour_coef = r.track_dot_color_change_coef->value();
  // These three come from the record itself and not from rows, so they are filled in for every
  // device. no_connection asks the same question as blinking in device_state.
  out.init_confirmed = d.init_confirmed();
  out.no_connection = d.no_connection_state();
  out.answer_overdue = d.is_answer_overdue();
}

}  // namespace vz
