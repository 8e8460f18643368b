// The stream packets that the UDP stream output and the UDP position server send: the
// framing a modem streams in (address, packet type, 16-bit data code, length N, N payload
// bytes, CRC-16/MODBUS of everything before it, low byte first), so that a receiver parses
// both with one decoder. All fields are little-endian; reserved bytes are 0.
//
// Real-time positions (code 0x0081) always carry 32-bit millimetres, as the modem's own
// 0x0081 packets do: a receiver that knows the modem's layout reads them right. Without
// the real-time flag the coordinates follow bit 0 of position_flags: 0x0011 with 32-bit
// millimetres or 0x0001 with 16-bit centimetres.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>

#include "live/outputs/output_records.h"
#include "wire/stream_types.h"

namespace vz {

constexpr uint8_t kPacketStreamData = 0x47;
constexpr uint8_t kPacketUserPayload = 0x4A;
constexpr size_t kPacketHeader = 5;   // address, type, code, length
constexpr size_t kPacketMaxPayload = 255;
constexpr size_t kPacketMax = kPacketHeader + kPacketMaxPayload + 2;
constexpr size_t kUserPayloadStamp = 8;  // the time stamp closing every user payload

constexpr uint16_t kCodeRovikCm = tessaro::protocol::stream_type::kRovikCoordinates;
constexpr uint16_t kCodeRovikMm = tessaro::protocol::stream_type::kRovikCoordinates32;
constexpr uint16_t kCodeRovikRealtime = tessaro::protocol::stream_type::kRovikCoordinatesRealtime;
constexpr uint16_t kCodeBeaconCm = tessaro::protocol::stream_type::kBeaconsCoordinates;
constexpr uint16_t kCodeBeaconMm = tessaro::protocol::stream_type::kBeaconsCoordinates32;
constexpr uint16_t kCodeImuRaw = tessaro::protocol::stream_type::kRawImu;
constexpr uint16_t kCodeImuRawRealtime = tessaro::protocol::stream_type::kRawImuRealtime;
constexpr uint16_t kCodeRawDistances = tessaro::protocol::stream_type::kRawDistances;
constexpr uint16_t kCodeImuFusion = tessaro::protocol::stream_type::kProcessedImu;
constexpr uint16_t kCodeImuFusionRealtime = tessaro::protocol::stream_type::kProcessedImuRealtime;
constexpr uint16_t kCodeTelemetry = tessaro::protocol::stream_type::kTelemetry;
constexpr uint16_t kCodeQuality = tessaro::protocol::stream_type::kQuality;
constexpr uint16_t kCodeUserPayload = 0x0280;

// Metres to whole millimetres, halves to even.
int32_t metres_to_mm(float metres);

// ---- The items that a sender queues, one kind each ----

struct rovik_position_item {
  int32_t x_mm = 0, y_mm = 0, z_mm = 0;
  float angle = 0;  // degrees
  position_flags flags = 0;
  uint64_t stamp = 0;
  uint8_t realtime = 0;
  uint8_t has_velocity = 0;
  int16_t vx = 0, vy = 0, vz = 0;
};
struct beacon_position_item {
  int32_t x_mm = 0, y_mm = 0, z_mm = 0;
  position_flags flags = 0;
};
struct imu_item {
  uint64_t stamp = 0;
  uint8_t realtime = 0;
  imu_sample sample;
};
struct user_payload_item {
  std::array<uint8_t, kUserPayloadStamp> stamp{};
  uint16_t length = 0;
  std::array<uint8_t, kPacketMaxPayload - kUserPayloadStamp> data{};
};
// A packet as the modem sent it, repeated byte for byte.
struct verbatim_item {
  uint16_t length = 0;
  std::array<uint8_t, kPacketMaxPayload> bytes{};
};

struct udp_stream_item {
  int32_t address = 0;
  std::variant<std::monostate, rovik_position_item, beacon_position_item, imu_item, raw_distances_sample,
               telemetry_sample, uint16_t /* quality word */, user_payload_item, verbatim_item>
      kind;
};

// ---- Encoders. Each writes one whole packet at the start of out and returns its length
// (0 when out is too small). ----

size_t encode_rovik_position(std::span<uint8_t> out, int address, const rovik_position_item& p);
size_t encode_beacon_position(std::span<uint8_t> out, int address, const beacon_position_item& p);
size_t encode_imu(std::span<uint8_t> out, const imu_item& imu);
size_t encode_raw_distances(std::span<uint8_t> out, const raw_distances_sample& d);
size_t encode_telemetry(std::span<uint8_t> out, const telemetry_sample& t);
size_t encode_quality(std::span<uint8_t> out, uint16_t word);
size_t encode_user_payload(std::span<uint8_t> out, int address, const user_payload_item& u);
// Any queued item, by its kind.
size_t encode_item(std::span<uint8_t> out, const udp_stream_item& item);

}  // namespace vz
