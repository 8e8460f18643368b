/*
 * Hands the device code's calls on to the program-wide map stores: submaps, distance table, frozen
 * ranges, zones, floors, super-map, calibration and map load. It keeps no map data of its own,
 * only the hooks to things made elsewhere. Device addresses come in as 32-bit numbers while the
 * stores take bytes, so the methods that narrow one for the submaps or the distance table test its
 * range first. Position packs are turned into the table's records before they are stored.
 */
#include "map/links/map_data_link_on_map_data.h"

#include <algorithm>
#include <iterator>

#include "base/device_helpers/device_type_helpers.h"
#include "devices/checks/system_check.h"
#include "devices/records/device_record.h"
#include "map/assistant/abm_assistant.h"
#include "map/data/floors_model.h"
#include "map/data/frozen_ranges.h"
#include "map/data/limiting_zone_model.h"
#include "map/data/map_state_history.h"
#include "map/data/submap_model.h"
#include "map/files/abs_calibration.h"
#include "map/files/map_load.h"
#include "map/files/supermap.h"
#include "map/links/limiting_zones_on_program.h"

namespace vz {

// Copies the entries one for one in their order, without dropping or merging any; a count of zero
// gives an empty list.
std::vector<range_pack_record> pack_records(const distance_entry* entries, size_t count) {
  std::vector<range_pack_record> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const distance_entry& e = entries[i];
    out.push_back({.rx = e.first, .rx_sub = e.first_channel, .tx = e.second, .tx_sub = e.second_channel,
                   .distance_mm = e.distance, .mode = e.zero});
  }
  return out;
}

bool map_data_link_on_map_data::map_build_assistant_open() { return auto_map_build_open(); }

// The hook may be unset, and the call then does nothing.
void map_data_link_on_map_data::drop_from_assistant(int32_t address) {
  if (hooks_.drop_from_assistant) hooks_.drop_from_assistant(address);
}

void map_data_link_on_map_data::calibration_file_read(int32_t address, const std::vector<uint8_t>& content) {
  abs_calibration().load_from_device_file(address, content);
}

void map_data_link_on_map_data::calibration_file_written(bool ok, int pairs) {
  abs_calibration().file_written(ok, pairs);
}

// The vz:: prefix is needed, as the method's own name hides the free function of the same name.
// The checks hook is called without a test, so it must be set before this is used.
void map_data_link_on_map_data::select_submap_of_device(const trobot_vodudoduz_parameters& d) {
  vz::select_submap_of_device(hooks_.checks(), d);
}

void map_data_link_on_map_data::select_first_zone() { zones_list().select_zone_index(0); }

void map_data_link_on_map_data::range_matrix_show_all() { main_range_matrix().show_all(); }

bool map_data_link_on_map_data::supermap_has_modems() { return !current_supermap().modems.empty(); }

int32_t map_data_link_on_map_data::supermap_current_modem() {
  return current_supermap().selected_modem_index;
}

void map_data_link_on_map_data::supermap_select_modem(int32_t index) {
  current_supermap().select_by_modem_index(index);
}

void map_data_link_on_map_data::supermap_relay_through_modem(int32_t index) {
  current_supermap().relay_through_modem(index);
}

// A device's ranging channels are the table's rows of that device.
void map_data_link_on_map_data::range_channel_in_use(int32_t a, int c, bool on) {
  // Address 0 is left out here, unlike in the other range tests, and the channels run from 0 to 3.
  // The test stands before the casts because 256 cut to a byte would become 0 and change another
  // device's rows.
  if (a > 0 && a < 256 && c >= 0 && c < 4) main_range_matrix().set_device_present(uint8_t(a), uint8_t(c), on);
}

bool map_data_link_on_map_data::frozen_ranges_busy() { return main_distance_popup().frozen_ranges_busy(); }

bool map_data_link_on_map_data::apply_next_frozen_range() {
  return main_distance_popup().apply_next_frozen_range();
}

// The whole entry array of the pack is passed on, without picking out the filled entries; the
// table gets them all and has to tell them apart.
void map_data_link_on_map_data::store_pack_ranges(const pack_ultrasound_ranges& p) {
  main_range_matrix().store_ultrasound_pack(pack_records(p.entries, std::size(p.entries)));
}

