/*
 * Checks one request and builds its answer. The form is told by the packet type, then the data
 * code is looked up in kRules, whose row fixes the expected length, the clock of the stamp, and
 * whether a position or an IMU sample is returned. The encoders of udp_packets.cpp write the
 * answer. Whatever fails a check yields 0, which the server thread takes as silence.
 */
#include "live/outputs/udp_server_request.h"

#include "live/outputs/udp_packets.h"
#include "wire/bytes.h"

namespace vz {

// Returns the current point and then steps. The counters are in units of 10 mm, so x runs from 0
// to 9.99 m; b goes from 999 to 2 as it wraps, so y does not restart at 0.
device_position test_point::next() {
  device_position p;
  p.x = float(a * 10) / 1000.0f;
  p.y = float(b * 10) / 1000.0f;
  a = (a + 1) % 1000;
  b = (b + 3) % 1000;
  return p;
}

namespace {

struct code_rule {
  uint16_t code;
  int length;  // the byte 7 it needs; -1: any
  bool imu;
  bool raw;
  bool realtime;
  bool millimetres;  // position codes: the width the client asked for
};

// The lengths equal the payloads that the encoders build for these codes, for positions without
// velocity. A code without a row gets no answer.
constexpr code_rule kRules[] = {
    {kCodeRovikCm, 16, false, false, false, false},
    {kCodeRovikMm, 22, false, false, false, true},
    {kCodeRovikRealtime, -1, false, false, true, true},
    {kCodeImuRaw, 32, true, true, false, false},
    {kCodeImuRawRealtime, -1, true, true, true, false},
    {kCodeImuFusion, 42, true, false, false, false},
    {kCodeImuFusionRealtime, -1, true, false, true, false},
};

// An address the live data has no position of gets no answer: a client must not take
// 0, 0, 0 for a device that is not there. The answer has the width the client asked for.
size_t answer_position(std::span<uint8_t> answer, int address, uint64_t stamp, const code_rule& rule,
                       udp_server_sources& sources, test_point& point) {
  device_position p;
  // Address 0 never reaches the sources, and each answer moves the shared point on.
  if (address == 0) {
    p = point.next();
  } else if (auto found = sources.position_of(address)) {
    p = *found;
  } else {
    return 0;
  }
  // The stored position has its own width flag; the request's code overrides it, because
  // encode_rovik_position picks the answer's code from this flag.
  if (rule.millimetres)
    p.flags |= kPosMillimetres;
  else
    p.flags &= ~kPosMillimetres;
  const bool realtime = rule.realtime;
  rovik_position_item item;
  item.x_mm = metres_to_mm(p.x);
  item.y_mm = metres_to_mm(p.y);
  item.z_mm = metres_to_mm(p.z);
  item.angle = p.angle;
  item.flags = p.flags;
  item.stamp = stamp;
  item.realtime = realtime ? 1 : 0;
  item.has_velocity = p.has_velocity;
  item.vx = p.vx;
  item.vy = p.vy;
  item.vz = p.vz;
  return encode_rovik_position(answer, address, item);
}

size_t answer_imu(std::span<uint8_t> answer, int address, uint64_t stamp, bool realtime, bool raw,
                  udp_server_sources& sources) {
  const auto sample = sources.last_imu_of(address);
  // A device keeps one last sample, either raw or fused. A request for the other kind gets no
  // answer.
  if (!sample || sample->address != address || (sample->raw != 0) != raw) return 0;
  // The values are matched to imu_item's fields by position, so the order of those fields matters.
  return encode_imu(answer, imu_item{stamp, uint8_t(realtime ? 1 : 0), *sample});
}

}  // namespace

size_t udp_server_handle_request(std::span<const uint8_t> request, std::span<uint8_t> answer,
                                 udp_server_sources& sources, test_point& point, udp_file_transfer* files) {
  // The reads of bytes 0 to 7 below rely on this minimum.
  if (request.size() < kUdpRequestLength || answer.size() < kUdpAnswerMax) return 0;
  const tessaro::byte_view r(request.data(), request.size());
  if (r.u8(1) == kPacketUserPayload && r.u16(2) == 0x0281) {
    if (!files || request.size() < kUdpFileRequestLength || r.u8(14) != 'Y' || r.u8(15) != ':') return 0;
    const size_t n = files->handle(request, answer);
    // The caller sends this many bytes from the answer buffer, so a length beyond its size is
    // dropped.
    return n <= answer.size() ? n : 0;
  }
  if (r.u8(1) != kPacketStreamData || r.u8(5) != 0 || r.u8(6) != 0) return 0;
  const uint16_t code = r.u16(2);
  for (const code_rule& rule : kRules) {
    if (rule.code != code) continue;
    // Byte 7 holds the payload length that the client expects; a mismatch ends the search.
    if (rule.length >= 0 && r.u8(7) != rule.length) return 0;
    const int address = r.u8(0);
    const uint64_t stamp = rule.realtime ? uint64_t(sources.realtime_ms()) : uint64_t(sources.uptime_ms());
    if (rule.imu) return answer_imu(answer, address, stamp, rule.realtime, rule.raw, sources);
    return answer_position(answer, address, stamp, rule, sources, point);
  }
  return 0;
}

}  // namespace vz
