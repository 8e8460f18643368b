// Requests to the UDP position server, however malformed: an answer is either none or one
// whole stream packet whose CRC checks, and nothing is read past the datagram.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "live/outputs/udp_packets.h"
#include "live/outputs/udp_server_request.h"
#include "wire/crc16.h"

namespace {

struct sources : vz::udp_server_sources {
  std::optional<vz::device_position> position_of(int address) override {
    if (address % 3 == 0) return std::nullopt;
    vz::device_position p;
    p.x = float(address) * 1.25f;
    p.y = -float(address);
    p.flags = vz::position_flags(address & 0x0F);
    p.angle = float(address) * 7.5f;
    p.has_velocity = uint8_t(address & 1);
    p.vx = int16_t(-address);
    return p;
  }
  std::optional<vz::imu_sample> last_imu_of(int address) override {
    if (address % 2 == 0) return std::nullopt;
    vz::imu_sample s;
    s.address = uint8_t(address);
    s.raw = uint8_t(address & 4);
    s.accel_x = address * 1000;
    return s;
  }
  uint32_t uptime_ms() override { return 0xFFFFFFF0u; }
  int64_t realtime_ms() override { return -1; }
};

struct files : vz::udp_file_transfer {
  size_t handle(std::span<const uint8_t> request, std::span<uint8_t> answer) override {
    const size_t n = std::min(request.size(), answer.size());
    std::memcpy(answer.data(), request.data(), n);
    return n;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > vz::kUdpRequestMax) size = vz::kUdpRequestMax;
  // An exact copy, so that the sanitizer sees any read past the datagram's end.
  std::vector<uint8_t> request(data, data + size);
  std::vector<uint8_t> answer(vz::kUdpAnswerMax);
  static sources src;
  static files ft;
  vz::test_point point;
  for (vz::udp_file_transfer* f : {static_cast<vz::udp_file_transfer*>(nullptr), static_cast<vz::udp_file_transfer*>(&ft)}) {
    const size_t n = vz::udp_server_handle_request(request, answer, src, point, f);
    if (n > answer.size()) std::abort();
    if (n == 0) continue;
    if (size >= 2 && request[1] == vz::kPacketUserPayload && f) continue;  // the service's own answer
    if (n < 7 || answer[4] + 7u != n || tessaro::crc16(answer.data(), n) != 0) std::abort();
    if (size < vz::kUdpRequestLength) std::abort();
  }
  return 0;
}
