// What the modem knows of the network: its routed devices list, the distances and
// positions it gathers, the distances held fixed, the routed-device block it keeps for
// each device, and the sleep and wake command. Most answers go to the device list, the
// distance matrix or the map view rather than to the device record.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "devices/requests/record_request.h"
#include "tessaro.h"

namespace vz {

// The modem's routed devices list, for the device list's verdict.
class trobot_async_read_routed_devices_list : public record_request<routed_devices_list2> {
 public:
  explicit trobot_async_read_routed_devices_list(trobot_vodudoduz_parameters* d)
      : record_request(d, true, request_reach::port_unit) {}

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
  bool keeps_answer() const override { return false; }
  void answered() override;
};

// A pack of distances, for the distance matrix.
class trobot_async_read_pack_ultrasound_ranges : public record_request<pack_ultrasound_ranges> {
 public:
  explicit trobot_async_read_pack_ultrasound_ranges(trobot_vodudoduz_parameters* d)
      : record_request(d, true, request_reach::always) {}
  // mode: the request's mode byte.
  bool start_mode(uint8_t mode);

 protected:
  bool off_thread() const override { return true; }
  void prepare_call() override { option_ = ranges_option(); }
  uint8_t call(uint8_t address, record_type& record) override;
  bool keeps_answer() const override { return false; }
  void answered() override;

 private:
  uint8_t option_ = 0;  // the ranges option of the run under way
};

// One distance held fixed; each written one makes way for the next of the queue.
class trobot_async_write_frozen_ultrasound_range : public record_request<frozen_us_range> {
 public:
  explicit trobot_async_write_frozen_ultrasound_range(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::always) {}

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
  bool keeps_answer() const override { return false; }
  void answered() override;
};

// The polled positions of the network, with what the pack announces: fresh distances
// (also read when the last read is more than half a second old), inertial data of a
// remote device and waiting stream-log blocks.
// What one run of the pack reads: the pack, and what it announces.
struct coordinates_pack_reads {
  static constexpr int kStreamLogBlocks = 8;

  devices_coordinates_pack pack{};
  last_ultrasound_ranges ranges{};
  uint8_t ranges_ok = 0;
  imu_via_modem imu{};
  uint8_t imu_ok = 0;
  std::array<stream_log, kStreamLogBlocks> logs{};
  int logs_read = 0;  // stream-log blocks that came back this run

  // The pack's flags.
  bool new_distances() const { return pack.status_bits3_6[0]; }
  bool imu_waiting() const { return pack.status_bits3_6[1]; }
  bool map_state() const { return pack.status_bits3_6[2]; }
  bool stream_log_waiting() const { return pack.status_bits3_6[3]; }

  // What a run asks, taken on the GUI thread before it.
  struct asked {
    uint8_t options = 0;
    uint8_t ranges_option = 0;
    bool modem = false;
    bool ranges_due = false;
  };
  // The library calls of one run (off the GUI thread): answers the pack's ok byte and
  // sets ranges_read_at when distances were read.
  uint8_t read(const asked& a, double& ranges_read_at);

 private:
  void read_stream_log();
};

class trobot_async_read_devices_coordinates_pack : public trobot_async_any_modbus_item,
                                                   public coordinates_pack_reads {
 public:
  explicit trobot_async_read_devices_coordinates_pack(trobot_vodudoduz_parameters* d);
  // Submitted only while a device list exists, no device is being put to sleep or woken
  // and the modem's firmware is 5.12 or later.
  bool start();

  // Whether a run would go to the queue now rather than being refused or answered at once.
  bool may_stand() const;
  // A run for the exchange worker to repeat by itself (standing_exchange.h), with what it
  // asks taken now; each run's answer comes back to device 0's item as a queued run's would.
  std::function<std::function<void()>()> standing_run();
  // What the run asks if it began now.
  asked asked_now() const;

  double created;

 protected:
  bool prepare(exchange_job& job) override;
  void answer() override;

 private:
  // A run's GUI-thread part after its calls, then its answer.
  void after_reads(uint8_t pack_ok, double ranges_read_at, bool modem, const coordinates_pack_reads& r);
  void apply(const coordinates_pack_reads& r, bool answered, bool pump_logs);
};

// The modem's block of one routed device. A write whose block asks for it (bit 2 of
// byte 4) also reads the routed devices list; a refused write reads the block back.
class trobot_async_routed_device_params_write : public record_request<routed_device_params> {
 public:
  explicit trobot_async_routed_device_params_write(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::always, true) {}
  const request_traits& traits() const override;
  // which: the block's copy to write (the export's cached byte).
  bool start_which(const routed_device_params& block, uint8_t which_byte);

  uint8_t which = 0;
  routed_list_follow_up routed;

 protected:
  bool off_thread() const override { return true; }
  void prepare_call() override { which_sent_ = which; }
  uint8_t call(uint8_t address, record_type& record) override;
  bool prepare(exchange_job& job) override;
  void answered() override;

 private:
  uint8_t which_sent_ = 0;  // the copy the run under way writes
};

// Puts a device (or, broadcast, every device) to sleep or wakes it, then reads the
// routed devices list, which tells who sleeps now.
class trobot_async_force_sleep : public trobot_async_any_modbus_item {
 public:
  explicit trobot_async_force_sleep(trobot_vodudoduz_parameters* d) : trobot_async_any_modbus_item(d, true) {}
  const request_traits& traits() const override;
  // power_command: the export's kind (0 sleep, 2 wake...).
  bool start(bool all_devices, uint8_t power_command);

  bool broadcast = false;
  uint8_t power = 0;
  routed_list_follow_up routed;

 protected:
  bool prepare(exchange_job& job) override;
  void answer() override;
};

}  // namespace vz
