/*
 * Answers the short telemetry register for devices that were given a supply voltage. The setter
 * stores millivolts by address, and a read looks them up under the same lock and encodes them with
 * the device's current uptime. An address without an entry yields no answer from here.
 */
#include "tools/devsim/beacon_supply.h"

#include "tools/devsim/sim_device.h"
#include "tools/devsim/sim_network.h"
#include "wire/bytes.h"

namespace devsim {

void beacon_supply::set_supply(uint8_t address, uint16_t millivolts) {
  std::lock_guard<std::mutex> g(lock_);
  supply_[address] = millivolts;
}

std::optional<std::vector<uint8_t>> beacon_supply::read(sim_device& dev, const request_info& rq) {
  if (rq.reg != kRegShortTelemetry) return std::nullopt;
  uint16_t mv = 0;
  {
    std::lock_guard<std::mutex> g(lock_);
    const auto it = supply_.find(dev.address());
    if (it == supply_.end()) return std::nullopt;
    mv = it->second;
  }
  return short_telemetry(mv, dev.uptime_s());
}

std::vector<uint8_t> beacon_supply::short_telemetry(uint16_t millivolts, uint32_t uptime_s) {
  std::vector<uint8_t> b(32, 0);
  tessaro::store_le<uint32_t>(b.data(), uptime_s);
  b[4] = 28;  // a fair radio level on every chip (-53 to -74 dBm)
  b[6] = 2;     // 25 degrees
  // Only the low 14 bits carry the voltage: 3700 stays 3700, but 16384 would read as 0.
  tessaro::store_le<uint16_t>(b.data() + 7, uint16_t(millivolts & 0x3FFF));
  return b;
}

void set_beacon_supply(sim_network& net, uint8_t address, uint16_t millivolts) {
  beacon_supply* supply = net.behaviour<beacon_supply>();
  if (!supply) {
    auto added = std::make_shared<beacon_supply>();
    // Taken before the move, which leaves the shared pointer empty.
    supply = added.get();
    net.add_behaviour(std::move(added));
  }
  supply->set_supply(address, millivolts);
}

}  // namespace devsim
