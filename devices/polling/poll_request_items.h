// The beats' requests as the program carries them out: each starts the device's own
// request item (or the block operation that queues it) unless the item waits in the
// queue already; the items decide themselves whether the device may be asked.
#pragma once

#include "devices/polling/polling_scheduler.h"
#include "devices/requests/record_request.h"

namespace vz {

// The short telemetry of a beacon: its supply, temperature, signal and uptime in the
// state answer's short layout.
class trobot_async_read_short_telemetry : public record_request<raw_block<sizeof(robot_state_data), 1>> {
 public:
  explicit trobot_async_read_short_telemetry(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::awake) {}
  const request_traits& traits() const override;
  // Starts the read; while the radio statistics window is shown the modem's copy of the
  // device's routed block comes along, for its radio counters.
  bool start_short();

  bool with_routed_counters = false;
  routed_device_params routed{};
  bool routed_ok = false;

 protected:
  bool off_thread() const override { return true; }
  void prepare_call() override {
    fetch_routed_ = with_routed_counters;
    with_routed_counters = false;
  }
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;

 private:
  bool fetch_routed_ = false;  // the run under way fetches the routed block too
};

// The answer bytes of a short telemetry read, laid out again from the library's decoded
// fields (the library leaves the record's raw bytes to the state read).
void short_telemetry_answer_bytes(robot_state_data& r);

class item_poll_requests : public poll_requests {
 public:
  void start(trobot_vodudoduz_parameters& d, poll_request what, int32_t arg, int32_t arg2) override;
  double state_answer_age(trobot_vodudoduz_parameters& d) override;
  int32_t queue_length() override;
  bool port_opened() override;
};

}  // namespace vz
