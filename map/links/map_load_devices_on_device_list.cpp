/*
 * Gives a map load its access to the device list: the state of each record, and the actions on it,
 * from identity and sleep to block writes. Address 0 stands for device 0 throughout, and record()
 * resolves it. Progress is kept in each record's map_upload_mark: write_blocks and
 * mark_submap_writes set bits there, load_marks_left tells whether any are set, and
 * clear_load_marks zeroes them, so clearing belongs before a new round of marking.
 */
#include "map/links/map_load_devices_on_device_list.h"

#include <bit>

#include "base/device_helpers/device_type_helpers.h"
#include "devices/blocks/control_block.h"
#include "devices/blocks/imu_block.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/ultrasound_block.h"
#include "devices/params/choice_rows.h"
#include "devices/params/number_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/data/submap_model.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "tessaro.h"

namespace vz {

// The load's block bits and the record's mark bits must be equal, because write_blocks tests the
// caller's mask against the record's constants. If they drifted apart, asking for one block would
// send another.
static_assert(uint32_t(kLoadUltrasound) == trobot_vodudoduz_parameters::kMapLoadUltrasound &&
              uint32_t(kLoadRouted) == trobot_vodudoduz_parameters::kMapLoadRouted &&
              uint32_t(kLoadRadio) == trobot_vodudoduz_parameters::kMapLoadRadio &&
              uint32_t(kLoadControl) == trobot_vodudoduz_parameters::kMapLoadControl &&
              uint32_t(kLoadRouter) == trobot_vodudoduz_parameters::kMapLoadRouter &&
              uint32_t(kLoadSubmaps) == trobot_vodudoduz_parameters::kMapLoadSubmaps);

map_load_devices_on_device_list::map_load_devices_on_device_list(trobots_list* (*list)()) : list_(list) {}

// Takes device 0 by its place in the list and not by its address row, unlike record() in
// map_file_devices_on_device_list.
trobot_vodudoduz_parameters* map_load_devices_on_device_list::record(uint8_t a) const {
  trobots_list* list = list_();
  if (!list) return nullptr;
  return a == 0 ? list->device0() : list->device(a);
}

bool map_load_devices_on_device_list::ready() { return record(0) != nullptr; }

// An inactive device 0 counts as none, and the modem test comes before the beacon test.
map_load_devices::unit map_load_devices_on_device_list::device0_unit() {
  const trobot_vodudoduz_parameters* d0 = record(0);
  if (!d0 || !d0->active) return unit::none;
  if (device_type_is_modem(d0->type_code)) return unit::modem;
  if (device_type_is_beacon_or_rovik(d0->type_code)) return unit::beacon;
  return unit::other;
}

bool map_load_devices_on_device_list::exists(uint8_t a) { return record(a) != nullptr; }

bool map_load_devices_on_device_list::active(uint8_t a) {
  const trobot_vodudoduz_parameters* d = record(a);
  return d && d->active;
}

bool map_load_devices_on_device_list::asleep(uint8_t a) {
  const trobot_vodudoduz_parameters* d = record(a);
  return d && d->sleeping;
}

// A missing record counts as still identifying. Device 0 needs no confirmed start, only an end to
// its pending reads.
bool map_load_devices_on_device_list::identifying(uint8_t a) {
  const trobot_vodudoduz_parameters* d = record(a);
  if (!d) return true;
  return d->identification_reads_pending() || (!d->init_confirmed() && a != 0);
}

map_file_identity map_load_devices_on_device_list::identity(uint8_t a) {
  const trobot_vodudoduz_parameters* d = record(a);
  if (!d) return {};
  // A negative build number becomes 0, since the bare cast would turn -1 into 255.
  return {d->firmware_major, d->firmware_minor, uint8_t(d->firmware_build < 0 ? 0 : d->firmware_build),
          d->type_code, 0, d->variant};
}

void map_load_devices_on_device_list::set_address_row(uint8_t r, uint8_t address) {
  if (trobot_vodudoduz_parameters* d = record(r); d && d->rows.device_address)
    d->rows.device_address->set_value(address);
}

// Puts the identity through apply_version_answer, the record's own entry for a version answer,
// instead of setting the fields one by one.
void map_load_devices_on_device_list::apply_identity(uint8_t a, const map_file_identity& id, bool sleeping) {
  trobot_vodudoduz_parameters* d = record(a);
  if (!d) return;
  trobot_vodudoduz_parameters::version_answer v;
  v.fw_major = id.fw_major;
  v.fw_minor = id.fw_minor;
  v.fw_build = id.fw_build;
  v.type_code = id.type_code;
  v.hw_variant = id.use_case;
  d->apply_version_answer(v, sleeping, false);
}

// Acts only when absent is true; false does not make a device active again.
void map_load_devices_on_device_list::mark_absent(uint8_t a, bool absent) {
  if (trobot_vodudoduz_parameters* d = record(a); d && absent) d->set_active(false);
}

// The given type and use case come first and the record's own second. An unknown address is never
// compatible.
bool map_load_devices_on_device_list::compatible(uint8_t a, uint8_t type_code, uint8_t use_case) {
  const trobot_vodudoduz_parameters* d = record(a);
  return d && device_types_compatible(type_code, use_case, d->type_code, d->variant);
}

void map_load_devices_on_device_list::send_to_sleep(uint8_t a) {
  if (trobot_vodudoduz_parameters* d = record(a)) d->sleep_wake(0, false);
}

void map_load_devices_on_device_list::use_and_wake(uint8_t a) {
  if (trobot_vodudoduz_parameters* d = record(a)) d->use_and_wake();
}

void map_load_devices_on_device_list::mark_identification(uint8_t a, bool read) {
  trobot_vodudoduz_parameters* d = record(a);
  if (!d) return;
  if (read) d->mark_identification_read();
  else d->mark_identification_unread();
}

// Each block goes out through its own write; only a queued write is marked and counted.
uint32_t map_load_devices_on_device_list::write_blocks(uint8_t a, uint32_t blocks, bool mark) {
  trobot_vodudoduz_parameters* d = record(a);
  if (!d) return 0;
  using R = trobot_vodudoduz_parameters;
  // Collects the bits whose write has started, so the caller can compare it with blocks to find
  // those that failed.
  uint32_t queued = 0;
  // Sets the mark before the start and takes it back if the start fails. If router and radio are
  // asked for and radio fails, the result holds only the router bit and the radio mark is cleared.
  // With mark false, map_upload_mark is not touched.
  auto write = [&](uint32_t bit, auto&& start) {
    if (!(blocks & bit)) return;
    if (mark) d->map_upload_mark |= bit;  // the write's start already reports its step
    if (start()) queued |= bit;
    else if (mark) d->map_upload_mark &= ~bit;
  };
  // The writes start in the order of these calls, whatever the order of the bits.
  write(R::kMapLoadRouter, [&] { return write_router_params(*d, true, false); });
  write(R::kMapLoadUltrasound, [&] { return write_ultrasound_params(*d); });
  // The routed-device block goes out even to a sleeping device.
  write(R::kMapLoadRouted, [&] { return write_routed_device_params(*d, 1, true); });
  write(R::kMapLoadControl, [&] { return write_control_params(*d); });
  write(R::kMapLoadRadio, [&] { return write_radio_block(*d, d->radio_block, false); });
  // This bit comes from the load's own constants and is not among those compared by the
  // static_assert above.
  write(kLoadImu, [&] { return write_imu_params(*d, 0); });
  return queued;
}

// Switches off both rows in device 0's record. It starts no block write, and either row may be
// missing.
void map_load_devices_on_device_list::force_classic_nia() {
  trobot_vodudoduz_parameters* d0 = record(0);
  if (!d0) return;
  for (tvodudoduz_parameter_enabling* row : {d0->rows.auto_upload_map_to_roviks, d0->rows.advanced_nia_mode})
    if (row) row->set_enabled(false);
}

int map_load_devices_on_device_list::active_beacon_count() {
  trobots_list* list = list_();
  return list ? list->active_beacon_count() : 0;
}

// Returns false without a list or when no valid bounds come back. The outputs may already have
// been changed by then.
bool map_load_devices_on_device_list::active_beacons_extent(double& x_min, double& x_max, double& y_min, double& y_max) {
  trobots_list* list = list_();
  if (!list) return false;
  // Lets the list ask for map positions without knowing the view. A device with no item on the
  // current map reports false instead of a made-up position.
  struct positions final : trobots_list::map_positions {
    bool position_of(int32_t address, double& x, double& y) override {
      trobot_map_view* view = current_map_view();
      tdrawitem_ultrasound_beacon_calc* item = view ? view->find_device_item(address) : nullptr;
      if (!item) return false;
      x = item->map_position().x;
      y = item->map_position().y;
      return true;
    }
  } map;
  // The bounds call takes both minimums before the maximums, while this method's parameters go
  // axis by axis. All four are doubles, so the compiler would not notice a swap.
  list->active_beacons_bounds(map, x_min, y_min, x_max, y_max);
  // Equal bounds pass, so an extent of zero width is valid; a minimum above its maximum is not.
  return x_min <= x_max && y_min <= y_max;
}

int map_load_devices_on_device_list::max_submap_number() { return main_submaps().max_submap_number(); }

void map_load_devices_on_device_list::clear_load_marks() {
  if (trobots_list* list = list_()) list->for_each_device([](trobot_vodudoduz_parameters& d) { d.map_upload_mark = 0; });
}

// One device with a bit set is enough for true; no list gives false.
bool map_load_devices_on_device_list::load_marks_left() {
  bool left = false;
  if (trobots_list* list = list_())
    list->for_each_device([&](trobot_vodudoduz_parameters& d) { left = left || d.map_upload_mark != 0; });
  return left;
}

void map_load_devices_on_device_list::mark_submap_writes() {
  // write_blocks does not handle the submap bit, so it is set here, on device 0 alone and beside
  // the marks already there.
  if (trobot_vodudoduz_parameters* d0 = record(0)) d0->map_upload_mark |= kLoadSubmaps;
}

void map_load_devices_on_device_list::time_sync_on_map_load() { modem_time_sync_on_event(list_(), "map load"); }

}  // namespace vz
