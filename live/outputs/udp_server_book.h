// What the UDP position server answers from: the last position and the last IMU sample
// of each address as the live data handed them to the outputs. Written on the GUI thread,
// read on the server threads; one lock guards both tables. An address that never had a
// position stays unknown, so the server leaves requests for it unanswered.
#pragma once

#include <array>
#include <mutex>
#include <optional>

#include "live/outputs/udp_server_request.h"

namespace vz {

class udp_server_book : public udp_server_sources {
 public:
  static constexpr int kAddresses = 256;

  // A position with coordinates (addresses 0 to 255; others are ignored).
  void note_position(int address, const device_position& p);
  void note_imu(const imu_sample& s);

  std::optional<device_position> position_of(int address) override;
  std::optional<imu_sample> last_imu_of(int address) override;
  uint32_t uptime_ms() override;
  int64_t realtime_ms() override;

 private:
  std::mutex lock_;
  std::array<std::optional<device_position>, kAddresses> positions_{};
  std::array<std::optional<imu_sample>, kAddresses> imu_{};
};

}  // namespace vz
