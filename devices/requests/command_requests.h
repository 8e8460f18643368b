// Commands, device files and robot parameter blocks of one device.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "devices/requests/record_request.h"
#include "tessaro.h"

namespace vz {

using robot_parameters_block = raw_block<34>;

// Time synchronisation (command 29): the PC time as whole seconds since 1970 in
// argument bytes 0-3 (little-endian) and the hundredths of the second in byte 4.
void fill_time_sync(misc_command& command, int64_t unix_ms);

// Numbered commands of a device. All commands of a device share this one item, so a
// command given while an earlier one waits or runs is kept and sent after it, in the
// order given: none overwrites another.
class trobot_async_write_misc_commands : public trobot_async_any_modbus_item {
 public:
  explicit trobot_async_write_misc_commands(trobot_vodudoduz_parameters* d) : trobot_async_any_modbus_item(d, true) {}

  // all_devices: broadcast to every device (address 0).
  bool start(bool all_devices, const misc_command& payload);

  misc_command command{};  // the command being sent
  bool broadcast = false;
  updates_mask updates{};  // read after a successful command 33
  bool updates_read = false;
  std::deque<std::pair<bool, misc_command>> waiting;

 protected:
  void run() override;
  void answer() override;
};

// Writes a device file part by part, holding the link for the whole transfer.
class trobot_async_filet_write : public trobot_async_any_modbus_item {
 public:
  explicit trobot_async_filet_write(trobot_vodudoduz_parameters* d) : trobot_async_any_modbus_item(d, true) {
    timeout_s = 1000;
  }

  // Bit 0 of transfer_flag marks every part as the last one.
  bool start(uint16_t file_id, uint8_t transfer_flag);

  std::vector<filet_item> parts;  // prepared by the caller
  // After each part written: (part index, part count); false stops the transfer.
  std::function<bool(int, int)> part_written;
  uint16_t file = 0;
  uint8_t flag = 0;
  float progress = 0;  // percent of the parts sent

 protected:
  void run() override;
};

// Reads a device file part by part until the total the device reports.
class trobot_async_filet_read : public trobot_async_any_modbus_item {
 public:
  explicit trobot_async_filet_read(trobot_vodudoduz_parameters* d) : trobot_async_any_modbus_item(d, true) {
    timeout_s = 1000;
  }

  // tries_mode: the tries of each part read.
  bool start(uint16_t file_id, uint8_t tries_mode, uint8_t third_value);

  std::vector<filet_item> parts;
  // After each part read: (part, index, total parts reported).
  std::function<void(const filet_item&, int, int)> part_read;
  uint16_t file = 0;
  uint8_t mode = 10;
  uint8_t third = 128;

 protected:
  void run() override;
};

// Robot parameter blocks; only robots and mobile beacons have them.
class robot_parameters_request : public record_request<robot_parameters_block> {
 public:
  // value: the command value of a write, the request value of a read.
  bool start_block(const robot_parameters_block& block, int32_t block_value);

  int32_t value = 0;
  bool failed = false;

 protected:
  explicit robot_parameters_request(trobot_vodudoduz_parameters* d) : record_request(d, true, request_reach::always) {}
  void answered() override { failed = !ok; }
};

class trobot_async_write_robot_parameters : public robot_parameters_request {
 public:
  explicit trobot_async_write_robot_parameters(trobot_vodudoduz_parameters* d) : robot_parameters_request(d) {}

 protected:
  uint8_t call(uint8_t address) override;
};

class trobot_async_read_robot_parameters : public robot_parameters_request {
 public:
  explicit trobot_async_read_robot_parameters(trobot_vodudoduz_parameters* d) : robot_parameters_request(d) {}

 protected:
  uint8_t call(uint8_t address) override;
};

}  // namespace vz
