#include "devices/requests/modem_requests.h"

#include "devices/blocks/network_blocks.h"

#include <cstddef>

#include "base/state/busy_predicates.h"
#include "base/state/global_state.h"
#include "base/util/mono_clock.h"
#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"
#include "devices/requests/network_requests.h"

namespace vz {

namespace {

// Fresh distances are read at least this often, whatever the pack announces.
constexpr double kRangesMaxAge = 0.5;
// The lowest modem firmware (major * 100 + minor) that serves position packs.
constexpr int32_t kPackFirmware = 512;

bool frozen_ranges_busy() { return device_links().map_data->frozen_ranges_busy(); }

}  // namespace

// ---- Routed devices list ----

uint8_t trobot_async_read_routed_devices_list::call(uint8_t address, record_type& record) { return read_routed_list(record); }

void trobot_async_read_routed_devices_list::answered() {
  if (!ok) return;
  if (trobots_list* devices = robots_list()) devices->modem_verdict(record);
}

// ---- Distances ----

bool trobot_async_read_pack_ultrasound_ranges::start_mode(uint8_t mode) {
  record.mode = mode;
  return start();
}

uint8_t trobot_async_read_pack_ultrasound_ranges::call(uint8_t address, record_type& record) {
  return ok_of(mb_read_pack_ultrasound_ranges, address, option_, &record);
}

// While frozen distances are being applied the matrix holds them, not measured ones.
void trobot_async_read_pack_ultrasound_ranges::answered() {
  if (!ok || frozen_ranges_busy()) return;
  device_links().map_data->store_pack_ranges(record);
}

uint8_t trobot_async_write_frozen_ultrasound_range::call(uint8_t address, record_type& record) {
  return ok_of(mb_write_frozen_us_range, address, &record);
}

void trobot_async_write_frozen_ultrasound_range::answered() {
  if (!ok || !device) return;
  map_data_link& map = *device_links().map_data;
  if (map.apply_next_frozen_range()) return;
  map.refresh_submaps_copy();
  map.frozen_range_written();
}

// ---- Position packs ----

trobot_async_read_devices_coordinates_pack::trobot_async_read_devices_coordinates_pack(
    trobot_vodudoduz_parameters* d)
    : trobot_async_any_modbus_item(d, false), created(mono_now()) {}

bool trobot_async_read_devices_coordinates_pack::start() {
  trobots_list* devices = robots_list();
  if (!devices || devices->sleep_wake_queued()) return false;
  if (devices->device0()->firmware_version_short() < kPackFirmware) return false;
  return submit();
}

coordinates_pack_reads::asked trobot_async_read_devices_coordinates_pack::asked_now() const {
  asked a;
  a.options = coordinates_options();
  a.ranges_option = vz::ranges_option();
  a.modem = device0_is_modem();
  a.ranges_due = mono_now() - requests_state().last_ranges_read > kRangesMaxAge;
  return a;
}

uint8_t coordinates_pack_reads::read(const asked& a, double& ranges_read_at) {
  ranges_ok = imu_ok = 0;
  logs_read = 0;
  const uint8_t pack_ok = read_coordinates_pack(pack, a.options);
  if (a.modem) {
    if (new_distances() || a.ranges_due) {
      ranges_read_at = mono_now();
      ranges_ok = read_last_ranges(ranges, a.ranges_option);
    }
    if (imu_waiting()) imu_ok = ok_of(mb_read_imu_via_modem, uint8_t(255), &imu);
  }
  if (stream_log_waiting()) read_stream_log();
  return pack_ok;
}

// The reads go off the GUI thread into the item's own records; the options, the modem
// check and the age of the last distances are taken here first, and the map flag and
// the accounting follow back on the GUI thread.
bool trobot_async_read_devices_coordinates_pack::prepare(exchange_job& job) {
  struct exchanged {
    asked a;
    uint8_t pack_ok = 0;
    double ranges_read_at = 0;
  };
  auto run = std::make_shared<exchanged>();
  run->a = asked_now();
  ranges_ok = imu_ok = 0;
  logs_read = 0;
  job.call = [this, run] { run->pack_ok = read(run->a, run->ranges_read_at); };
  job.then = [this, run] {
    if (run->ranges_read_at != 0) requests_state().last_ranges_read = run->ranges_read_at;
    if (run->a.modem) device_links().map_data->set_map_state_flag(map_state());
    account(run->pack_ok);
  };
  return true;
}

// Block after block until a read fails or a block says it is the last (bit 0 of its
// 16-bit word at offset 4). A block not read keeps no entries.
void coordinates_pack_reads::read_stream_log() {
  for (auto& block : logs) block.entry_count = 0;
  for (auto& block : logs) {
    if (!ok_of(mb_read_stream_log, uint8_t(255), &block)) break;
    ++logs_read;
    if (block.bytes4[0] & 1) break;
  }
}

void trobot_async_read_devices_coordinates_pack::answer() { apply(*this, ok, worker != nullptr); }

void trobot_async_read_devices_coordinates_pack::apply(const coordinates_pack_reads& r, bool answered,
                                                       bool pump_logs) {
  const device_link_set& links = device_links();
  if (answered && device && !links.map_data->map_loader_busy() && links.device_list->submap_countdown() == 0)
    links.map_view->apply_devices_coordinates_pack(r.pack);
  if (r.ranges_ok && !frozen_ranges_busy())
    links.map_data->store_coordinates_pack_ranges(r.ranges, links.map_data->submaps_all_frozen());
  if (!robots_list()) return;
  if (r.imu_ok) links.device_list->coordinates_pack_imu_answer(r.imu);
  // Blocks already taken from the modem are handed on even when a later one failed:
  // the modem does not send them again.
  if (r.logs_read > 0 && pump_logs) links.live->log_stream_records_pump(r.logs.data(), r.logs_read);
}

// The same checks as a submission's, without its side effects: a run that would be
// refused or answered without the link stays with the queue's road.
bool trobot_async_read_devices_coordinates_pack::may_stand() const {
  trobots_list* devices = robots_list();
  if (!devices || devices->sleep_wake_queued() || !device || !device->is_device0()) return false;
  if (devices->device0()->firmware_version_short() < kPackFirmware) return false;
  if (is_ext_unit(device) || device->is_in_bootloader() || device->demo_mark || device->sleeping) return false;
  if (device_links().port->main_stream_active() || busy_any()) return false;
  if (!device->active && device->radio_address != 0) return false;
  if ((device->type_code == 46 || device->type_code == 54) && device->embedded_absent) return false;
  return !((device->type_code == 255 || device->type_code == 127) && device->active);
}

std::function<std::function<void()>()> trobot_async_read_devices_coordinates_pack::standing_run() {
  struct reads_run {
    coordinates_pack_reads r;
    uint8_t pack_ok = 0;
    double ranges_read_at = 0;
  };
  // The age of the last distances is the worker's own while the run stands.
  auto last_ranges = std::make_shared<double>(requests_state().last_ranges_read);
  return [a = asked_now(), last_ranges]() -> std::function<void()> {
    auto run = std::make_shared<reads_run>();
    asked now = a;
    now.ranges_due = mono_now() - *last_ranges > kRangesMaxAge;
    run->pack_ok = run->r.read(now, run->ranges_read_at);
    if (run->ranges_read_at != 0) *last_ranges = run->ranges_read_at;
    return [run, modem = a.modem] {
      // The device list may have gone or changed its device 0 meanwhile.
      trobots_list* devices = robots_list();
      trobot_vodudoduz_parameters* d0 = devices ? devices->device0() : nullptr;
      if (!d0 || app_closing()) return;
      d0->request<trobot_async_read_devices_coordinates_pack>().after_reads(run->pack_ok, run->ranges_read_at, modem,
                                                                              run->r);
    };
  };
}

// A standing run's part on the GUI thread: what a queued run's accounting and answer do,
// from the run's own reads (a queued run may be filling the item's meanwhile).
void trobot_async_read_devices_coordinates_pack::after_reads(uint8_t pack_ok, double ranges_read_at, bool modem,
                                                             const coordinates_pack_reads& r) {
  if (ranges_read_at != 0) requests_state().last_ranges_read = ranges_read_at;
  if (modem) device_links().map_data->set_map_state_flag(r.map_state());
  ok = false;
  account(pack_ok);
  apply(r, ok, true);
}

void trobot_vodudoduz_parameters::poll_coordinates_pack() {
  if (is_ext_unit(this) || (is_device0() && is_in_bootloader())) return;
  auto& item = request<trobot_async_read_devices_coordinates_pack>();
  if (!item.is_queued()) item.start();
}

// ---- Routed-device block ----

// The block's flags byte sits at byte 4, behind the 32-bit height.
static_assert(offsetof(routed_device_params, byte2) == 4 && sizeof(routed_device_params) == 57);

const request_traits& trobot_async_routed_device_params_write::traits() const {
  static const request_traits t{.routed_params = true};
  return t;
}

bool trobot_async_routed_device_params_write::start_which(const routed_device_params& block, uint8_t which_byte) {
  which = which_byte;
  return start_with(block);
}

uint8_t trobot_async_routed_device_params_write::call(uint8_t address, record_type& record) {
  return ok_of(mb_write_routed_device_params, address, &record, which_sent_);
}

// A block that asks for it (bit 2 of byte 4) has the modem's list read after it.
bool trobot_async_routed_device_params_write::prepare(exchange_job& job) {
  if (!record_request::prepare(job)) return false;
  follow_with_routed_read(job, routed, (record.byte2 & 0x04) != 0);
  return true;
}

void trobot_async_routed_device_params_write::answered() {
  if (device) routed_write_done(*device, ok);
  if (!ok && device) device->request<trobot_async_routed_device_params_read>().start_count(0);
  routed.apply();
}

// ---- Sleep and wake ----

const request_traits& trobot_async_force_sleep::traits() const {
  static const request_traits t{.sleep_or_wake = true};
  return t;
}

bool trobot_async_force_sleep::start(bool all_devices, uint8_t power_command) {
  broadcast = all_devices;
  power = power_command;
  return start_or_prompt();
}

bool trobot_async_force_sleep::prepare(exchange_job& job) {
  auto ok_byte = std::make_shared<uint8_t>(0);
  job.call = [ok_byte, a = device ? device->command_address(broadcast) : uint8_t(255), kind = power] {
    *ok_byte = ok_of(mb_force_sleep, a, kind, uint8_t(0));
  };
  job.then = [this, ok_byte] { account(*ok_byte); };
  follow_with_routed_read(job, routed);
  return true;
}

// The modem's list is asked once more afterwards: a device takes a moment to go to
// sleep or wake.
void trobot_async_force_sleep::answer() {
  if (ok) {
    trobots_list* devices = device && device->owner ? device->owner : robots_list();
    trobot_vodudoduz_parameters* d0 = devices ? devices->device0() : nullptr;
    if (d0 && !d0->is_in_bootloader()) d0->request<trobot_async_read_routed_devices_list>().submit();
  }
  routed.apply();
}

}  // namespace vz
