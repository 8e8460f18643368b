// The radio register blocks' read and write marks, and the routed-device extension
// blocks. The other network blocks live beside this file, one file per block family.
#include "devices/blocks/network_blocks.h"

#include <algorithm>
#include <cstring>

#include "base/device_helpers/device_type_helpers.h"
#include "devices/blocks/network_gates.h"
#include "devices/blocks/no_service_record.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/block_requests.h"
#include "devices/requests/radio_requests.h"

namespace vz {

using namespace netgate;

bool read_radio_block(trobot_vodudoduz_parameters& device, tradio_settings_set& set) {
  if (!link_ready() || set.blocked) return false;
  if (!device.request<trobot_async_cc1101_parameters_regs>().start(&set)) return false;
  set.mark_unanswered();
  return true;
}

void mark_radio_block_for_write(trobot_vodudoduz_parameters&, tradio_settings_set& set) { set.write_pending = true; }

bool read_routed_device_ext_params(trobot_vodudoduz_parameters& device, int32_t submap) {
  if (!link_ready() || submap < 0 || submap > 254) return false;
  ext_routed_device_params r{};
  r.selector = uint8_t(submap);
  return device.request<trobot_async_routed_device_ext_params_read>().start_with(r);
}

bool write_routed_device_ext_params(trobot_vodudoduz_parameters& device, const ext_routed_device_params& block) {
  if (!link_ready()) return false;
  return device.request<trobot_async_routed_device_ext_params_write>().start_with(block);
}

void routed_ext_write_done(trobot_vodudoduz_parameters& device, const ext_routed_device_params& block) {
  if (!(block.write_kind & 0x01)) read_routed_device_ext_params(device, block.selector);
  network_submaps_link()->ext_params_written(uint8_t(device.radio_address), block.selector);
}

// The set of submaps without service exists on modems of the hw32 and hubrex kinds from
// firmware 7.08; elsewhere the block counts as read.
bool modem_keeps_no_service_submaps(const trobot_vodudoduz_parameters& device0) {
  return device_type_is_modem_hw32_or_hubrex(device0.type_code) && device0.firmware_version_for_ext2() > 7082;
}

bool no_service_submaps_available(const trobot_vodudoduz_parameters& device) {
  trobots_list* list = list_of(device);
  const trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  return d0 && modem_keeps_no_service_submaps(*d0) && device_type_is_rovik(device.type_code) &&
         !is_ext_usb_unit(&device);
}

static bool ext2_available(const trobot_vodudoduz_parameters& device) { return no_service_submaps_available(device); }

bool read_routed_device_ext2_params(trobot_vodudoduz_parameters& device) {
  if (!link_ready()) return false;
  if (!ext2_available(device)) {
    device.routed_ext2_read = true;
    return false;
  }
  return device.request<trobot_async_routed_device_ext2_params_read>().start();
}

bool write_routed_device_ext2_params(trobot_vodudoduz_parameters& device) {
  if (!link_ready() || !ext2_available(device) || device.ext2_reference.size() != 128) return false;
  ext2_routed_block block{};
  std::memcpy(block.bytes, device.ext2_reference.data(), sizeof block.bytes);
  return device.request<trobot_async_routed_device_ext2_params_write>().start_with(block);
}

void apply_ext2_answer(trobot_vodudoduz_parameters& device, const uint8_t* block128) {
  device.routed_ext2_read = true;
  ext2_routed_block answer{};
  std::memcpy(answer.bytes, block128, sizeof answer.bytes);
  device.keep_answer(answer);
  if (device.ext2_reference.empty()) {
    device.ext2_reference.assign(block128, block128 + 128);
    return;
  }
  // A set edited before the device first answered is only the front record: the rest of the
  // block stays as the device holds it.
  if (device.ext2_reference.size() < 128) {
    std::vector<uint8_t> whole(block128, block128 + 128);
    std::copy(device.ext2_reference.begin(), device.ext2_reference.end(), whole.begin());
    device.ext2_reference = std::move(whole);
  }
  if (std::equal(device.ext2_reference.begin(), device.ext2_reference.end(), block128)) return;
  write_routed_device_ext2_params(device);
}

std::optional<no_service_record> no_service_record_read(const trobot_vodudoduz_parameters& device) {
  const std::optional<ext2_routed_block> answer = device.kept_answer<ext2_routed_block>();
  if (!answer) return std::nullopt;
  no_service_record r{};
  std::memcpy(r.data(), answer->bytes, r.size());
  return r;
}

std::optional<no_service_record> no_service_record_edited(const trobot_vodudoduz_parameters& device) {
  if (device.ext2_reference.size() < kNoServiceRecordBytes) return std::nullopt;
  no_service_record r{};
  std::copy_n(device.ext2_reference.begin(), r.size(), r.begin());
  return r;
}

bool no_service_edit_waits(const trobot_vodudoduz_parameters& device) {
  const std::optional<no_service_record> edited = no_service_record_edited(device);
  return edited && edited != no_service_record_read(device);
}

bool edit_no_service_record(trobot_vodudoduz_parameters& device, const no_service_record& record) {
  // Before the device's first answer the rest of the block is not known: only the front
  // record is kept, and nothing is written until that answer completes the block.
  if (device.ext2_reference.size() < kNoServiceRecordBytes) device.ext2_reference.assign(kNoServiceRecordBytes, 0);
  std::copy(record.begin(), record.end(), device.ext2_reference.begin());
  return no_service_submaps_available(device);
}

}  // namespace vz
