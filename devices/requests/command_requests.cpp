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

// A file goes one part per run, each part's exchange off the GUI thread (a part read
// may wait out ten tries). The queue stays the transfer's alone from its first part to
// its end: no other request may interleave with the parts.

namespace {

// Where a part's exchange runs, whatever the transfer's direction: the part itself and
// the ok byte the call brings back.
struct part_exchange {
  filet_item part{};
  uint8_t ok_byte = 0;
};

// Runs the GUI thread's side of a part; however it ends, later requests are taken again
// when it throws.
template <class F>
void releasing_on_throw(F&& step) {
  try {
    step();
  } catch (...) {
    get_async_queue()->exclusive = false;
    throw;
  }
}

}  // namespace

bool trobot_async_filet_write::start(uint16_t file_id, uint8_t transfer_flag) {
  if (is_queued()) return true;
  file = file_id;
  flag = transfer_flag;
  progress = 0;
  next_part = 0;
  stopped = false;
  return submit();
}

bool trobot_async_filet_write::prepare(exchange_job& job) {
  get_async_queue()->exclusive = true;
  const size_t n = parts.size();
  if (next_part >= n) {
    job.then = [this] { part_sent(0); };
    return true;
  }
  auto run = std::make_shared<part_exchange>();
  run->part = parts[next_part];
  run->part.file_code = file;
  progress = float(next_part) / float(n) * 100.0f;
  const uint8_t last = (flag & 1) || next_part + 1 == n ? 1 : 0;
  job.call = [run, last, a = device ? device->request_address() : uint8_t(255)] {
    mb_write_filet_item(a, &run->part, last, &run->ok_byte);
  };
  job.then = [this, run] { part_sent(run->ok_byte); };
  return true;
}

void trobot_async_filet_write::part_sent(uint8_t ok_byte) {
  if (ok_byte && next_part < parts.size() && part_written) {
    releasing_on_throw([&] {
      if (!part_written(int(next_part), int(parts.size()))) stopped = true;
    });
  }
  if (device) device->record_good_exchange();
  account(ok_byte);
}

void trobot_async_filet_write::answer() {
  tasync_queue& q = *get_async_queue();
  if (ok && !stopped && next_part + 1 < parts.size()) {
    ++next_part;
    q.exclusive = false;  // the next part takes its turn at the front of the queue
    if (submit_again()) {
      q.exclusive = true;
      return;
    }
    ok = false;
  }
  q.exclusive = false;
  if (ok) progress = 100.0f;
  // A transfer its part step stopped is no finished upload.
  if (device) device_file_write_done(*device, file, ok && !stopped);
}

bool trobot_async_filet_read::start(uint16_t file_id, uint8_t tries_mode, uint8_t third_value) {
  if (is_queued()) return true;
  file = file_id;
  mode = tries_mode;
  third = third_value;
  parts.clear();
  reported_parts = 0;
  return submit();
}

bool trobot_async_filet_read::prepare(exchange_job& job) {
  get_async_queue()->exclusive = true;
  const int k = int(parts.size());
  auto run = std::make_shared<part_exchange>();
  run->part.file_code = file;
  run->part.part = uint16_t(k);
  job.call = [run, tries = mode, a = device ? device->request_address() : uint8_t(255)] {
    mb_read_filet_item_ext(a, &run->part, &run->ok_byte, tries);
  };
  job.then = [this, run, k] { part_answered(run->part, k, run->ok_byte); };
  return true;
}

void trobot_async_filet_read::part_answered(const filet_item& part, int index, uint8_t ok_byte) {
  // A part count beyond what this file id can have is not believed: the read stops and
  // fails rather than asking the device for parts without end.
  if (ok_byte && (int(part.parts) > max_file_parts(file) || part.length > sizeof part.data)) ok_byte = 0;
  if (ok_byte) {
    parts.push_back(part);
    reported_parts = part.parts;
    if (part_read) releasing_on_throw([&] { part_read(part, index, part.parts); });
  }
  if (device) device->record_good_exchange();
  account(ok_byte);
}

void trobot_async_filet_read::answer() {
  tasync_queue& q = *get_async_queue();
  if (ok && device && !parts.empty())
    device_file_part_read(*device, file, parts.back(), int(parts.size()), reported_parts);
  if (ok && int(parts.size()) < int(reported_parts)) {
    q.exclusive = false;
    if (submit_again()) {
      q.exclusive = true;
      return;
    }
    ok = false;
  }
  q.exclusive = false;
  if (device) device_file_read_done(*device, file, parts, reported_parts, ok);
}

// ---- Robot parameter blocks ----

bool robot_parameters_request::start_block(const robot_parameters_block& block, int32_t block_value) {
  if (!robot_or_rovik(device)) return false;
  value = block_value;
  return start_with(block);
}

uint8_t trobot_async_write_robot_parameters::call(uint8_t address, record_type& record) {
  return ok_of(mb_write_robot_parameters, address, record.bytes);
}

void trobot_async_write_robot_parameters::answered() {
  robot_parameters_request::answered();
  if (device) robot_params_written(*device, record.bytes, ok);
}

uint8_t trobot_async_read_robot_parameters::call(uint8_t address, record_type& record) {
  return ok_of(mb_read_robot_parameters, address, record.bytes);
}

}  // namespace vz
