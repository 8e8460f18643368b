/*
 * Turns the submaps' questions and writes into reads of, or requests on, device records. record()
 * and device0() look the record up afresh, and a missing one ends the call with false, -1, empty
 * facts or nothing done. Ext-params and sleep changes go to the addressed device's own record;
 * submap commands, the submaps mask, the router block and frozen distances go through device 0.
 * The submaps' writer and the distance table's writer use the same frozen-distance request of
 * device 0, so the state of that one item tells both whether a further distance may be given.
 */
#include "map/links/submap_devices_on_device_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/device_helpers/device_type_helpers.h"
#include "base/logs/actions_log.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_gates.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/block_requests.h"
#include "devices/requests/modem_requests.h"
#include "map/data/map_project_file.h"

namespace vz {

trobot_vodudoduz_parameters* submap_devices_on_device_list::record(uint8_t address) const {
  trobots_list* list = list_();
  return list ? list->device(address) : nullptr;
}

trobot_vodudoduz_parameters* submap_devices_on_device_list::device0() const {
  trobots_list* list = list_();
  return list ? list->device0() : nullptr;
}

// An unknown address gives default facts, so the caller must look at record before it trusts the
// rest.
submap_devices::ext_device_facts submap_devices_on_device_list::ext_device(uint8_t address) {
  const trobot_vodudoduz_parameters* d = record(address);
  if (!d) return {};
  ext_device_facts f;
  f.record = true;
  f.asleep_or_inactive = !d->active || d->sleeping;
  const auto& loaded = map_saver().loaded_positions;
  const auto it = std::find_if(loaded.begin(), loaded.end(), [&](const map_file_position& p) { return p.address == address; });
  // The loaded position comes from the map file, not from where the beacon is now. With two
  // entries for one address the first in the file's list counts; with none, in_loaded_map keeps
  // its default.
  if (it != loaded.end()) {
    f.in_loaded_map = true;
    f.loaded_position = tvector_3d(it->x, it->y, it->z);
  }
  return f;
}

bool submap_devices_on_device_list::ext_params_write_queued(uint8_t address) {
  trobot_vodudoduz_parameters* d = record(address);
  // The request is looked for, not created, so a beacon that has had no such write simply counts
  // as not queued.
  const auto* item = d ? d->find_request<trobot_async_routed_device_ext_params_write>() : nullptr;
  return item && item->is_queued();
}

bool submap_devices_on_device_list::ext_params_read_queued(uint8_t address) {
  trobot_vodudoduz_parameters* d = record(address);
  const auto* item = d ? d->find_request<trobot_async_routed_device_ext_params_read>() : nullptr;
  return item && item->is_queued();
}

bool submap_devices_on_device_list::write_ext_params(const tsubmap_ext_params& b) {
  trobot_vodudoduz_parameters* d = record(b.address);
  if (!d) return false;
  // The zeroed block matters: extra is filled below only when the flags carry kExtAsleep, and
  // otherwise goes out as zeros instead of stack contents.
  ext_routed_device_params r{};
  r.x = b.device_mm[0], r.y = b.device_mm[1], r.z = b.device_mm[2];
  r.selector = b.submap;
  r.long13 = b.member_mm[0], r.long17 = b.member_mm[1], r.long21 = b.member_mm[2];
  r.write_kind = b.flags;
  // The copy takes as many bytes as extra holds, so settings must be at least that long if either
  // type is changed.
  if (b.flags & tsubmap_ext_params::kExtAsleep) std::memcpy(r.extra, b.settings.data(), sizeof r.extra);
  return write_routed_device_ext_params(*d, r);
}

void submap_devices_on_device_list::read_ext_params(uint8_t address, uint8_t submap) {
  if (trobot_vodudoduz_parameters* d = record(address)) read_routed_device_ext_params(*d, submap);
}

// A distance given to the write while another one waits for its turn would replace it.
bool submap_devices_on_device_list::write_frozen_distance(uint8_t other, uint8_t member, int32_t distance_mm, uint8_t submap) {
  trobot_vodudoduz_parameters* d0 = device0();
  // False means the distance was not taken, and the caller has to offer it again; this covers a
  // missing device 0 as well as a distance still in the queue.
  if (!d0 || frozen_range_write_waiting(*d0)) return false;
  return write_frozen_ultrasound_range(*d0, other, 0, member, 0, distance_mm, 1, submap);
}

bool submap_devices_on_device_list::modem_hw27() {
  const trobot_vodudoduz_parameters* d0 = device0();
  return d0 && device_type_is_modem_hw27(d0->type_code);
}

void submap_devices_on_device_list::apply_map_changes() {
  trobot_vodudoduz_parameters* d0 = device0();
  // The vz:: prefix is needed: inside the class the bare name finds this method, which hides the
  // free function that takes the record.
  if (d0 && device_type_is_modem(d0->type_code)) vz::apply_map_changes(*d0);
}

int32_t submap_devices_on_device_list::frequency_khz(uint8_t address) {
  const trobot_vodudoduz_parameters* d = record(address);
  if (!d || !d->rows.ultrasound_frequency) return -1;
  // The row holds hertz, and the integer division drops the remainder: a nearest frequency of
  // 37500 would come back as 37.
  return usound_freq_nearest(int32_t(d->rows.ultrasound_frequency->value())) / 1000;
}

// Device 0 must be a modem for every submap command; an added submap is named in the
// actions log.
bool submap_devices_on_device_list::send_submap_command(uint8_t code, uint8_t number) {
  trobot_vodudoduz_parameters* d0 = device0();
  // The order of the tests matters: the command is tried only on a modem, and the log line below
  // is reached only when the send succeeded, so a refused add leaves no entry.
  if (!d0 || !device_type_is_modem(d0->type_code) || !vz::send_submap_command(*d0, code, number)) return false;
  if (code == 0) log_action_add_submap(number);
  return true;
}

void submap_devices_on_device_list::write_devices_submaps_mask() {
  trobot_vodudoduz_parameters* d0 = device0();
  if (d0 && device_type_is_modem(d0->type_code)) vz::write_devices_submaps_mask(*d0);
}

void submap_devices_on_device_list::write_router_params() {
  trobot_vodudoduz_parameters* d0 = device0();
  if (d0 && device_type_is_modem(d0->type_code)) vz::write_router_params(*d0, false, false);
}

void submap_devices_on_device_list::set_power_state(uint8_t address, uint8_t state) {
  if (trobot_vodudoduz_parameters* d = record(address)) force_sleep_wake(*d, state, false);
}

bool write_frozen_ultrasound_range(trobot_vodudoduz_parameters& d0, uint8_t first, uint8_t first_sub, uint8_t second,
                                   uint8_t second_sub, int32_t distance_mm, uint8_t flag, uint8_t submap) {
  if (!netgate::port_open() || !netgate::modem_version_known()) return false;
  frozen_us_range r{};
  r.first = first;
  r.reserved1 = first_sub;
  r.second = second;
  r.reserved3 = second_sub;
  // A negative distance is sent as 0; cast directly, -1 would become 4294967295.
  r.distance = uint32_t(std::max(distance_mm, 0));
  r.byte8 = flag;
  r.byte9 = submap;
  return d0.request<trobot_async_write_frozen_ultrasound_range>().start_with(r);
}

void device0_frozen_ranges::write(uint8_t row_address, uint8_t row_sub, uint8_t column_address, uint8_t column_sub,
                                  int32_t distance_mm) {
  trobots_list* list = list_();
  if (trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr)
    write_frozen_ultrasound_range(*d0, row_address, row_sub, column_address, column_sub, distance_mm, 0, kNoSubmap);
}

// True for as long as the request is queued, its completion included. With is_queued() and
// finishing both set, busy() is true while waiting() is false: the old distance can no longer be
// replaced, though the request is not yet done.
bool device0_frozen_ranges::busy() {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  const auto* item = d0 ? d0->find_request<trobot_async_write_frozen_ultrasound_range>() : nullptr;
  return item && item->is_queued();
}

// write() of this class does not ask this itself, so a caller that must not replace a queued
// distance has to ask before writing.
bool device0_frozen_ranges::waiting() {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  return d0 && frozen_range_write_waiting(*d0);
}

// Queued and not completing: a new distance given to the item now would replace the one
// that waits, which would never be sent.
bool frozen_range_write_waiting(trobot_vodudoduz_parameters& d0) {
  const auto* item = d0.find_request<trobot_async_write_frozen_ultrasound_range>();
  return item && item->is_queued() && !item->finishing;
}

}  // namespace vz
