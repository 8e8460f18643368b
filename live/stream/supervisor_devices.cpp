/*
 * Answers the supervisors' questions from the device list, and writes or rereads a device's stream
 * radio block for them. Each call fetches the list anew through a function pointer, so a missing
 * list or device makes a query return false and a command do nothing. The channel row and its
 * settings block are chosen by the same index, which keeps the two together.
 */
#include "live/stream/supervisor_devices.h"

#include "base/device_helpers/device_type_helpers.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/network_blocks.h"
#include "devices/params/radio_register_rows.h"
#include "devices/params/specialised_rows.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

// The block a device streams on: the second (stream) radio block of the IMU variants,
// which have one, else its only one.
int stream_block_index(const trobot_vodudoduz_parameters& d) {
  return device_is_imu_variant(d.type_code, d.variant) && d.rows.radio_rows[1] ? 1 : 0;
}

// Returns null when the row set is absent or has no device, so callers must test the result.
tvodudoduz_parameter_channel* stream_channel_row(const trobot_vodudoduz_parameters& d) {
  const tradio_set_rows* rows = d.rows.radio_rows[size_t(stream_block_index(d))];
  return rows && rows->has_device() ? rows->channel : nullptr;
}

// Index 1 must select the same radio here as in stream_channel_row; otherwise a channel would be
// set in one block and another block marked for writing.
tradio_settings_set& stream_block(trobot_vodudoduz_parameters& d) {
  return stream_block_index(d) == 1 ? d.radio_tx_block : d.radio_block;
}

}  // namespace

bool list_reset_devices::device0_address(int32_t& address) {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!d0 || !d0->rows.device_address) return false;
  address = d0->rows.device_address->value();
  return true;
}

bool list_reset_devices::uptime(int32_t address, bool main_unit, double& uptime_s, double& changed_s_ago) {
  trobots_list* list = list_();
  if (!list) return false;
  // main_unit takes precedence and the address is then ignored. Without it, addresses below 1 find
  // nothing.
  const trobot_vodudoduz_parameters* d = main_unit ? list->device0() : address >= 1 ? list->device(address) : nullptr;
  if (!d || !d->rows.time_from_reset) return false;
  const tvodudoduz_parameter_time& time = *d->rows.time_from_reset;
  uptime_s = time.device_seconds;
  changed_s_ago = mono_now() - time.changed_at;
  return true;
}

trobot_vodudoduz_parameters* list_stream_diagnosis_devices::record(int32_t address) const {
  trobots_list* list = list_();
  return list && address >= 1 ? list->device(address) : nullptr;
}

bool list_stream_diagnosis_devices::rhu_channel(int32_t& channel) {
  trobots_list* list = list_();
  if (!list) return false;
  for (const auto& unit : list->units()) {
    if (!is_ext_usb_unit(unit.get()) || !device_is_rhu(unit.get())) continue;
    const tvodudoduz_parameter_channel* row = stream_channel_row(*unit);
    // The search ends at the first matching unit: without a channel row the answer is false, and
    // later units are not tried.
    if (!row) return false;
    channel = row->raw;
    return true;
  }
  return false;
}

bool list_stream_diagnosis_devices::device(int32_t address, diagnosed_device& out) {
  trobot_vodudoduz_parameters* d = record(address);
  if (!d) return false;
  const tvodudoduz_parameter_channel* row = stream_channel_row(*d);
  out.name = display_name_of(*d);
  out.awake = d->is_awake();
  out.sleeping = d->sleeping;
  // A device without a channel row still returns true, with channel 0. Callers must check this
  // flag before they use the channel.
  out.has_radio_settings = row != nullptr;
  out.is_rhu = device_is_rhu(d);
  out.settings_answered = stream_block(*d).answered;
  out.channel = row ? row->raw : 0;
  return true;
}

void list_stream_diagnosis_devices::write_channel(int32_t address, int32_t channel) {
  trobot_vodudoduz_parameters* d = record(address);
  tvodudoduz_parameter_channel* row = d ? stream_channel_row(*d) : nullptr;
  if (!row) return;
  // The row takes the value before it and its block are marked, so a write that follows the marks
  // finds the new channel.
  row->set_channel(channel);
  row->mark_for_write();
  mark_radio_block_for_write(*d, stream_block(*d));
}

void list_stream_diagnosis_devices::reread_radio_settings(int32_t address) {
  trobot_vodudoduz_parameters* d = record(address);
  if (!d || !stream_channel_row(*d)) return;
  tradio_settings_set& block = stream_block(*d);
  // The mark must be cleared before the read starts. The diagnosis takes settings_answered as
  // proof of a new answer, and an old one would make it judge the old channel.
  block.mark_unanswered();
  read_radio_block(*d, block);
}

}  // namespace vz
