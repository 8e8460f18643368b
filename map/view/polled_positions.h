// Positions that reach the map besides the live stream (live_positions.h): the coordinates
// pack that the modem is polled for (six position records, a highlight byte and a short
// user payload). Each record becomes an update of the device's map item; nothing is
// reported, unusable records are skipped. GUI thread only.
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
inline constexpr size_t kPackPayloadOffset = 226;
inline constexpr size_t kPackPayloadMax = 127;

// The payload bytes that may be read of a pack of which `received` bytes arrived: the
// length byte, at most 127, and never past what arrived.
size_t pack_payload_length(const devices_coordinates_pack& pack, size_t received);

// The pack the library decoded, applied to the view's device items; received: how many of
// the pack's bytes hold what arrived (the whole pack as the library hands it over).
void apply_devices_coordinates_pack(trobot_map_view& view, const devices_coordinates_pack& pack,
                                    size_t received = sizeof(devices_coordinates_pack));

}  // namespace vz
