// kv_ exports that read identities, positions, distances, payloads and the stream log
// and repack them into the compact records of the public header.
#include <algorithm>
#include <cstring>

#include "tessaro/api/public_layer.h"
#include "tessaro/core/device_types.h"
#include "tessaro/requests/identity_requests.h"
#include "tessaro/requests/payload_decoders.h"
#include "tessaro/requests/user_payload.h"
#include "wire/protocol_constants.h"

namespace tessaro {

namespace {

constexpr uint8_t kStreamPacketKind = 41;
constexpr int32_t kParseBound = 255;
// The transmit-only beacon reports its supply in units four times as large.
constexpr uint8_t kQuarterSupplyType = 37;

constexpr uint8_t kAtPort = protocol::kAddressOnPort;
// Power kinds of the sleep command.
constexpr uint8_t kSleepKind = 0;
constexpr uint8_t kWakeKind = 2;
// Position pack forms: the 22-byte entries, and with them a queued user payload.
constexpr uint8_t kPackLongForm = 2;
constexpr uint8_t kPackWithPayload = 4;

static_assert(sizeof(kv_devices_list) == 1 + 9 * 255);
static_assert(sizeof(kv_last_locations) == 243 && sizeof(kv_last_locations2) == 255);
static_assert(sizeof(kv_user_payload) == sizeof(user_payload_fetch));

// One pack entry into the public location entry (the first 18 bytes of both forms).
void put_location(kv_location2* to, const device_coordinates& from) {
  to->address = from.address;
  to->channel = uint8_t(from.channel);
  to->x = from.x;
  to->y = from.y;
  to->z = from.z;
  to->byte13 = from.byte13;
  to->byte15 = from.byte15;
  to->value14 = from.value14;
  to->flag14_7 = uint8_t(from.flag14_7);
  to->word16 = from.word16;
}

// The status bytes and the user payload that follow the six entries in both forms.
void put_pack_tail(uint8_t* status, uint8_t* payload_length, uint8_t* payload, const devices_coordinates_pack& p) {
  const uint8_t bytes[6] = {p.status_bits3_6[0], p.status_bit1_inverted, p.status_bit0,
                            p.status_bytes[0],  p.status_bytes[1],      p.status_bytes[2]};
  std::memcpy(status, bytes, sizeof(bytes));
  const uint8_t length = std::min<uint8_t>(p.payload_length, sizeof(p.payload));
  *payload_length = length;
  std::memcpy(payload, p.payload, length);
}

bool read_pack(uint8_t options, devices_coordinates_pack* pack) {
  uint8_t ok = 0;
  mb_read_devices_coordinates_pack_ext(kAtPort, options, pack, &ok);
  return kv_result(ok);
}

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

uint8_t kv_get_devices_list(kv_devices_list* buffer) {
  routed_devices_list2 list{};
  uint8_t ok = 0;
  mb_read_routed_devices_list2(kAtPort, &list, &ok);
  if (!kv_result(ok)) return 0;
  if (buffer) {
    kv_devices_list out{};
    out.count = list.count;
    for (size_t i = 0; i < list.count && i < std::size(list.entries); ++i) {
      const routed_device_entry2& e = list.entries[i];
      // The list's entry: address, firmware major, minor, build, option, device type,
      // flags, duplicate-address flag, sleeping flag.
      out.devices[i] = {e.byte0, e.byte3_bit6, e.byte3_bit7, e.byte1, e.byte2, e.byte4, e.byte3_low, e.byte5, e.byte6};
    }
    *buffer = out;
  }
  return 1;
}

uint8_t kv_wake_device(uint8_t address) {
  uint8_t ok = 0;
  mb_force_sleep(address, kWakeKind, 0, &ok);
  return kv_result(ok);
}

uint8_t kv_send_to_sleep_device(uint8_t address) {
  uint8_t ok = 0;
  mb_force_sleep(address, kSleepKind, 0, &ok);
  return kv_result(ok);
}

uint8_t kv_get_last_locations(kv_last_locations* record) {
  devices_coordinates_pack pack{};
  if (!read_pack(0, &pack)) return 0;
  if (record) {
    kv_last_locations out{};
    for (size_t k = 0; k < 6; ++k) {
      kv_location2 entry{};
      put_location(&entry, pack.devices[k]);
      std::memcpy(&out.devices[k], &entry, sizeof(out.devices[k]));
    }
    put_pack_tail(out.status, &out.payload_length, out.payload, pack);
    *record = out;
  }
  return 1;
}

uint8_t kv_get_last_locations2(kv_last_locations2* record) {
  const bool with_payload = record && (record->devices[0].address & 1);
  devices_coordinates_pack pack{};
  if (!read_pack(with_payload ? kPackLongForm | kPackWithPayload : kPackLongForm, &pack)) return 0;
  if (record) {
    kv_last_locations2 out{};
    for (size_t k = 0; k < 6; ++k) put_location(&out.devices[k], pack.devices[k]);
    put_pack_tail(out.status, &out.payload_length, out.payload, pack);
    *record = out;
  }
  return 1;
}

uint8_t kv_get_last_distances(kv_last_distances* buffer) {
  last_ultrasound_ranges ranges{};
  uint8_t ok = 0;
  mb_read_last_ultrasound_ranges(kAtPort, 0, &ranges, &ok);
  if (!kv_result(ok)) return 0;
  if (buffer) {
    kv_last_distances out{};
    out.count = ranges.count;
    const bool swap = inverse_system();
    for (size_t k = 0; k < std::size(out.entries); ++k) {
      const distance_entry& e = ranges.entries[k];
      kv_distance& d = out.entries[k];
      d.first_address = swap ? e.second : e.first;
      d.first_head = swap ? e.second_channel : e.first_channel;
      d.second_address = swap ? e.first : e.second;
      d.second_head = swap ? e.first_channel : e.second_channel;
      d.distance = whole_number(e.distance);
      d.byte8 = e.zero;
    }
    *buffer = out;
  }
  return 1;
}

uint8_t kv_send_user_payload_data(uint8_t address, const kv_user_payload_data* record) {
  if (kv_modem_identity_read()) return 0;
  // Only a modem relays a payload to another device; any other unit takes it itself.
  const uint8_t target = type_is_modem(kv_modem_identity().device_type) ? address : kAtPort;
  user_payload_send send{};
  if (record) {
    send.length = record->length;
    std::memcpy(send.data, record->data, std::min<size_t>(record->length, sizeof(send.data)));
  }
  uint8_t ok = 0;
  if (record) user_payload_send_request(target, &send, &ok);
  return kv_result(ok);
}

uint8_t kv_get_user_payload_data(kv_user_payload* record) {
  if (kv_modem_identity_read()) return 0;
  user_payload_fetch fetched{};
  uint8_t ok = 0;
  user_payload_fetch_request(kAtPort, &fetched, &ok);
  if (!kv_result(ok)) return 0;
  if (fetched.length == 0) {
    kv_set_last_error(kKvNothingToReturn);
    return 0;
  }
  if (record) std::memcpy(record, &fetched, sizeof(*record));
  return 1;
}

uint8_t kv_get_stream_data(kv_stream_data* record) {
  stream_log log{};
  uint8_t ok = 0;
  mb_read_stream_log(kAtPort, &log, &ok);
  if (!kv_result(ok)) return 0;
  if (record) {
    kv_stream_data out{};
    // The record has room for 16 entries; a count beyond them would send a reader
    // past its end.
    out.count = std::min<uint8_t>(log.entry_count, std::size(out.entries));
    for (size_t i = 0; i < out.count; ++i) {
      out.entries[i].length = log.entries[i].length;
      out.entries[i].kind = log.entries[i].kind;
      std::memcpy(out.entries[i].data, log.entries[i].payload, sizeof(out.entries[i].data));
    }
    *record = out;
  }
  return 1;
}

uint8_t kv_parse_radio_packet(const uint8_t* bytes, kv_radio_packet* result) {
  if (!bytes || !result) return 1;
  // The decoder takes a whole 256-byte packet buffer; the caller's holds n + 1 bytes.
  const uint8_t length = bytes[0];
  uint8_t packet[256] = {};
  std::memcpy(packet, bytes + 1, length);
  const uint8_t kind = radio_packet_decode(packet, length);
  result->kind = kind;
  const radio_packet_records& records = radio_packet_records_instance();
  switch (kind) {
    case 1: std::memcpy(result->record, &records.location, sizeof(records.location)); break;
    case 2: std::memcpy(result->record, &records.telemetry, sizeof(records.telemetry)); break;
    case 3: std::memcpy(result->record, &records.user_payload, sizeof(records.user_payload)); break;
    default: break;
  }
  return 1;
}

uint8_t kv_parse_stream_record(const kv_stream_entry* entry, const void** record) {
  if (!entry || entry->kind != kStreamPacketKind) return 0;
  // The decoders read up to the bound whatever the packet's length says; they read this
  // zero-padded copy, never past the caller's entry.
  uint8_t packet[kParseBound + 1] = {};
  std::memcpy(packet, entry->data, std::min<size_t>(entry->length, sizeof(entry->data)));
  const uint16_t type_code = load_le<uint16_t>(packet + 2);
  const void* decoded = parse_streaming_packet(type_code, packet, kParseBound);
  if (record) *record = decoded;
  return 1;
}

}  // extern "C"
