// The IMU-lock payload handler's record as it reaches the live data: it goes to the main
// stream processor, which the map reads back as its heading payload. Before the processor
// is made the record is dropped.
#pragma once

#include <array>
#include <cstdint>

#include "live/stream/stream_processor.h"
#include "robots/robot_links.h"

namespace vz {

class imu_lock_slot_on_stream_processor final : public imu_lock_slot {
 public:
  void set_imu_lock(double time, uint8_t address, int16_t value,
                    const std::array<uint8_t, 3>& status) override {
    if (tstream_process_main* p = main_stream_processor()) p->set_imu_lock(time, address, value, status);
  }
};

}  // namespace vz
