// Many devices written at once. The modem on the main port takes the image and
// broadcasts every block by radio to all units of the target's kind; after each round it
// says which blocks the units hold, and blocks some unit is missing go out again. The
// hubrex form addresses the units of the super-map by their CPU ids and asks each one for
// its block map. Neither form gets a per-block sum back, so the image stays unverified.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "base/queue/async_queue_db.h"
#include "base/util/mono_clock.h"
#include "devices/params/text_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"
#include "firmware/firmware_verification.h"
#include "firmware/fw_image.h"
#include "firmware/fw_links.h"
#include "firmware/fw_start.h"
#include "firmware/fw_write_job.h"
#include "firmware/fw_write_progress.h"
#include "tessaro.h"

namespace vz {

namespace {

constexpr uint8_t kMainUnit = 255;
constexpr size_t kCommandBytes = 128;
constexpr size_t kHubrexCommandBytes = 48;
enum : uint8_t { kCmdStart = 1, kCmdBlock = 2, kCmdEndRound = 3 };
enum : uint8_t { kHxStart = 0x0B, kHxBlock = 0x0C, kHxEndRound = 0x0D, kHxQuery = 0x0E };
constexpr uint8_t kStartMarker = 0x19;  // sent as the devices expect it
constexpr int32_t kBlockTries = 6;
constexpr int32_t kBusyWaitMs = 10;
// The library's result code of an exception answer, and the exception of a busy modem.
constexpr int32_t kAnswerException = 5;
constexpr int32_t kBusyException = 6;
constexpr int32_t kSettleWaitMs = 1000;
constexpr double kPollLimitS = 30.0;
constexpr uint8_t kRunDistributing = 2;

const char* const kBroadcastNote =
    "multi-device broadcast update - its protocol returns no per-block device checksum, only a per-device block "
    "status";
const char* const kHubrexNote =
    "multi hubrex broadcast update - its protocol returns no per-block device checksum, only a per-device block "
    "status";

void put_le(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = uint8_t(value >> (8 * i));
}

// A command to the unit on the target's port; sent when the library reports no error.
bool send_command(const std::string& port, const uint8_t* data, size_t length, int32_t* code = nullptr,
                  int32_t* detail = nullptr) {
  int32_t c = -1, d = -1;
  select_port_single_exchange(port);
  if (length == kHubrexCommandBytes) mb_write_multi_fw_command2(kMainUnit, data, int32_t(length) - 1, &c, &d);
  else mb_write_multi_fw_command(kMainUnit, data, int32_t(length) - 1, &c, &d);
  if (code) *code = c;
  if (detail) *detail = d;
  return c == 0 && d == 0;
}

bool main_unit_is_modem(const trobot_vodudoduz_parameters& target) {
  trobots_list* list = target.owner ? target.owner : robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  return d0 && device_type_is_modem(d0->type_code);
}

void pause_ms(int32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool all_blocks_written(const fw_write_progress_record& p) {
  return std::all_of(p.block_status[0].begin(), p.block_status[0].end(), [](uint8_t s) { return s >= 100; });
}

void mark_block_errors(fw_write_progress_record& p) {
  for (size_t b = 0; b < p.block_error.size(); ++b) p.block_error[b] = p.block_status[0][b] < 100 ? 1 : 0;
}

}  // namespace

void trobot_async_firmware_update::release_broadcast() {
  done = true;
  get_async_queue()->exclusive = false;
  requests_state().firmware_job_device = -1;
}

// Block i by broadcast, up to six times while the modem answers that it is busy.
bool trobot_async_firmware_update::broadcast_block(int32_t block, bool hubrex, uint32_t cpu_id) {
  uint8_t data[32];
  fw_copy_image_block(image_start + block * kFwBlockBytes, data);
  uint8_t cmd[kCommandBytes] = {};
  size_t length = kCommandBytes;
  if (hubrex) {
    length = kHubrexCommandBytes;
    cmd[0] = kHxBlock;
    put_le(cmd + 1, cpu_id, 3);
    cmd[4] = kFwBlockBytes;
    std::copy_n(data, kFwBlockBytes, cmd + 5);
    put_le(cmd + 37, uint32_t(block), 3);
  } else {
    cmd[0] = kCmdBlock;
    cmd[1] = kFwBlockBytes;
    std::copy_n(data, kFwBlockBytes, cmd + 2);
    put_le(cmd + 34, uint32_t(block), 2);
  }
  const std::string port = device_port_name(device);
  for (int32_t t = 0; t < kBlockTries; ++t) {
    int32_t code = 0, detail = 0;
    if (send_command(port, cmd, length, &code, &detail)) return true;
    if (code != kAnswerException || detail != kBusyException) return false;
    pause_ms(kBusyWaitMs);
  }
  return false;
}

// No other request while the modem distributes; the verdict runs without block checks,
// since no device echoes a sum, and says why.
void trobot_async_firmware_update::begin_broadcast(const char* note) {
  get_async_queue()->exclusive = true;
  target_address = device->request_address();
  requests_state().firmware_job_device = int32_t(target_address);
  fw_write_progress().target_address = int32_t(target_address);
  fw_verify_begin(fw_job_device_name(), fw_file_short_name(), 0, false, note);
  fw_write_progress().clear_device_states();
}

// Round 0 of block_count blocks, none held yet.
void trobot_async_firmware_update::first_broadcast_round(int32_t block_count) {
  fw_write_progress_record& progress = fw_write_progress();
  round = 0;
  progress.round = 0;
  current_block = 0;
  progress.current_block = 0;
  progress.set_block_count(block_count);
  show_error_ranges();
  show_round_block_progress();
}

// The device states stay as the modem reported them.
void trobot_async_firmware_update::end_broadcast(bool ok) {
  fw_write_progress().round = -1;
  fw_verify_finish();
  if (ok) succeed(false, true);
  else fail(false);
}

// One round's blocks: every block not yet held by all units, up to a cancel.
void trobot_async_firmware_update::broadcast_round(int32_t r, bool hubrex, uint32_t cpu_id) {
  fw_window_link& window = *fw_links().window;
  fw_write_progress_record& progress = fw_write_progress();
  round = r;
  progress.round = r;
  window.repaint_window();
  show_round_strips();
  show_round_block_progress();
  for (int32_t i = 0; i < progress.block_count; ++i) {
    current_block = i;
    progress.current_block = i;
    if (progress.block_status[0][size_t(i)] < 100) {
      if (window.cancel_requested()) break;
      broadcast_block(i, hubrex, cpu_id);
      handled_this_round = true;
      show_round_block_progress();
    } else {
      handled_this_round = false;
      fw_pump_messages();
      if (window.cancel_requested()) break;
    }
  }
}

void trobot_async_firmware_update::write_broadcast() {
  fw_window_link& window = *fw_links().window;
  fw_write_progress_record& progress = fw_write_progress();
  struct guard {
    trobot_async_firmware_update& job;
    bool armed = true;
    ~guard() {
      if (armed) job.release_broadcast();
    }
  } release{*this};
  bool ok = false;
  begin_broadcast(kBroadcastNote);
  show_devices_list();

  const std::string port = device_port_name(device);
  const int32_t block_count = std::max((image_end - image_start) / kFwBlockBytes, 0);
  auto early_exit = [&] { fail(false); };
  // The start command numbers blocks in 16 bits and the block command its index too.
  if (!main_unit_is_modem(*device) || block_count > 0xFFFF) return early_exit();
  first_broadcast_round(block_count);

  uint8_t start[kCommandBytes] = {kCmdStart, device->type_code};
  put_le(start + 2, uint32_t(block_count), 2);
  start[4] = kStartMarker;
  start[5] = device->variant;
  start[6] = uint8_t(device->hardware_code & 0xFF);
  if (!send_command(port, start, kCommandBytes)) return early_exit();

  fw_update_multi_status status{};
  auto read_status = [&] {
    uint8_t read_ok = 0;
    select_port_single_exchange(port);
    mb_read_fw_update_multi_status(kMainUnit, &status, &read_ok);
    return read_ok != 0;
  };
  auto take_device_states = [&] {
    std::copy_n(status.block_states, progress.device_state.size(), progress.device_state.begin());
    show_devices_list();
  };
  if (read_status()) take_device_states();
  fw_com_timeouts_std();
  fw_links().flash->wait_ms(kSettleWaitMs);

  for (int32_t r = 0; r < kFwMaxRounds; ++r) {
    broadcast_round(r, false, 0);
    uint8_t end[kCommandBytes] = {kCmdEndRound, 0};
    send_command(port, end, kCommandBytes);
    // The modem distributes the round by radio; it says when it is done. Reads that keep
    // failing are bounded by the same 30 s, so a lost modem cannot hold the program.
    const double began = mono_now();
    bool read = false;
    while (!window.cancel_requested()) {
      read = read_status();
      if (read && status.update_state != kRunDistributing) break;
      if (mono_now() - began > kPollLimitS) break;
    }
    if (read) take_device_states();
    if (window.cancel_requested()) break;
    const int32_t per_group = status.entries_per_device;
    for (int32_t g = 0; g < int32_t(status.device_count) && g < 32; ++g) {
      const bool complete = (status.finished >> g) & 1u;
      if (!complete && status.progress[g] == 0xFF) continue;
      const uint8_t value = complete ? 100 : status.progress[g];
      for (int32_t b = g * per_group; b < (g + 1) * per_group && b < block_count; ++b)
        fw_set_block_status(progress, r, b, value);
    }
    all_written = all_blocks_written(progress);
    ok = all_written;
    mark_block_errors(progress);
    show_error_ranges();
    if (ok || (read && (status.update_state == 3 || status.update_state == 4))) break;
  }
  end_broadcast(ok);
  show_devices_list();
  fw_links().flash->wait_ms(kFwReleaseWaitMs);
}

void trobot_async_firmware_update::write_broadcast_hubrex() {
  fw_window_link& window = *fw_links().window;
  fw_write_progress_record& progress = fw_write_progress();
  struct guard {
    trobot_async_firmware_update& job;
    ~guard() { job.release_broadcast(); }
  } release{*this};
  bool ok = false;
  begin_broadcast(kHubrexNote);
  // The device tables hold 256 units.
  std::vector<uint32_t> units = fw_surroundings()->hubrex_unit_cpu_ids();
  if (units.size() > progress.device_state.size()) units.resize(progress.device_state.size());
  for (size_t u = 0; u < units.size(); ++u) {
    progress.device_state[u] = fw_device_being_written;
    progress.device_cpu_id[u] = units[u];
  }
  show_units_list(units.size());

  const std::string port = device_port_name(device);
  const int32_t extent = std::max(image_end - image_start, 0);
  const int32_t block_count = extent / kFwBlockBytes + (extent % kFwBlockBytes ? 1 : 0);
  auto early_exit = [&] { fail(false); };
  // No unit to count blocks for, or more blocks than a unit's block map covers.
  if (!main_unit_is_modem(*device) || write_mode != fw_mode_gz_package || units.empty() ||
      block_count > kFwBroadcastMaxBlocks)
    return early_exit();
  const uint32_t own_cpu = device->rows.cpu_id ? device->rows.cpu_id->cpu_id_number() & 0xFFFFFF : 0;
  first_broadcast_round(block_count);

  uint8_t start[kHubrexCommandBytes] = {kHxStart};
  put_le(start + 1, own_cpu, 3);
  start[4] = device->type_code;
  put_le(start + 5, uint32_t(block_count), 3);
  put_le(start + 8, uint32_t(extent), 4);
  if (!send_command(port, start, kHubrexCommandBytes)) return early_exit();
  fw_com_timeouts_std();
  fw_links().flash->wait_ms(kSettleWaitMs);

  std::vector<int32_t> counts;
  for (int32_t r = 0; r < kFwMaxRounds; ++r) {
    broadcast_round(r, true, own_cpu);
    uint8_t end[kHubrexCommandBytes] = {kHxEndRound};
    put_le(end + 1, own_cpu, 3);
    send_command(port, end, kHubrexCommandBytes);

    counts.assign(size_t(block_count), 0);
    for (size_t u = 0; u < units.size() && !window.cancel_requested(); ++u) {
      if (progress.device_state[u] == fw_device_written) {
        for (auto& c : counts) ++c;
        continue;
      }
      uint8_t query[kHubrexCommandBytes] = {kHxQuery};
      put_le(query + 1, units[u], 3);
      if (!send_command(port, query, kHubrexCommandBytes)) continue;
      fw_update_multi_status_self self{};
      self.value0 = units[u];
      uint8_t read_ok = 0;
      select_port_single_exchange(port);
      mb_read_fw_update_multi_status_self(kMainUnit, &self, &read_ok);
      if (!read_ok || self.value0 != units[u]) continue;
      bool holds_all = true;
      for (int32_t k = 0; k * 256 < block_count; ++k) {
        if (!((self.bytes9[k / 8] >> (k % 8)) & 1)) {
          holds_all = false;
          continue;
        }
        for (int32_t b = 256 * k; b < 256 * k + 256 && b < block_count; ++b) ++counts[size_t(b)];
      }
      // A unit counts as written, and is not asked again, only once it holds every
      // block: one that merely reports no failure would otherwise count for blocks it
      // still lacks in every later round.
      if (self.byte8 != 0) progress.device_state[u] = fw_device_failed;
      else if (holds_all) progress.device_state[u] = fw_device_written;
    }
    if (window.cancel_requested()) break;
    show_units_list(units.size());
    for (int32_t b = 0; b < block_count; ++b)
      fw_set_block_status(progress, r, b,
                          uint8_t(std::lround(double(counts[size_t(b)]) * 100.0 / double(units.size()))));
    all_written = all_blocks_written(progress);
    ok = all_written;
    mark_block_errors(progress);
    show_error_ranges();
    if (ok) break;
  }
  end_broadcast(ok);
  show_units_list(units.size());
  fw_links().flash->wait_ms(kFwReleaseWaitMs);
}

}  // namespace vz
