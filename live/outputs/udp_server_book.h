// What the UDP position server answers from: the last position and the last IMU sample
// of each address as the live data handed them to the outputs. Written on the GUI thread,
// read on the server threads; one lock guards both tables. An address that never had a
// position stays unknown, so the server leaves requests for it unanswered. A mobile
// beacon's position that no fix renewed for longer than the stream's silence limit is
// answered with its coordinates marked unavailable: a client must not take the place of a
// beacon that stopped streaming minutes ago for where it is now.
#pragma once

#include <array>
#include <mutex>
#include <optional>

#include "live/outputs/udp_server_request.h"

namespace vz {

class udp_server_book : public udp_server_sources {
 public:
  static constexpr int kAddresses = 256;

  // A position with coordinates (addresses 0 to 255; others are ignored). A moving
  // device's position goes stale `stale_after_ms` after it was noted (0: never); a
  // stationary beacon's stands.
  void note_position(int address, const device_position& p, bool moving = false, int64_t stale_after_ms = 0);
  void note_imu(const imu_sample& s);

  std::optional<device_position> position_of(int address) override;
  std::optional<imu_sample> last_imu_of(int address) override;
  uint32_t uptime_ms() override;
  int64_t realtime_ms() override;

 private:
  std::mutex lock_;
  struct noted_position {
    device_position p;
    double noted_at = 0;        // mono_now() seconds
    double stale_after_s = 0;   // 0: never stale
  };
  std::array<std::optional<noted_position>, kAddresses> positions_{};
  std::array<std::optional<imu_sample>, kAddresses> imu_{};
};

}  // namespace vz
