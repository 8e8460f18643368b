// Decoding of one request to the UDP position server and building of its answer, apart
// from the socket so that every byte sequence can be tried against it.
//
// A position or IMU request is 8 bytes: address (0: the test point), 0x47, data code
// (little-endian), one byte not examined, 0, 0, and the payload length the client expects
// (checked for the codes without real-time stamps). A position answer has the width its
// code asks for: 0x0001 centimetres, 0x0011 and 0x0081 millimetres. An address other than
// 0 that the live data holds no position of gets no answer. The file-transfer form (0x4A, code
// 0x0281, "Y:" at offsets 14 and 15) needs 16 bytes and is answered only when a
// file-transfer service is plugged in. Shorter datagrams get no answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "live/outputs/output_records.h"

namespace vz {

constexpr size_t kUdpRequestLength = 8;
constexpr size_t kUdpFileRequestLength = 16;
constexpr size_t kUdpRequestMax = 1024;
constexpr size_t kUdpAnswerMax = 2048;

// The last position the live data had of a device, read consistently for the server thread.
struct device_position {
  float x = 0, y = 0, z = 0;  // metres
  position_flags flags = 0;
  float angle = 0;
  uint8_t has_velocity = 0;
  int16_t vx = 0, vy = 0, vz = 0;
};

// The live data the answers come from. Called on the server's thread: implementations
// copy under their own lock.
class udp_server_sources {
 public:
  virtual ~udp_server_sources() = default;
  // The device's last position; nothing when the live data has none of the address.
  virtual std::optional<device_position> position_of(int address) = 0;
  // The device record's last IMU sample; nothing when there is no record.
  virtual std::optional<imu_sample> last_imu_of(int address) = 0;
  // Milliseconds since program start (32 bits) and local time as Unix milliseconds.
  virtual uint32_t uptime_ms() = 0;
  virtual int64_t realtime_ms() = 0;
};

// The file-transfer service that answers the "Y:" form; plugged in only when enabled.
class udp_file_transfer {
 public:
  virtual ~udp_file_transfer() = default;
  // The answer's length in `answer`, 0 for none.
  virtual size_t handle(std::span<const uint8_t> request, std::span<uint8_t> answer) = 0;
};

// The moving point at address 0: x steps 10 mm, y 30 mm per request, both wrapping at 10 m.
struct test_point {
  int a = 0, b = 0;
  device_position next();
};

// The answer's length in `answer` (at least kUdpAnswerMax bytes), 0 for no answer.
size_t udp_server_handle_request(std::span<const uint8_t> request, std::span<uint8_t> answer,
                                 udp_server_sources& sources, test_point& point, udp_file_transfer* files);

}  // namespace vz
