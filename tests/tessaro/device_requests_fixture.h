// devsim on a pty as the library's main port, with a beacon, a mobile beacon and a
// robot behind the modem: the network the device settings, dump and movement requests
// run against.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/sim_port.h"
#include "tessaro/core/device_types.h"
#include "tessaro/transport/transaction.h"

class device_requests : public testsupport::library_test {
 protected:
  static constexpr uint8_t kBeacon = 3;  // type 30
  static constexpr uint8_t kRovik = 4;   // type 23
  static constexpr uint8_t kRobot = 5;   // type 10

  void SetUp() override {
    library_test::SetUp();
    sim.open_in_registry();
    add(kBeacon, 30);
    add(kRovik, 23);
    add(kRobot, 10);
  }
  void TearDown() override {
    tessaro::set_inverse_system(false);
    library_test::TearDown();
  }

  void add(uint8_t address, uint8_t type) {
    devsim::identity id;
    id.type_code = type;
    sim.net.add_device(address, id);
  }
  devsim::sim_device& dev(uint8_t address) { return *sim.net.device(address); }

  // Requests devsim saw since `from` (a request count taken before).
  std::vector<devsim::request_info> since(size_t from) const {
    return sim.net.requests_since(from);
  }
  std::vector<uint16_t> registers_since(size_t from) const {
    std::vector<uint16_t> regs;
    for (const auto& rq : since(from)) regs.push_back(rq.reg);
    return regs;
  }
  devsim::request_info last() const { return sim.net.requests().back(); }

  testsupport::sim_port sim;
};

// Counting up from `first`: recognisable bytes for stored blocks and records.
inline std::vector<uint8_t> counting(size_t n, uint8_t first = 1) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(first + i);
  return v;
}
