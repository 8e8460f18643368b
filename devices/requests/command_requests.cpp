#include "devices/requests/command_requests.h"

#include "devices/blocks/network_blocks.h"

#include <algorithm>

#include "base/queue/async_queue_db.h"

namespace vz {

namespace {

bool robot_or_rovik(const trobot_vodudoduz_parameters* d) {
  return d && (device_type_is_robot(d->type_code) || device_type_is_rovik(d->type_code));
}

}  // namespace

void fill_time_sync(misc_command& command, int64_t unix_ms) {
  const auto seconds = uint32_t(unix_ms / 1000);
  for (int i = 0; i < 4; ++i) command.args[i] = uint8_t(seconds >> (8 * i));
  command.args[4] = uint8_t(std::min<int64_t>((unix_ms % 1000) / 10, 99));
}

// ---- Device files ----

bool trobot_async_filet_write::start(uint16_t file_id, uint8_t transfer_flag) {
  if (is_queued()) return true;
  file = file_id;
  flag = transfer_flag;
  progress = 0;
  return submit();
}

void trobot_async_filet_write::run() {
  // No other request may interleave with the parts; the mark goes however the
  // transfer ends, or every later request would be refused.
  async_queue_exclusive hold(*get_async_queue());
  const uint8_t a = device ? device->request_address() : 255;
  const size_t n = parts.size();
  uint8_t ok_byte = 0;
  for (size_t i = 0; i < n; ++i) {
    filet_item part = parts[i];
    part.file_code = file;
    progress = float(i) / float(n) * 100.0f;
    const uint8_t last = (flag & 1) || i + 1 == n ? 1 : 0;
    mb_write_filet_item(a, &part, last, &ok_byte);
    if (!ok_byte) break;
    if (part_written && !part_written(int(i), int(n))) break;
  }
  if (device) device->record_good_exchange();
  account(ok_byte);
}

bool trobot_async_filet_read::start(uint16_t file_id, uint8_t tries_mode, uint8_t third_value) {
  if (is_queued()) return true;
  file = file_id;
  mode = tries_mode;
  third = third_value;
  return submit();
}

void trobot_async_filet_read::run() {
  async_queue_exclusive hold(*get_async_queue());
  const uint8_t a = device ? device->request_address() : 255;
  parts.clear();
  uint8_t ok_byte = 0;
  for (int k = 0;; ++k) {
    filet_item part{};
    part.file_code = file;
    part.part = uint16_t(k);
    mb_read_filet_item_ext(a, &part, &ok_byte, mode);
    if (!ok_byte) break;
    // A part count beyond what this file id can have is not believed: the read stops
    // and fails rather than asking the device for parts without end.
    if (int(part.parts) > max_file_parts(file) || part.length > sizeof part.data) {
      ok_byte = 0;
      break;
    }
    parts.push_back(part);
    if (part_read) part_read(part, k, part.parts);
    if (k + 1 >= int(part.parts)) break;
  }
  if (device) device->record_good_exchange();
  account(ok_byte);
}

// ---- Robot parameter blocks ----

bool robot_parameters_request::start_block(const robot_parameters_block& block, int32_t block_value) {
  if (!robot_or_rovik(device)) return false;
  value = block_value;
  return start_with(block);
}

uint8_t trobot_async_write_robot_parameters::call(uint8_t address) {
  return ok_of(mb_write_robot_parameters, address, record.bytes);
}

void trobot_async_write_robot_parameters::answered() {
  robot_parameters_request::answered();
  if (device) robot_params_written(*device, record.bytes, ok);
}

uint8_t trobot_async_read_robot_parameters::call(uint8_t address) {
  return ok_of(mb_read_robot_parameters, address, record.bytes);
}

}  // namespace vz
