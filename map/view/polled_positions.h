// Positions that reach the map besides the live stream: the coordinates pack that the
// modem is polled for (six position records, a highlight byte and a short user payload)
// and the one-record twin that stream processing hands over for a mobile beacon. Each
// record becomes an update of the device's map item; nothing is reported, unusable records
// are skipped. GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "tessaro.h"
#include "wire/bytes.h"

namespace vz {

using tessaro::byte_view;

class trobot_map_view;

// The program-wide values of the coordinates packs.
struct coordinates_pack_values {
  // While above 0 no pack is applied; map edits raise it, each device-list check lowers it.
  int32_t hold = 0;
  uint8_t highlight = 0;
  double last_submap_record_time = 0;  // mono_now() seconds; 0 none yet
  struct point {
    float x = 0, y = 0, z = 0;
    uint8_t submap = 0;
  };
  std::array<point, 4> three_points{};
  // Per address: when a pack last carried the device's mark (mono_now() seconds; 0 never).
  std::array<double, 256> pack_mark_time{};
};

// The device painter shows a pack's mark this long.
inline constexpr double kPackMarkSeconds = 2;
// Whether a pack marked the address less than kPackMarkSeconds ago.
bool pack_mark_shown(int32_t address, double now);

coordinates_pack_values& coordinates_pack_state();
// A map edit holds the packs back for this many device-list checks.
void hold_coordinates_packs(int32_t checks);
// One device-list check.
void lower_coordinates_pack_hold();

// Bytes of a pack: six 36-byte records, the highlight byte at 216, the payload length at
// 225 and the payload from 226.
inline constexpr size_t kPackRecordSize = 36;
inline constexpr size_t kPackHighlightOffset = 216;
inline constexpr size_t kPackPayloadLengthOffset = 225;
inline constexpr size_t kPackPayloadOffset = 226;
inline constexpr size_t kPackPayloadMax = 127;

// The payload bytes that may be read of a pack of which `received` bytes arrived: the
// length byte, at most 127, and never past what arrived.
size_t pack_payload_length(const devices_coordinates_pack& pack, size_t received);

// The pack applied to the view's device items; received: how many of the pack's bytes
// arrived (the whole pack when it came decoded).
void apply_devices_coordinates_pack(trobot_map_view& view, const devices_coordinates_pack& pack,
                                    size_t received = sizeof(devices_coordinates_pack));
// A pack as raw bytes; bytes that did not arrive read as 0.
void apply_coordinates_pack_bytes(trobot_map_view& view, const byte_view& bytes);

// One position of a mobile beacon from the stream.
struct stream_position {
  int32_t address = 0;
  int64_t time_ms = 0;  // the device's clock
  int32_t x_mm = 0, y_mm = 0, z_mm = 0;
  uint32_t fix_flags = 0;
  uint8_t quality = 0;
};
// Address at 0, stamp at 8, x, y, z at 16, 20, 24, fix flags at 32, quality at 36.
stream_position decode_stream_position(const byte_view& bytes);
// A fix is usable with bit 0 set and bit 2 clear.
bool fix_flags_usable(uint32_t flags);
void apply_stream_position(trobot_map_view& view, const stream_position& record);

}  // namespace vz
