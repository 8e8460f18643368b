// Pure decoders of captured device data: the kubrel robot's payloads (entries of the
// user payload ring) and raw radio packets.
#pragma once

#include <cstdint>

#include "tessaro.h"

namespace tessaro {

// Payload type codes of the kubrel robot.
constexpr uint16_t kKubrelMain = 0x3101;   // lidars, telemetry and location
constexpr uint16_t kKubrelExtra = 0x3103;  // location with an extra word

// Bytes 2-3 of a ring entry.
uint16_t payload_type_code(const uint8_t* entry);

// Each takes a 129-byte ring entry. The telemetry and lidar decoders answer true (and
// fill the record) for the main payload only.
bool kubrel_telemetry_decode(const uint8_t* entry, kubrel_telemetry* record);
bool kubrel_lidars_decode(const uint8_t* entry, kubrel_lidars* record);
// 1: a location from the main payload, 3: a location and extra word, 0: no location.
uint8_t kubrel_location_decode(const uint8_t* entry, kubrel_location* record);
// 2 after filling the extra word, 0 when the entry has none.
uint8_t kubrel_location_extra_decode(const uint8_t* entry, kubrel_location* record);

// The decoder's records, one of each kind: a decode overwrites the one of its kind and
// the caller copies it out at once.
struct radio_packet_records {
  radio_location location;
  radio_telemetry telemetry;
  radio_user_payload user_payload;
};
radio_packet_records& radio_packet_records_instance();

// Classifies a packet of length bytes (byte 3 the sender, byte 4 the kind letter) and
// fills the record of its kind: 1 location, 2 telemetry, 3 user payload, 0 none. Only the
// packet's own bytes are read; record bytes whose source lies past the packet are 0.
uint8_t radio_packet_decode(const uint8_t* packet, uint8_t length);

}  // namespace tessaro
