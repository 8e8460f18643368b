// The user payload records as they reach the live data: each record's area goes to the
// payload log, stamped with the live clock, and to the data outputs. The outputs are looked
// up at every call: the program makes them after the links.
#pragma once

#include <cstdint>

#include "live/log/loggers.h"
#include "live/links/live_outputs_on_output_hub.h"
#include "live/stream/live_clock.h"
#include "robots/robot_links.h"

namespace vz {

class payload_outputs_on_live_outputs final : public payload_outputs {
 public:
  explicit payload_outputs_on_live_outputs(live_outputs_on_output_hub& (*outputs)()) : outputs_(outputs) {}
  void log_user_payload(uint8_t address, const uint8_t* area, int capacity, int start, int length) override {
    vz::log_user_payload(live_now(), address, area, capacity, start, length);
  }
  void output_user_payload(uint8_t address, const uint8_t* area, int capacity, int start,
                           int length) override {
    outputs_().user_payload(address, area, capacity, start, length);
  }

 private:
  live_outputs_on_output_hub& (*outputs_)();
};

}  // namespace vz
