// kv_ exports that read identities, positions, distances, payloads and the stream log
// and repack them into the compact records of the public header.
#include <algorithm>
#include <cstring>

#include "tessaro/api/public_layer.h"
#include "tessaro/requests/identity_requests.h"

namespace tessaro {

namespace {

constexpr uint8_t kStreamPacketKind = 41;
constexpr int32_t kParseBound = 255;
// The transmit-only beacon reports its supply in units four times as large.
constexpr uint8_t kQuarterSupplyType = 37;

}  // namespace

}  // namespace tessaro

using namespace tessaro;

extern "C" {

uint8_t kv_get_device_version_and_id(uint8_t address, kv_device_version_and_id* record) {
  versions_and_id id{};
  uint8_t ok = 0;
  mb_read_versions_and_id(address, &id, &ok);
  kv_set_request_error(!ok);
  if (!ok) return 0;
  if (record) {
    record->fw_major = id.fw_major;
    record->fw_minor = id.fw_minor;
    record->fw_build = uint8_t(id.fw_build);
    record->device_type = id.device_type;
    record->hw_code = uint8_t(id.hw_code);
    record->cpu_id_short = uint32_t(id.cpu_id[0]) | uint32_t(id.cpu_id[2]) << 8 | uint32_t(id.cpu_id[4]) << 16;
  }
  return 1;
}

uint8_t kv_get_beacon_telemetry(uint8_t address, kv_beacon_telemetry* record) {
  robot_state_data state{};
  uint8_t ok = 0;
  mb_read_beacon_short_telemetry(address, &state, &ok);
  versions_and_id version{};
  if (ok) short_version_request(address, &version, &ok);
  kv_set_request_error(!ok);
  if (!ok) return 0;
  if (record) {
    kv_beacon_telemetry out{};
    out.work_time = state.time_since_reset;
    out.rssi_dbm = int8_t(int8_t(state.status_a) / 2 - 74);
    out.temperature_c = int8_t(state.temperature_c);
    uint16_t supply = state.supply_voltage_raw & 0x3FFF;
    if (version.device_type == kQuarterSupplyType) supply = uint16_t(supply * 4);
    out.supply_voltage = supply;
    *record = out;
  }
  return 1;
}

uint8_t kv_parse_stream_record(const kv_stream_entry* entry, const void** record) {
  if (!entry || entry->kind != kStreamPacketKind) return 0;
  // The decoders read up to the bound whatever the packet's length says; they read this
  // zero-padded copy, never past the caller's entry.
  uint8_t packet[kParseBound + 1] = {};
  std::memcpy(packet, entry->data, std::min<size_t>(entry->length, sizeof(entry->data)));
  const uint16_t type_code = uint16_t(packet[2] | packet[3] << 8);
  const void* decoded = parse_streaming_packet(type_code, packet, kParseBound);
  if (record) *record = decoded;
  return 1;
}

}  // extern "C"
