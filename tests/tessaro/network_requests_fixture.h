// devsim's modem on a pseudo-terminal opened by name as the library's main port, with a
// device behind it at radio address 3; helpers that spell request frames and answers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "support/fake_sysfs.h"
#include "support/sim_port.h"
#include "tessaro.h"
#include "tessaro/ports/port_control.h"
#include "tessaro/ports/port_registry.h"
#include "tools/devsim/sim_network.h"

namespace testsupport {

constexpr uint8_t kRelayed = 3;

// A request frame as the device receives it.
inline std::vector<uint8_t> read_frame(uint8_t address, uint16_t reg, uint8_t byte4, uint8_t byte5) {
  return devsim::with_crc({address, 0x03, uint8_t(reg & 0xFF), uint8_t(reg >> 8), byte4, byte5});
}
inline std::vector<uint8_t> write_frame(uint8_t address, uint16_t reg, uint8_t byte4, uint8_t byte5,
                                        const std::vector<uint8_t>& data, uint8_t function = 0x10) {
  std::vector<uint8_t> body{address, function, uint8_t(reg & 0xFF), uint8_t(reg >> 8), byte4, byte5,
                            uint8_t(data.size())};
  body.insert(body.end(), data.begin(), data.end());
  return devsim::with_crc(body);
}

// length bytes of zeros but for the (offset, value) pairs given.
inline std::vector<uint8_t> bytes_at(size_t length, std::initializer_list<std::pair<size_t, uint8_t>> set) {
  std::vector<uint8_t> out(length, 0);
  for (const auto& [at, value] : set) out.at(at) = value;
  return out;
}
// length bytes counting up from first.
inline std::vector<uint8_t> counting(size_t length, uint8_t first = 0) {
  std::vector<uint8_t> out(length);
  for (size_t i = 0; i < length; ++i) out[i] = uint8_t(first + i);
  return out;
}
inline std::vector<uint8_t> joined_bytes(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Little-endian values of an answer pattern.
inline uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b.at(at) | b.at(at + 1) << 8); }
inline uint32_t le32(const std::vector<uint8_t>& b, size_t at) { return uint32_t(le16(b, at) | le16(b, at + 2) << 16); }

class network_requests : public library_test {
 protected:
  void SetUp() override {
    library_test::SetUp();
    sim.net.add_device(kRelayed, devsim::identity{});
    tree.add_usb({"ttyACM0", "STMicroelectronics", "STM32 Virtual ComPort", sim.link.slave_path()});
    ASSERT_EQ(robot_port_open_by_name("ttyACM0"), 1);
    port = tessaro::port_registry().find_port_by_name("ttyACM0");
  }

  // The frames that the device network received while `call` ran.
  std::vector<std::vector<uint8_t>> frames_of(const std::function<void()>& call) {
    const size_t before = sim.net.request_count();
    call();
    std::vector<std::vector<uint8_t>> frames;
    for (const auto& rq : sim.net.requests_since(before)) frames.push_back(rq.frame);
    return frames;
  }
  std::vector<uint16_t> registers_of(const std::function<void()>& call) {
    std::vector<uint16_t> regs;
    for (const auto& f : frames_of(call)) regs.push_back(uint16_t(f[2] | f[3] << 8));
    return regs;
  }

  sim_port sim;
  fake_sysfs tree;
  tessaro::tserial_port_item* port = nullptr;
};

}  // namespace testsupport
