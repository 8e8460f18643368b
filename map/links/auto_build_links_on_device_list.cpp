/*
 * Serves two users of the device list, which is fetched anew on each call. Walks over the records
 * go through each_device, which visits nothing when the list is null; questions about one device
 * look it up by radio address. Positions leave by two ways: apply_location hands one to the
 * coordinates form, and write_location unpacks a location block into a routed write followed by a
 * read.
 */
#include "map/links/auto_build_links_on_device_list.h"

#include "app/shell/main_window_links.h"
#include "base/device_helpers/device_type_helpers.h"
#include "base/util/bytes.h"
#include "base/util/date_time.h"
#include "devices/blocks/block_operations.h"
#include "devices/blocks/network_blocks.h"
#include "devices/params/number_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"

namespace vz {

int32_t device_radio_address(const trobot_vodudoduz_parameters& d) {
  return d.rows.device_address ? d.rows.device_address->value() : d.radio_address;
}

namespace {

// A missing height row gives 0, so device_height answers 0 for a known device without the row and
// nullopt only when no device is found.
double height_of(const trobot_vodudoduz_parameters& d) { return d.rows.height ? d.rows.height->value() : 0; }

// Every record of the device array from the given address on.
template <class F>
void each_device(trobots_list* list, int from, F&& f) {
  if (!list) return;
  // Slots without a record are skipped, so f can use its reference without a null test.
  for (int a = from; a < trobots_list::kDeviceCount; ++a)
    if (trobot_vodudoduz_parameters* d = list->device_record(a)) f(*d);
}

}  // namespace

auto_build_links_on_device_list::auto_build_links_on_device_list(trobots_list* (*list)(), Tcoord_enter_form* (*coordinates)())
    : list_(list), coordinates_(coordinates) {}

std::vector<int32_t> auto_build_links_on_device_list::awake_roviks() {
  std::vector<int32_t> out;
  each_device(list_(), 1, [&](trobot_vodudoduz_parameters& d) {
    if (d.is_awake() && device_type_is_rovik(d.type_code)) out.push_back(device_radio_address(d));
  });
  return out;
}

std::vector<auto_build_beacon_input> auto_build_links_on_device_list::awake_beacons() {
  std::vector<auto_build_beacon_input> out;
  // Starts at slot 0, unlike the other walks here, which start at 1 and leave device 0 out.
  each_device(list_(), 0, [&](trobot_vodudoduz_parameters& d) {
    if (d.is_awake_beacon()) out.push_back({device_radio_address(d), height_of(d)});
  });
  return out;
}

std::optional<double> auto_build_links_on_device_list::device_height(int32_t address) {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d = list ? list->device_by_address(address) : nullptr;
  if (!d) return std::nullopt;
  return height_of(*d);
}

void auto_build_links_on_device_list::switch_height_rows(bool shown) {
  each_device(list_(), 1, [&](trobot_vodudoduz_parameters& d) {
    if (d.active) d.update_height_rows(shown);
  });
  // The selected device's grid shows the row that is now offered at once.
  refresh_parameter_panels();
}

void auto_build_links_on_device_list::read_beacon_params() {
  each_device(list_(), 1, [&](trobot_vodudoduz_parameters& d) {
    if (d.is_awake_beacon()) read_routed_device_params(d, true);
  });
}

void auto_build_links_on_device_list::apply_location(int32_t address, double x, double y, double z) {
  // The form is looked up at each call; while there is none, the position is dropped without a
  // report.
  if (Tcoord_enter_form* form = coordinates_()) form->apply(address, x, y, z, true, false);
}

double auto_build_links_on_device_list::now_days() { return now_local_days(); }

coord_enter_devices_on_device_list::coord_enter_devices_on_device_list(trobots_list* (*list)()) : list_(list) {}

bool coord_enter_devices_on_device_list::list_exists() { return list_() != nullptr; }

bool coord_enter_devices_on_device_list::present_awake(int32_t address) {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d = list ? list->find_device_by_address(address) : nullptr;
  return d && d->is_awake();
}

void coord_enter_devices_on_device_list::write_location(int32_t address, const location_block& block) {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d = list ? list->find_device_by_address(address) : nullptr;
  if (!d) return;
  ext_routed_device_params r{};
  // The block carries x, y and z as 32-bit integers at bytes 0, 4 and 8, the selector at byte 12
  // and the write kind in its last byte. The braces on r initialise the fields not set here.
  r.x = get_i32_at(block.data(), 0);
  r.y = get_i32_at(block.data(), 4);
  r.z = get_i32_at(block.data(), 8);
  r.selector = block[12];
  r.write_kind = block[kLocationBlockSize - 1];
  // When the write reports failure, no read is asked for, as there would be no new location to
  // fetch.
  if (!write_routed_device_ext_params(*d, r)) return;
  // Queued behind the write, the read brings the rows the location changed.
  read_routed_device_params(*d, true);
}

}  // namespace vz
