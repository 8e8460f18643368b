// Ultrasound signal dumps of one device for the diagnostic windows: the samples and
// what the dump found are kept on the device record.
#pragma once

#include <cstdint>

#include "devices/links/device_events.h"
#include "devices/requests/record_request.h"
#include "tessaro.h"

namespace vz {

// The sample buffers hold one byte beyond the highest sample the export is told of.
struct receive_dump {
  uint8_t samples[301];
  ultrasound_rcv_data data;
};
struct listener_dump {
  uint8_t samples[1501];
  ultrasound_rcv_data data;
};
struct autogain_dump {
  uint8_t samples[301];
  ultrasound_rcv_data data;
};

// Receive dumps asked of a device reached at address 255, which are never sent.
int32_t& receive_dump_skips();

class trobot_async_ultrasound_rcv_data_read : public record_request<receive_dump> {
 public:
  explicit trobot_async_ultrasound_rcv_data_read(trobot_vodudoduz_parameters* d)
      : record_request(d, true, request_reach::awake) {}
  bool start_dump(const ultrasound_rcv_request& request_options);

  ultrasound_rcv_request options{};

 protected:
  bool off_thread() const override { return true; }
  void prepare_call() override { options_sent_ = options; }
  uint8_t call(uint8_t address, record_type& record) override;
  bool keeps_answer() const override { return options.mode != 4; }
  void answered() override;

 private:
  ultrasound_rcv_request options_sent_{};  // what the run under way asks for
};

// A dump the window shows only every second time: every successful dump is counted,
// and only those that make the count even are kept.
template <class Dump>
class alternate_dump_request : public record_request<Dump> {
 public:
  int32_t answer_count = 0;  // successful dumps while the item lives (counted by the call)

 protected:
  using record_request<Dump>::record_request;
  bool off_thread() const override { return true; }
  uint8_t counted(uint8_t ok_byte) {
    if (ok_byte) ++answer_count;
    return ok_byte;
  }
  bool keeps_answer() const override { return answer_count % 2 == 0; }
};

struct selfrcv_dump {
  uint8_t samples[1501];
  ultrasound_rcv_data data;
};

class trobot_async_ultrasound_listener_data_read : public alternate_dump_request<listener_dump> {
 public:
  explicit trobot_async_ultrasound_listener_data_read(trobot_vodudoduz_parameters* d)
      : alternate_dump_request(d, true, request_reach::awake) {}
  bool start_channel(uint8_t channel_byte);

  uint8_t channel = 0;

 protected:
  void prepare_call() override { channel_sent_ = channel; }
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;

 private:
  uint8_t channel_sent_ = 0;  // the channel of the run under way
};

// The self-test window's dump: the window's choices are taken when the dump is made.
class trobot_async_ultrasound_selfrcv_data_read : public alternate_dump_request<selfrcv_dump> {
 public:
  explicit trobot_async_ultrasound_selfrcv_data_read(trobot_vodudoduz_parameters* d)
      : alternate_dump_request(d, true, request_reach::awake) {}
  bool start();

  uint8_t modem = 0;  // the unit on the port is a modem

 protected:
  void prepare_call() override;
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;

 private:
  // The window's choices and the port's unit as the run under way began.
  selftest_window_options window_{};
  uint8_t modem_sent_ = 0;
};

// Between the addresses the auto-gain window gives, not the device's own.
class trobot_async_ultrasound_autogain_data_read : public record_request<autogain_dump> {
 public:
  explicit trobot_async_ultrasound_autogain_data_read(trobot_vodudoduz_parameters* d)
      : record_request(d, true, request_reach::always) {}
  bool start_pair(uint8_t device_address, uint8_t peer_address, uint16_t test_parameter);

  uint8_t dump_address = 0;
  uint8_t peer = 0;
  uint16_t parameter = 0;

 protected:
  bool off_thread() const override { return true; }
  void prepare_call() override { pair_sent_ = {dump_address, peer, parameter}; }
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;

 private:
  struct pair {
    uint8_t dump_address = 0;
    uint8_t peer = 0;
    uint16_t parameter = 0;
  } pair_sent_;  // what the run under way asks for
};

}  // namespace vz
