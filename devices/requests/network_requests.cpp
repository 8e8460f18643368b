/*
 * Sends the modem's network tables and a device's diagnostic blocks through the library, then
 * hands the answers to the device record, the map data or the device's rows. A start method stores
 * what to ask and submits; prepare_call, where a class has one, copies the options for that run;
 * call makes the exchange and returns its ok byte; answered acts on the outcome. call runs off the
 * GUI thread, so options that a new start may change are read from copies such as mask_sent_ and
 * count_sent_. The submap write is the least plain: it may send a mask first and may repeat
 * itself.
 */
#include "devices/requests/network_requests.h"

#include "base/util/mono_clock.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/radio_counters.h"
#include "devices/links/radio_stats_link.h"
#include "devices/blocks/debug_block.h"
#include "devices/links/device_links.h"

#include "devices/records/robots_list.h"

namespace vz {

namespace {
// Submap commands 0 (add) and 1 (delete) change which submaps exist.
constexpr uint8_t kSubmapDeleteCommand = 1;
}  // namespace

// Decides the mask form: callers turn the result into the 1 or 0 the library takes. Without a
// device list the answer is false, which means the short form. Firmware 6303 passes and 6302 does
// not, and type 24 fails whatever its firmware.
bool modem_protocol_6303() {
  trobots_list* list = robots_list();
  if (!list) return false;
  const trobot_vodudoduz_parameters* d0 = list->device0();
  return device_type_is_modem(d0->type_code) && d0->type_code != 24 && d0->firmware_version_number() >= 6303;
}

uint8_t trobot_async_robots_sleeping_list_write::call(uint8_t address, record_type& record) {
  return ok_of(mb_write_robots_sleeping_list, address, record.bytes);
}

uint8_t trobot_async_submap_command_write::call(uint8_t address, record_type& record) {
  return ok_of(mb_write_submaps_command, address, record.bytes);
}

// The first byte of the block is the command. It is unsigned, so one comparison covers 0 and 1,
// while a command of 2 leaves mask_read as it was. A failed write does too.
void trobot_async_submap_command_write::answered() {
  if (ok && device && record.bytes[0] <= kSubmapDeleteCommand) device->mask_read = false;
}

// The submap number goes into the record itself, so the same block carries the question to the
// library and takes the answer.
bool trobot_async_submap_parameters_read::start_submap(uint8_t submap, uint8_t mode_byte) {
  record.number = submap;
  mode = mode_byte;
  return start();
}

uint8_t trobot_async_submap_parameters_read::call(uint8_t address, record_type& record) {
  return ok_of(mb_read_submap_params, address, &record);
}

void trobot_async_submap_parameters_read::answered() {
  if (ok && device) apply_submap_answer(*device, record);
}

// with_mask is cleared because a mask left by an earlier start_with_mask would otherwise go out
// with these parameters.
bool trobot_async_submap_parameters_write::start_params(const submap_params& parameters) {
  record = parameters;
  with_mask = false;
  return start_or_mark();
}

bool trobot_async_submap_parameters_write::start_with_mask(const submap_params& parameters,
                                                           const mask_devices_and_submaps& devices_mask) {
  record = parameters;
  mask = devices_mask;
  with_mask = true;
  return start_or_mark();
}

// Starts made while a write is queued are merged, not counted: three of them set the same flag and
// lead to one repeat, which carries the parameters of the third. The caller gets true because its
// values will still be sent.
bool trobot_async_submap_parameters_write::start_or_mark() {
  if (is_queued()) {
    pending_rewrite = true;
    return true;
  }
  return submit();
}

// Emptied first, so that a run without a mask does not send the one of the run before. The copy
// lets mask change on the GUI thread while call uses mask_sent_.
void trobot_async_submap_parameters_write::prepare_call() {
  mask_sent_.reset();
  if (with_mask) mask_sent_ = mask;
  long_masks_ = modem_protocol_6303() ? 1 : 0;
}

// The mask goes first, and the parameters follow only if it was accepted. An answer of 0 can
// therefore mean that nothing was written, or that the mask was taken and the parameters were not.
uint8_t trobot_async_submap_parameters_write::call(uint8_t address, record_type& record) {
  uint8_t ok_byte = 0;
  if (mask_sent_) {
    mb_write_mask_devices_and_submaps(address, &*mask_sent_, long_masks_, &ok_byte);
    if (!ok_byte) return 0;
  }
  mb_write_submap_params(address, &record, &ok_byte);
  return ok_byte;
}

void trobot_async_submap_parameters_write::answered() {
  // A rewrite's answer is only kept: the submaps heard of the write it repeats.
  if (device && !rewriting_) submap_params_written(*device, record, ok);
  // Cleared before the early return, or the next ordinary write would be taken for a repeat and
  // its answer kept from submap_params_written.
  rewriting_ = false;
  if (!pending_rewrite) return;
  pending_rewrite = false;
  // Once more, with the latest parameters, first in the queue: the next to take the link,
  // its exchange off the GUI thread like any other run's.
  rewriting_ = true;
  // The raised priority is meant for this one submission; the request's own setting is put back
  // below, whether or not the submission was accepted.
  const bool was_priority = priority;
  priority = true;
  // A refused repeat brings no answer to clear the flag, so it is cleared here.
  if (!submit_again()) rewriting_ = false;
  priority = was_priority;
}

uint8_t trobot_async_router_updates_mask_read::call(uint8_t address, record_type& record) {
  return ok_of(mb_read_updates_mask, address, &record);
}

uint8_t trobot_async_router_mask_devices_and_submaps_read::call(uint8_t address, record_type& record) {
  return ok_of(mb_read_mask_devices_and_submaps, address, &record, long_masks_);
}

void trobot_async_router_updates_mask_read::answered() {
  if (ok && device) apply_updates_mask(*device, record);
}

void trobot_async_router_mask_devices_and_submaps_read::answered() {
  if (ok && device) apply_devices_submaps_mask(*device, record);
}

uint8_t trobot_async_router_mask_devices_and_submaps_write::call(uint8_t address, record_type& record) {
  return ok_of(mb_write_mask_devices_and_submaps, address, &record, long_masks_);
}

uint8_t trobot_async_zones_item_write::call(uint8_t address, record_type& record) {
  return ok_of(mb_write_zones_part, address, &record);
}

// A start while a read is queued is answered with true but changes nothing: from_first keeps the
// value of the read already waiting.
bool trobot_async_zones_item_read::start_from(bool first) {
  if (is_queued()) return true;
  from_first = first;
  return submit();
}

// more is zeroed before the call so that the value of the previous part cannot pass for this
// one's. The whole table is read with start_from(true), then start_from(false) for as long as more
// comes back nonzero.
uint8_t trobot_async_zones_item_read::call(uint8_t address, record_type& record) {
  uint8_t ok_byte = 0;
  more = 0;
  if (first_sent_) {
    mb_read_zones_part_first(address, &record, &more, &ok_byte);
  } else {
    mb_read_zones_part_next(address, &record, &more, &ok_byte);
  }
  return ok_byte;
}

uint8_t trobot_async_floors_write::call(uint8_t address, record_type& record) {
  return ok_of(mb_write_floors, address, &record);
}

uint8_t trobot_async_floors_read::call(uint8_t address, record_type& record) {
  return ok_of(mb_read_floors, address, &record);
}

// The map data hears of failed writes too, with ok telling which it was. Devices other than device
// 0 are left out.
void trobot_async_floors_write::answered() {
  if (device && device->is_device0()) device_links().map_data->floors_written(ok);
}

// The record is passed on even when the read failed, so the receiver has to look at ok before
// using it.
void trobot_async_floors_read::answered() {
  if (device && device->is_device0()) device_links().map_data->floors_read(ok, record);
}

uint8_t trobot_async_rf_scan_cmd_write::call(uint8_t address, record_type& record) {
  return ok_of(mb_write_radio_scan_freq, address, &record);
}

// The traits are built on first use and shared by all instances, so the returned reference stays
// valid.
const request_traits& trobot_async_routed_device_params_read::traits() const {
  static const request_traits t{.routed_params = true};
  return t;
}

// A count of 3, for example, sets uncounted and reaches the library as count_sent_; a count of 0
// clears uncounted again after such a read.
bool trobot_async_routed_device_params_read::start_count(uint8_t entries) {
  count = entries;
  uncounted = entries != 0;
  return start();
}

uint8_t trobot_async_routed_device_params_read::call(uint8_t address, record_type& record) {
  return ok_of(mb_read_routed_device_params, address, &record, count_sent_);
}

void trobot_async_routed_device_params_read::answered() {
  if (!ok || !device) return;
  apply_routed_answer(*device, record);
  if (radio_stats()->window_shown()) take_routed_counters(*device, record, false);
}

const request_traits& trobot_async_ranges_adj_read::traits() const {
  static const request_traits t{.ranges_adjust_read = true};
  return t;
}

uint8_t trobot_async_ranges_adj_read::call(uint8_t address, record_type& record) {
  return ok_of(mb_read_ranges_measure_adj, address, record.bytes);
}

// The bytes come from the answer kept on the device record, not from this request's own record, so
// the answer must have been stored there before this runs. If none is kept, the distance table is
// left alone.
void trobot_async_ranges_adj_read::answered() {
  if (!ok || !device) return;
  if (const auto answer = device->kept_answer<ranges_adjust_block>())
    device_links().map_data->device_range_pairs(device->radio_address, answer->bytes);
}

const request_traits& trobot_async_ranges_adj_write::traits() const {
  static const request_traits t{.ranges_adjust_write = true};
  return t;
}

uint8_t trobot_async_ranges_adj_write::call(uint8_t address, record_type& record) {
  return ok_of(mb_write_ranges_measure_adj, address, record.bytes);
}

uint8_t trobot_async_read_debug_registers::call(uint8_t address, record_type& record) {
  return ok_of(mb_read_bebug_regs, address, &record);
}

void trobot_async_read_debug_registers::answered() {
  if (!ok || !device) return;
  if (const auto answer = device->kept_answer<debug_regs>()) apply_debug_registers_answer(*device, *answer);
}

uint8_t trobot_async_write_debug_registers::call(uint8_t address, record_type& record) {
  return ok_of(mb_write_debug_regs, address, &record);
}

void trobot_async_write_debug_registers::answered() {
  // A named object, so that it lives until the function returns and covers the apply call below; a
  // temporary would be gone at the end of its own statement.
  const write_answer_scope written(changes_sent());
  if (device) apply_debug_registers_write_answer(*device, ok);
}

uint8_t trobot_async_read_gyro_data::call(uint8_t address, record_type& record) {
  return ok_of(mb_read_gyroscope_data, address, &record);
}

void trobot_async_read_gyro_data::answered() {
  if (!ok || !device) return;
  if (const auto answer = device->kept_answer<gyroscope_data>()) apply_gyroscope_answer(*device, *answer);
}

uint8_t trobot_async_read_us_ampl_selfcal_state::call(uint8_t address, record_type& record) {
  return ok_of(mb_read_ultrasound_ampl_selfcal_state, address, &record);
}

// A failed read leaves the state shown so far untouched and only feeds the backoff.
void trobot_async_read_us_ampl_selfcal_state::answered() {
  if (!device) return;
  if (!ok) {
    // Each failure is reported to the backoff with its time, but the journal gets a line only when
    // refused() returns true, which keeps a device that refuses on every turn from filling it.
    if (refusals.refused(mono_now()))
      journal("Self-calibration state of device " + std::to_string(device->radio_address) +
              " not given; asked again after a wait that doubles up to " +
              std::to_string(int(refusal_backoff::kLongestWait)) + " s");
    return;
  }
  // The backoff has to hear of good answers as well, or it would know only the refusals.
  refusals.answered();
  if (const auto answer = device->kept_answer<ultrasound_ampl_selfcal_state>()) apply_selfcal_state(*device, *answer);
}

// command_value is not sent: call passes only the record to the library. It is stored before the
// start so that it is in place when the answer comes.
bool trobot_async_write_us_ampl_selfcal_cmd::start_command(const ultrasound_ampl_selfcal_cmd& command,
                                                           uint32_t command_value) {
  value = command_value;
  return start_with(command);
}

uint8_t trobot_async_write_us_ampl_selfcal_cmd::call(uint8_t address, record_type& record) {
  return ok_of(mb_write_ultrasound_ampl_selfcal_cmd, address, &record);
}

// The record still holds the command this run sent (a newer one waits until after).
void trobot_async_write_us_ampl_selfcal_cmd::answered() {
  // Called for failed commands as well, with ok to tell them apart.
  if (device) apply_selfcal_command_answer(*device, record, ok);
}

}  // namespace vz