// Takes the same path as the plain range pack but into the table's own entry for coordinate packs,
// which is also told whether all submaps are frozen.
void map_data_link_on_map_data::store_coordinates_pack_ranges(const last_ultrasound_ranges& r,
                                                              bool all_frozen) {
  main_range_matrix().store_coordinates_pack(pack_records(r.entries, std::size(r.entries)), all_frozen, 0);
}

bool map_data_link_on_map_data::submaps_all_frozen() { return main_submaps().all_frozen(); }

// While the automatic build window is shown the beacons offer their plain height row.
bool map_data_link_on_map_data::submap_by_rovik_shown() {
  // An unset hook reads as a window not shown.
  return hooks_.auto_build_shown && hooks_.auto_build_shown();
}

// The map window keeps no copy of its own: it draws the list.
void map_data_link_on_map_data::refresh_submaps_copy() {}

void map_data_link_on_map_data::frozen_range_written() { main_submaps().frozen_distance_written(); }

void map_data_link_on_map_data::clear_submaps_list() { main_submaps().clear(true); }

// A load that is still pending counts as busy too, so nothing can slip in between its request and
// its start.
bool map_data_link_on_map_data::map_loader_busy() { return map_load().running() || map_load().pending(); }

void map_data_link_on_map_data::set_map_state_flag(bool on) { map_state_history().map_state_flag = on; }

// The text is first tied to its device by address and by whether it is a modem, then given to the
// map load; the step call below does the same for its own kind of message.
void map_data_link_on_map_data::map_load_progress_text(trobot_vodudoduz_parameters& d, const std::string& s) {
  map_load().load_progress_text(message_for_device(s, uint8_t(d.radio_address), device_type_is_modem(d.type_code)));
}

void map_data_link_on_map_data::map_load_progress_step(trobot_vodudoduz_parameters& d, const std::string& s) {
  map_load().load_progress_step(message_for_device(s, uint8_t(d.radio_address), device_type_is_modem(d.type_code)));
}

// The result isn't looked at: the super-map is told that the command ended whether it succeeded or
// failed.
void map_data_link_on_map_data::supermap_command_completed(bool) {
  current_supermap().on_misc_command_done();
}

bool map_data_link_on_map_data::beacon_in_any_submap(int32_t address, bool include_helper) {
  // The range test comes first so that the cast can't answer for another beacon: 257 would
  // otherwise be looked up as 1.
  return address >= 0 && address <= 255 && main_submaps().beacon_in_any_submap(uint8_t(address), include_helper);
}

void map_data_link_on_map_data::reset_address_distances(int32_t address) {
  // An address out of range clears nothing; cut to a byte, 256 would clear device 0's distances.
  if (address >= 0 && address < 256) main_range_matrix().clear_device_distances(uint8_t(address), false);
}

// The 64 bytes are copied into the table's own type in the same order. The copy is bounded by the
// source array, so the target type must hold at least 64 entries.
void map_data_link_on_map_data::device_range_pairs(int32_t address, const uint8_t (&table)[64]) {
  if (address < 0 || address > 255) return;
  range_adjust_table t;
  std::copy(std::begin(table), std::end(table), t.begin());
  main_range_matrix().set_device_pairs(uint8_t(address), t);
}

void map_data_link_on_map_data::reset_pair_settings() { main_range_matrix().reset_pair_settings(); }

// Without vz:: this would call the method itself without end instead of setting the program's
// flag.
void map_data_link_on_map_data::set_map_changed(bool changed) { vz::set_map_changed(changed); }

void map_data_link_on_map_data::set_distance_decimals(int decimals) {
  main_range_matrix().set_decimals(decimals);
}

void map_data_link_on_map_data::floors_written(bool ok) { floors_list().write_confirm(ok); }

void map_data_link_on_map_data::floors_read(bool ok, const floors& record) {
  floors_list().read_confirm(ok, record);
}

bool map_data_link_on_map_data::read_zones_from_modem() { return read_modem_zones(); }

void map_data_link_on_map_data::follow_selected_submap() { main_submaps().follow_selected_submap(); }

}  // namespace vz
