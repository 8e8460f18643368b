// A unit whose inertial sensors move: every read of its gyroscope data (register 0x0806)
// answers rates that wobble, a Z angle that grows 1.5 degrees a read (tenths in the second
// triple) and the same turn as orientation angles (marker 12345), and every read of its
// state data (0x0001) carries accelerometer (milli-g) and magnetometer readings that wobble
// too. A LIDARs unit (type 55) reports twelve distances in its state instead, the second
// with a non-zero status. Other registers and units answer as stored.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "tools/devsim/register_behaviour.h"

namespace devsim {

class sim_network;

class imu_motion : public register_behaviour {
 public:
  explicit imu_motion(sim_network& net) : net_(net) {}
  // The unit at the address moves (0: the unit on the port).
  void add(uint8_t address);

  std::optional<std::vector<uint8_t>> read(sim_device& dev, const request_info& rq) override;

  // The answers of read n (from 0), as the unit of that type gives them.
  static std::vector<uint8_t> gyroscope_answer(uint32_t n);
  static std::vector<uint8_t> state_answer(std::vector<uint8_t> stored, uint32_t n, uint8_t type_code);
  static constexpr int16_t kTurnPerRead = 15;  // tenths of a degree
  static constexpr uint16_t kLidarStart = 500;  // mm, the first distance

 private:
  sim_network& net_;
  std::mutex lock_;
  std::set<uint8_t> moving_;
  std::map<std::pair<uint8_t, uint16_t>, uint32_t> reads_;
};

// Makes the unit at the address move (the network's one behaviour, added on first use).
void add_imu_motion(sim_network& net, uint8_t address);

}  // namespace devsim
