// Commands, device files and robot parameter blocks of one device.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devices/requests/defaults_portions.h"
#include "devices/requests/exchange_steps.h"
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
//
// Some codes are sequences rather than one command: the default-settings upload (34,
// 41), the radio defaults (36, 37), the gradient and distance-calibration uploads (38,
// 56) each send the portions of the device's defaults one by one as commands of their
// code, going on or stopping by the result of the last one; the item reports the
// result of its last exchange.
class trobot_async_write_misc_commands : public trobot_async_any_modbus_item {
 public:
  explicit trobot_async_write_misc_commands(trobot_vodudoduz_parameters* d) : trobot_async_any_modbus_item(d, true) {}
  const request_traits& traits() const override;

  // all_devices: broadcast to every device (address 0). Command 6 (map erase) to device
  // 0 drops everything waiting in the queue first.
  bool start(bool all_devices, const misc_command& payload);

  misc_command command{};  // the command being sent
  uint8_t code = 0;        // its code as given (250 goes out as 41)
  bool broadcast = false;
  updates_mask updates{};  // read after a successful command 33
  bool updates_read = false;
  routed_list_follow_up routed;  // a modem's routed devices, read after every command
  mask_devices_and_submaps devices_mask{};  // read after a successful command 6
  bool mask_read = false;
  std::deque<std::pair<bool, misc_command>> waiting;

  ~trobot_async_write_misc_commands() override;

 protected:
  // The sequences and the map erase: their steps read the defaults and tell the windows
  // on the GUI thread, each exchange between them goes off it.
  void run() override;
  // A code that is one command, with the reads that follow it, goes off the GUI thread
  // as one call.
  bool prepare(exchange_job& job) override;
  void answer() override;

  // The exchanges of a run, each in one place; off the GUI thread they touch nothing
  // but their arguments.
  virtual uint8_t write_part(uint8_t address, misc_command& part);
  virtual uint8_t read_updates(uint8_t address, updates_mask& mask);
  virtual uint8_t read_routed(routed_devices_list2& list);
  virtual uint8_t read_devices_mask(mask_devices_and_submaps& mask);
  // The modem rebuilds its tables after a map erase; the run waits for it (off the GUI
  // thread, holding the link).
  virtual void settle(double seconds);
  virtual int64_t unix_ms_now();

 private:
  // What a run of several exchanges sends: its own copy of the command, so that a
  // command given meanwhile changes nothing of it.
  struct sequence {
    uint8_t code = 0;
    misc_command command{};
    std::string port;  // the unit's own port, chosen again before each later exchange
    int exchanges = 0;
  };

  void take(bool all_devices, const misc_command& payload);
  // One exchange of a run, off the GUI thread: pointed at the unit's own port when the
  // run has exchanged already (the base work pointed the first one) or when forced.
  step_task<uint8_t> exchange_step(sequence& s, const std::function<uint8_t()>& call, bool force_port = false);
  step_task<bool> send_command(sequence& s, bool force_port = false);
  step_task<bool> send_portion(sequence& s, const std::optional<portion_bytes>& portion, bool force_port = false);
  step_task<bool> send_defaults_portion(sequence& s, int id, const char* trace);
  step_task<bool> modem_defaults_step(sequence& s, int id, const char* step_name);
  step_task<bool> gradient_portions(sequence& s, bool stop_on_failure);
  step_task<bool> beacon_defaults(sequence& s);
  step_task<bool> modem_defaults(sequence& s);
  step_task<bool> beacon_radio(sequence& s, bool apply, int block = 0);
  step_task<bool> modem_radio(sequence& s, bool apply);
  step_task<bool> command_steps(sequence& s);
  step_task<bool> run_steps();
  // The run's accounting; a run that went off the GUI thread also lets the link go.
  void end_run(bool ok_now, bool accounted);
  void announce_distance_correction(bool ok_now);
  void device_write_line(const std::string& step, bool ok_now, size_t bytes);
  void finish_command();
  // Clears what a run brings back, as a run begins.
  void begin_run();
  bool single_command() const;

  uint8_t address_ = 0;
  size_t timings_bytes_ = 0;  // length of the router timings sent for code 250
  step_task<bool> steps_;     // the run of several exchanges under way, if any
  bool in_work_ = false;      // the run's steps are still inside the item's work
};

// Writes a device file part by part, one part per run, holding the link for the whole
// transfer.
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
  size_t next_part = 0;  // the part the next run writes
  bool stopped = false;  // the part step asked to stop

 protected:
  bool prepare(exchange_job& job) override;
  void answer() override;

 private:
  void part_sent(uint8_t ok_byte);
};

// Reads a device file part by part, one part per run, until the total the device reports
// (never beyond the cap of its file id).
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
  uint16_t reported_parts = 0;  // the part count the device reported

 protected:
  bool prepare(exchange_job& job) override;
  void answer() override;

 private:
  void part_answered(const filet_item& part, int index, uint8_t ok_byte);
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
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;
};

class trobot_async_read_robot_parameters : public robot_parameters_request {
 public:
  explicit trobot_async_read_robot_parameters(trobot_vodudoduz_parameters* d) : robot_parameters_request(d) {}

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
};

}  // namespace vz
