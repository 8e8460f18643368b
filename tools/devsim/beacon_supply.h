// A beacon whose supply the run gives: its short telemetry (register 0x0003) reports that
// supply with a running uptime, so the program takes the answer as live. Devices without a
// given supply answer the register from their plain register map.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "tools/devsim/register_behaviour.h"

namespace devsim {

class sim_network;

constexpr uint16_t kRegShortTelemetry = 0x0003;

class beacon_supply : public register_behaviour {
 public:
  void set_supply(uint8_t address, uint16_t millivolts);
  std::optional<std::vector<uint8_t>> read(sim_device& dev, const request_info& rq) override;

  // The 32 data bytes: uptime (s) at 0-3, temperature at 6 (+23 degrees), supply word at 7-8.
  static std::vector<uint8_t> short_telemetry(uint16_t millivolts, uint32_t uptime_s);

 private:
  std::mutex lock_;
  std::map<uint8_t, uint16_t> supply_;
};

// Gives the device at the address that supply (the network's one supply behaviour, added on
// first use).
void set_beacon_supply(sim_network& net, uint8_t address, uint16_t millivolts);

}  // namespace devsim
