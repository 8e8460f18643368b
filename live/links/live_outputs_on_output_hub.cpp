/*
 * Converts live positions, IMU samples, distances and payloads to the output hub's types and
 * passes them on. The hub is looked up at each call and may be null, in which case nothing is
 * sent. Positions and IMU samples are noted in book_ before that lookup, so the book stays current
 * without a hub. Output notices take a separate path, to the message list and the events log.
 */
#include "live/links/live_outputs_on_output_hub.h"

#include <algorithm>
#include <cstring>

#include "base/logs/events_log.h"
#include "base/settings/global_params.h"

namespace vz {

// The length is tested while still signed: a negative one cast to size_t would become a huge size.
void live_outputs_on_output_hub::output_stream_packet(const uint8_t* payload, int32_t length) {
  output_hub* hub = hub_();
  if (hub && payload && length > 0) hub->output_stream_packet(0, payload, size_t(length), nullptr, 0);
}

void live_outputs_on_output_hub::output_rovik_position(const rovik_output& p) {
  // A fix without coordinates leaves the last known position standing.
  if (!(p.flags & kPosFlagsBit0))
    book_.note_position(p.address, {.x = float(p.x), .y = float(p.y), .z = float(p.z),
                                    .flags = position_flags(p.flags), .angle = float(p.yaw),
                                    .has_velocity = uint8_t(p.has_velocity), .vx = p.vx, .vy = p.vy, .vz = p.vz},
                        true, gparams().rhu_silence_ms);
  // The hub gets the fix even when the book skipped it; the flags passed along tell the two cases
  // apart.
  if (output_hub* hub = hub_())
    hub->output_rovik_position(0, p.address, uint64_t(p.stamp), p.real_time, float(p.x), float(p.y), float(p.z),
                               position_flags(p.flags), float(p.yaw), p.has_velocity, p.vx, p.vy, p.vz);
}

// Fills one half of the sample, fused or raw, and leaves the other at its defaults; m.raw tells a
// reader which half counts.
void live_outputs_on_output_hub::output_imu(const imu_output& s) {
  imu_sample m;
  m.address = uint8_t(s.address);
  m.raw = s.fused ? 0 : 1;
  if (s.fused) {
    m.pos_x = s.position_mm[0], m.pos_y = s.position_mm[1], m.pos_z = s.position_mm[2];
    m.quat_w = s.quaternion[0], m.quat_x = s.quaternion[1], m.quat_y = s.quaternion[2], m.quat_z = s.quaternion[3];
    m.vel_x = s.velocity[0], m.vel_y = s.velocity[1], m.vel_z = s.velocity[2];
    m.acc_x = s.accel[0], m.acc_y = s.accel[1], m.acc_z = s.accel[2];
  } else {
    // The nine raw values come as three triples: accelerometer at 0 to 2, gyroscope at 3 to 5,
    // compass at 6 to 8.
    m.accel_x = s.raw[0], m.accel_y = s.raw[1], m.accel_z = s.raw[2];
    m.gyro_x = s.raw[3], m.gyro_y = s.raw[4], m.gyro_z = s.raw[5];
    m.compass_x = s.raw[6], m.compass_y = s.raw[7], m.compass_z = s.raw[8];
  }
  book_.note_imu(m);
  if (output_hub* hub = hub_()) hub->output_imu(0, s.address, uint64_t(s.stamp), s.real_time, m);
}

void live_outputs_on_output_hub::output_telemetry(int32_t address, int32_t supply_mv, int32_t rssi_dbm) {
  if (output_hub* hub = hub_())
    hub->output_telemetry(0, {.address = uint8_t(address), .vbat_mv = supply_mv, .rssi_dbm = rssi_dbm});
}

// The first four beacons the record names, in its order.
void live_outputs_on_output_hub::output_raw_distances(const raw_distances& r) {
  output_hub* hub = hub_();
  if (!hub) return;
  raw_distances_sample sample;
  sample.rovik = r.address;
  size_t filled = 0;
  // Reads at most 16 entries, whatever count the record states.
  const int count = std::min<int>(r.count, 16);
  for (int i = 0; i < count && filled < sample.beacons.size(); ++i) {
    // An entry with address 0 names no beacon and takes no place: addresses 5, 0, 7 fill places 0
    // and 1 with 5 and 7.
    if (r.distances[i].address == 0) continue;
    sample.beacons[filled++] = {r.distances[i].address, r.distances[i].distance_mm};
  }
  hub->output_raw_distances(0, sample);
}

// Copies the pairs place by place, keeping those with address 0 where they are, and passes on the
// caller's slot where the other outputs here give 0.
void live_outputs_on_output_hub::output_collected_distances(const raw_distances_entry& e, int slot) {
  output_hub* hub = hub_();
  if (!hub) return;
  raw_distances_sample sample;
  sample.rovik = e.address;
  for (size_t i = 0; i < sample.beacons.size(); ++i) sample.beacons[i] = {e.pairs[i].other_address, e.pairs[i].distance_mm};
  hub->output_raw_distances(slot, sample);
}

// Translates the map's status bits to output flags, with millimetres always set. A status of 6
// sets both other flags, 4 sets only kPosFlagsBit7, and bits other than 2 and 4 are ignored.
position_flags map_position_flags(uint32_t status) {
  position_flags f = kPosMillimetres;
  if (status & 2) f |= kPosFlagsBit0;
  if (status & 4) f |= kPosFlagsBit7;
  return f;
}

void live_outputs_on_output_hub::map_rovik_position(int32_t address, float x, float y, float z, uint32_t status,
                                          uint32_t angle_bits) {
  float angle = 0;
  // The word holds a float's bit pattern, so it is copied and not converted: 0x3F800000 becomes
  // 1.0, where a cast would give 1065353216.
  std::memcpy(&angle, &angle_bits, sizeof angle);
  // Status bit 2 becomes kPosFlagsBit0, so this is the same rule as in output_rovik_position():
  // such a fix doesn't overwrite the last known position.
  if (!(status & 2))
    book_.note_position(address, {.x = x, .y = y, .z = z, .flags = map_position_flags(status), .angle = angle}, true,
                        gparams().rhu_silence_ms);
  // The call brings no time or velocity of its own, so the book's uptime serves as the stamp and
  // the real time and velocity go out as 0.
  if (output_hub* hub = hub_())
    hub->output_rovik_position(0, address, book_.uptime_ms(), 0, x, y, z, map_position_flags(status), angle, 0, 0, 0,
                               0);
}

void live_outputs_on_output_hub::map_quality(uint16_t word) {
  if (output_hub* hub = hub_()) hub->output_quality(0, word);
}

// Unlike a mobile beacon's fix, this position is noted in the book whatever its status.
void live_outputs_on_output_hub::map_beacon_position(int32_t address, float x, float y, float z, uint32_t status) {
  book_.note_position(address, {.x = x, .y = y, .z = z, .flags = map_position_flags(status)});
  if (output_hub* hub = hub_()) hub->output_beacon_position(0, address, x, y, z, map_position_flags(status));
}

void live_outputs_on_output_hub::user_payload(uint8_t address, const uint8_t* area, int capacity, int start, int length) {
  // A range that doesn't fit the area is dropped whole, not cut: start 60 with length 8 in a
  // capacity of 64 would end at 68. The test also keeps negative values from the size_t casts
  // below.
  if (start < 0 || length <= 0 || start + length > capacity) return;
  if (output_hub* hub = hub_()) hub->output_user_payload(0, address, area, size_t(start), size_t(length), 0);
}

void post_output_notice(const std::string& text, bool failure) {
  constexpr int32_t kOutputsSlot = 310;
  constexpr uint32_t kWarningColour = 0x1158B8, kInfoColour = 0xFF0000;
  // One slot per output, so its recovery takes the place of its failure.
  const int32_t slot = kOutputsSlot + (text.rfind("MQTT", 0) == 0 ? 1 : 0);
  // An outage stays told until the output delivers again: its recovery takes the slot.
  constexpr int32_t kUntilRecoverySeconds = 24 * 3600;
  // A failure stays for 86400 seconds unless replaced, while a recovery in the same slot shows for
  // 10 seconds.
  live_links().messages->post_message(message_list::left, slot, text, failure ? kUntilRecoverySeconds : 10,
                                 failure ? kWarningColour : kInfoColour);
  log_event("outputs", text);
}

}  // namespace vz
