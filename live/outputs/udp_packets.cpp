/*
 * Turns queued items into finished packets. encode_item picks the encoder by the item's kind; the
 * encoder works out the payload length, has begin_packet check the space and write the head,
 * stores its fields at fixed offsets from the packet's first byte, and has finish_packet append
 * the CRC. The order matters: begin_packet zeroes the whole packet, and the CRC covers all that
 * was stored before it. No state is kept between calls, and a length of 0 tells the caller that
 * there is nothing to send. Verbatim items skip the framing.
 */
#include "live/outputs/udp_packets.h"

#include <cmath>
#include <cstring>

#include "wire/bytes.h"
#include "wire/crc16.h"

namespace vz {

using tessaro::store_le;

// Scaling in double keeps the float's own error from growing: 1.234f times 1000 is about
// 1233.99997 and rounds to 1234.
int32_t metres_to_mm(float metres) { return int32_t(std::nearbyint(double(metres) * 1000.0)); }

namespace {

// Clears the packet, writes the head and returns the payload's first byte; nullptr when
// the packet does not fit.
uint8_t* begin_packet(std::span<uint8_t> out, uint8_t address, uint8_t type, uint16_t code, size_t n) {
  // The payload limit keeps n within the single length byte; the two extra bytes are for the CRC.
  if (n > kPacketMaxPayload || out.size() < kPacketHeader + n + 2) return nullptr;
  // Senders reuse one buffer, so clearing it keeps bytes of an earlier packet out of the reserved
  // fields that no encoder writes.
  std::memset(out.data(), 0, kPacketHeader + n + 2);
  out[0] = address;
  out[1] = type;
  store_le<uint16_t>(&out[2], code);
  out[4] = uint8_t(n);
  // This is the start of the packet, not of the payload: callers count offsets from the address
  // byte, so the payload begins at offset 5.
  return out.data();
}

size_t finish_packet(uint8_t* p, size_t n) {
  tessaro::crc16_append(p, kPacketHeader + n);
  return kPacketHeader + n + 2;
}

uint8_t flags_byte(position_flags flags) {
  // Bit 1 is set in every position packet; with both flags given the byte is 0x83.
  uint8_t b = 0x02;
  if (flags & kPosFlagsBit0) b |= 0x01;
  if (flags & kPosFlagsBit7) b |= 0x80;
  return b;
}

// The modem's centimetre fields: millimetres divided by ten, truncated toward zero.
int16_t cm16(int32_t mm) { return int16_t(mm / 10); }

}  // namespace

size_t encode_rovik_position(std::span<uint8_t> out, int address, const rovik_position_item& p) {
  const bool realtime = p.realtime != 0;
  const bool mm = realtime || (p.flags & kPosMillimetres);
  const uint16_t code = realtime ? kCodeRovikRealtime : (mm ? kCodeRovikMm : kCodeRovikCm);
  // The coordinates follow the stamp, which takes 8 bytes from offset 5 in real-time packets and 4
  // in the others.
  const size_t t = realtime ? 13 : 9;
  const size_t pos = t + (mm ? 12 : 6);
  // Six bytes follow the coordinates: flags, a reserved byte, the angle and two more reserved
  // bytes. Without velocity that gives n = 16 for centimetres, 22 for millimetres and 26 for real
  // time.
  size_t n = pos + 6 - kPacketHeader;
  // One marker byte and three 16-bit components.
  if (p.has_velocity) n += 7;
  uint8_t* b = begin_packet(out, uint8_t(address), kPacketStreamData, code, n);
  if (!b) return 0;
  if (realtime)
    store_le<uint64_t>(b + 5, p.stamp);
  else
    store_le<uint32_t>(b + 5, uint32_t(p.stamp));
  if (mm) {
    store_le<int32_t>(b + t, p.x_mm);
    store_le<int32_t>(b + t + 4, p.y_mm);
    store_le<int32_t>(b + t + 8, p.z_mm);
  } else {
    store_le<int16_t>(b + t, cm16(p.x_mm));
    store_le<int16_t>(b + t + 2, cm16(p.y_mm));
    store_le<int16_t>(b + t + 4, cm16(p.z_mm));
  }
  b[pos] = flags_byte(p.flags);
  // The angle travels in tenths of a degree in the low 12 bits, so 359.9 becomes 3599. The mask
  // keeps bit 12 free for the flag set next.
  uint16_t angle = uint16_t(std::lrint(double(p.angle) * 10.0) & 0x0FFF);
  if (p.flags & kPosAngleBit12) angle |= 0x1000;
  store_le<uint16_t>(b + pos + 2, angle);
  if (p.has_velocity) {
    b[pos + 6] = 1;
    store_le<int16_t>(b + pos + 7, p.vx);
    store_le<int16_t>(b + pos + 9, p.vy);
    store_le<int16_t>(b + pos + 11, p.vz);
  }
  return finish_packet(b, n);
}

size_t encode_beacon_position(std::span<uint8_t> out, int address, const beacon_position_item& p) {
  const bool mm = p.flags & kPosMillimetres;
  // A count byte, the address, three coordinates and one reserved byte: 1 + 1 + 12 + 1 = 15, or 9
  // with 16-bit coordinates.
  const size_t n = mm ? 15 : 9;
  // The head carries 0xFF instead of the beacon's address, which goes into the payload at offset
  // 6.
  uint8_t* b = begin_packet(out, 0xFF, kPacketStreamData, mm ? kCodeBeaconMm : kCodeBeaconCm, n);
  if (!b) return 0;
  b[5] = 1;
  b[6] = uint8_t(address);
  if (mm) {
    store_le<int32_t>(b + 7, p.x_mm);
    store_le<int32_t>(b + 11, p.y_mm);
    store_le<int32_t>(b + 15, p.z_mm);
  } else {
    store_le<int16_t>(b + 7, cm16(p.x_mm));
    store_le<int16_t>(b + 9, cm16(p.y_mm));
    store_le<int16_t>(b + 11, cm16(p.z_mm));
  }
  return finish_packet(b, n);
}

size_t encode_imu(std::span<uint8_t> out, const imu_item& imu) {
  const imu_sample& s = imu.sample;
  const bool rt = imu.realtime != 0;
  // Keeps the low 16 bits and reads them as signed, so a value outside the int16_t range wraps:
  // 70000 becomes 4464.
  const auto i16 = [](int32_t v) { return int16_t(uint16_t(uint32_t(v) & 0xFFFF)); };
  if (s.raw) {
    // The real-time form is 4 bytes longer because its stamp has 64 bits; in both forms 4 reserved
    // bytes follow the stamp.
    const size_t n = rt ? 36 : 32;
    uint8_t* b = begin_packet(out, s.address, kPacketStreamData, rt ? kCodeImuRawRealtime : kCodeImuRaw, n);
    if (!b) return 0;
    const int32_t raw[9] = {s.accel_x, s.accel_y, s.accel_z, s.gyro_x, s.gyro_y, s.gyro_z,
                            s.compass_x, s.compass_y, s.compass_z};
    // Nine words fill offsets 5 to 22, which puts the address at 23.
    for (int i = 0; i < 9; ++i) store_le<int16_t>(b + 5 + 2 * i, i16(raw[i]));
    b[23] = s.address;
    if (rt)
      store_le<uint64_t>(b + 29, imu.stamp);
    else
      store_le<uint32_t>(b + 29, uint32_t(imu.stamp));
    return finish_packet(b, n);
  }
  const size_t n = rt ? 46 : 42;
  uint8_t* b = begin_packet(out, s.address, kPacketStreamData, rt ? kCodeImuFusionRealtime : kCodeImuFusion, n);
  if (!b) return 0;
  store_le<int32_t>(b + 5, s.pos_x);
  store_le<int32_t>(b + 9, s.pos_y);
  store_le<int32_t>(b + 13, s.pos_z);
  const int32_t words[10] = {s.quat_w, s.quat_x, s.quat_y, s.quat_z, s.vel_x, s.vel_y, s.vel_z, s.acc_x, s.acc_y, s.acc_z};
  // Ten words fill offsets 17 to 36, right after the three 32-bit positions.
  for (int i = 0; i < 10; ++i) store_le<int16_t>(b + 17 + 2 * i, i16(words[i]));
  b[37] = s.address;
  if (rt)
    store_le<uint64_t>(b + 39, imu.stamp);
  else
    store_le<uint32_t>(b + 39, uint32_t(imu.stamp));
  return finish_packet(b, n);
}

size_t encode_raw_distances(std::span<uint8_t> out, const raw_distances_sample& d) {
  const size_t n = 32;
  uint8_t* b = begin_packet(out, d.rovik, kPacketStreamData, kCodeRawDistances, n);
  if (!b) return 0;
  b[5] = d.rovik;
  for (size_t i = 0; i < d.beacons.size(); ++i) {
    // Each group takes 6 bytes: the beacon, four distance bytes and one left at 0. After the
    // leading address the 32-byte payload has room for five groups at most, so a longer beacons
    // array would need a larger n.
    uint8_t* g = b + 6 + 6 * i;
    g[0] = d.beacons[i].beacon;
    store_le<uint32_t>(g + 1, uint32_t(d.beacons[i].distance_mm));
  }
  return finish_packet(b, n);
}

size_t encode_telemetry(std::span<uint8_t> out, const telemetry_sample& t) {
  const size_t n = 16;
  uint8_t* b = begin_packet(out, t.address, kPacketStreamData, kCodeTelemetry, n);
  if (!b) return 0;
  store_le<uint16_t>(b + 5, uint16_t(uint32_t(t.vbat_mv) & 0xFFFF));
  // The signed value goes out as its low byte: -70 is sent as 0xBA.
  b[7] = uint8_t(uint32_t(t.rssi_dbm) & 0xFF);
  return finish_packet(b, n);
}

size_t encode_quality(std::span<uint8_t> out, uint16_t word) {
  const size_t n = 16;
  // The word packs the address in its low byte and the quality in the seven bits from bit 8:
  // 0x5A05 is address 5 with 0x5A.
  const uint8_t address = uint8_t(word & 0xFF);
  uint8_t* b = begin_packet(out, address, kPacketStreamData, kCodeQuality, n);
  if (!b) return 0;
  b[5] = address;
  b[6] = uint8_t((word >> 8) & 0x7F);
  return finish_packet(b, n);
}

size_t encode_user_payload(std::span<uint8_t> out, int address, const user_payload_item& u) {
  // The data array holds 247 bytes, so with the 8-byte stamp n reaches 255 at most and still fits
  // the length byte.
  const size_t data = std::min<size_t>(u.length, u.data.size());
  const size_t n = data + kUserPayloadStamp;
  uint8_t* b = begin_packet(out, uint8_t(address), kPacketUserPayload, kCodeUserPayload, n);
  if (!b) return 0;
  std::memcpy(b + 5, u.stamp.data(), kUserPayloadStamp);
  if (data) std::memcpy(b + 5 + kUserPayloadStamp, u.data.data(), data);
  return finish_packet(b, n);
}

size_t encode_item(std::span<uint8_t> out, const udp_stream_item& item) {
  // Only positions and user payloads take the item's address; the other kinds carry their own. A
  // new kind in the variant needs an overload here, or std::visit does not compile.
  struct visitor {
    std::span<uint8_t> out;
    int address;
    size_t operator()(std::monostate) const { return 0; }
    size_t operator()(const rovik_position_item& p) const { return encode_rovik_position(out, address, p); }
    size_t operator()(const beacon_position_item& p) const { return encode_beacon_position(out, address, p); }
    size_t operator()(const imu_item& i) const { return encode_imu(out, i); }
    size_t operator()(const raw_distances_sample& d) const { return encode_raw_distances(out, d); }
    size_t operator()(const telemetry_sample& t) const { return encode_telemetry(out, t); }
    size_t operator()(uint16_t q) const { return encode_quality(out, q); }
    size_t operator()(const user_payload_item& u) const { return encode_user_payload(out, address, u); }
    size_t operator()(const verbatim_item& v) const {
      const size_t n = std::min<size_t>(v.length, v.bytes.size());
      if (out.size() < n) return 0;
      std::memcpy(out.data(), v.bytes.data(), n);
      return n;
    }
  };
  return std::visit(visitor{out, item.address}, item.kind);
}

}  // namespace vz
