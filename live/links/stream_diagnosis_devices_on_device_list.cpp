/*
 * Finds a device's record, picks the radio block it streams on, and reads or changes the channel
 * there. The channel row and the settings block are both chosen through stream_block_index, so the
 * channel edited and the block written or read again belong together. Without a list or a record a
 * call ends with no effect.
 */
#include "live/links/stream_diagnosis_devices_on_device_list.h"

#include "base/device_helpers/device_type_helpers.h"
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
  // An IMU variant whose second row set is absent falls back to block 0.
  return device_is_imu_variant(d.type_code, d.variant) && d.rows.radio_rows[1] ? 1 : 0;
}

// Null when the block has no rows or its rows have no device; callers must test for it.
tvodudoduz_parameter_channel* stream_channel_row(const trobot_vodudoduz_parameters& d) {
  const tradio_set_rows* rows = d.rows.radio_rows[size_t(stream_block_index(d))];
  return rows && rows->has_device() ? rows->channel : nullptr;
}

tradio_settings_set& stream_block(trobot_vodudoduz_parameters& d) {
  return stream_block_index(d) == 1 ? d.radio_tx_block : d.radio_block;
}

}  // namespace

trobot_vodudoduz_parameters* stream_diagnosis_devices_on_device_list::record(int32_t address) const {
  trobots_list* list = list_();
  return list && address >= 1 ? list->device(address) : nullptr;
}

bool stream_diagnosis_devices_on_device_list::rhu_channel(int32_t& channel) {
  trobots_list* list = list_();
  if (!list) return false;
  for (const auto& unit : list->units()) {
    // The first unit that passes both tests decides: if it has no channel row the answer is false,
    // and later units are not tried.
    if (!is_ext_usb_unit(unit.get()) || !device_is_rhu(unit.get())) continue;
    const tvodudoduz_parameter_channel* row = stream_channel_row(*unit);
    if (!row) return false;
    channel = row->raw;
    return true;
  }
  return false;
}

bool stream_diagnosis_devices_on_device_list::device(int32_t address, diagnosed_device& out) {
  trobot_vodudoduz_parameters* d = record(address);
  if (!d) return false;
  const tvodudoduz_parameter_channel* row = stream_channel_row(*d);
  out.name = display_name_of(*d);
  out.awake = d->is_awake();
  out.sleeping = d->sleeping;
  out.has_radio_settings = row != nullptr;
  out.is_rhu = device_is_rhu(d);
  out.settings_answered = stream_block(*d).answered;
  // A device without a channel row is still reported, with has_radio_settings false, so this 0
  // then means no channel is known.
  out.channel = row ? row->raw : 0;
  return true;
}

void stream_diagnosis_devices_on_device_list::write_channel(int32_t address, int32_t channel) {
  trobot_vodudoduz_parameters* d = record(address);
  tvodudoduz_parameter_channel* row = d ? stream_channel_row(*d) : nullptr;
  if (!row) return;
  // The row takes the new value before it and its block are marked for writing.
  row->set_channel(channel);
  row->mark_for_write();
  mark_radio_block_for_write(*d, stream_block(*d));
}

void stream_diagnosis_devices_on_device_list::reread_radio_settings(int32_t address) {
  trobot_vodudoduz_parameters* d = record(address);
  if (!d || !stream_channel_row(*d)) return;
  tradio_settings_set& block = stream_block(*d);
  // The old answer is dropped before the new read is requested, so that device() does not pass it
  // off as the reply.
  block.mark_unanswered();
  read_radio_block(*d, block);
}

}  // namespace vz
