// Ultrasound signal dumps of one device for the diagnostic windows: the samples and
// what the dump found are kept on the device record.
#pragma once

#include <cstdint>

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
  uint8_t call(uint8_t address) override;
  bool keeps_answer() const override { return options.mode != 4; }
};

// Only every second successful dump is kept: the window shows every second one.
class trobot_async_ultrasound_listener_data_read : public record_request<listener_dump> {
 public:
  explicit trobot_async_ultrasound_listener_data_read(trobot_vodudoduz_parameters* d)
      : record_request(d, true, request_reach::awake) {}
  bool start_channel(uint8_t channel_byte);

  uint8_t channel = 0;
  int32_t answer_count = 0;  // successful dumps while the item lives

 protected:
  uint8_t call(uint8_t address) override;
  bool keeps_answer() const override { return answer_count % 2 == 0; }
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
  uint8_t call(uint8_t address) override;
};

}  // namespace vz
