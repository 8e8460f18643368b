/*
 * Passes each datum to up to three outputs. The UDP stream gets typed records with positions in
 * millimetres, while HTTP and MQTT get JSON items built from the original values if their switch
 * and data mask ask for them. The same-as-modem setting splits the UDP side: without it own_stream
 * lets the separate records through, with it output_stream_packet repeats whole packets instead.
 * Positions and qualities also share a mark per address, kept in the UDP sender.
 */
#include "live/outputs/output_hub.h"

#include <algorithm>
#include <cstring>

#include "base/settings/global_params.h"
#include "live/outputs/http_output.h"
#include "live/outputs/json_items.h"
#include "live/outputs/mqtt_output.h"
#include "live/outputs/udp_stream_output.h"

namespace vz {

bool output_hub::rest_wants(output_data_mask bit) const {
  return settings_.rest_enabled && (uint32_t(settings_.rest_data_mask) & bit);
}

bool output_hub::mqtt_wants(output_data_mask bit) const {
  return settings_.mqtt_enabled && (uint32_t(settings_.mqtt_data_mask) & bit);
}

tudp_stream_thread* output_hub::own_stream(int slot) const {
  // Null has two causes, this mode or no sender for the slot; either way callers skip only the UDP
  // part and go on to HTTP and MQTT.
  if (settings_.udp_stream_same_as_modem) return nullptr;
  return udp_.sender(slot);
}

void output_hub::output_rovik_position(int slot, int32_t address, uint64_t stamp, uint8_t realtime, float x, float y,
                                       float z, const position_flags& flags, float angle, uint8_t has_velocity,
                                       int16_t vx, int16_t vy, int16_t vz) {
  if (tudp_stream_thread* s = own_stream(slot)) {
    // Clearing the mark lets the next quality of this address through in output_quality, which
    // sets it again; further ones wait for another position.
    s->set_quality_sent(address, false);
    rovik_position_item p{metres_to_mm(x), metres_to_mm(y), metres_to_mm(z), angle, flags, stamp, realtime,
                          has_velocity, vx, vy, vz};
    s->queue(udp_stream_item{address, p});
  }
  const bool rest = rest_wants(kMaskRovikPosition), mqtt = mqtt_wants(kMaskRovikPosition);
  if (!rest && !mqtt) return;
  json_item item = rovik_position_json(address, stamp, realtime, x, y, z, flags, angle, has_velocity, vx, vy, vz);
  // The HTTP output comes first because the move into the MQTT output leaves the item spent.
  if (rest) rest_.enqueue(item);
  if (mqtt) mqtt_.enqueue(std::move(item));
}

void output_hub::output_beacon_position(int slot, int32_t address, float x, float y, float z,
                                        const position_flags& flags) {
  if (tudp_stream_thread* s = own_stream(slot))
    s->queue(udp_stream_item{address, beacon_position_item{metres_to_mm(x), metres_to_mm(y), metres_to_mm(z), flags}});
  // The flags travel only in the UDP record; the JSON form of a beacon position has none.
  if (rest_wants(kMaskBeaconPosition)) rest_.enqueue(beacon_position_json(address, x, y, z));
  if (mqtt_wants(kMaskBeaconPosition)) mqtt_.enqueue(beacon_position_json(address, x, y, z));
}

void output_hub::output_imu(int slot, int32_t address, uint64_t stamp, uint8_t realtime, imu_sample sample) {
  if (tudp_stream_thread* s = own_stream(slot)) s->queue(udp_stream_item{address, imu_item{stamp, realtime, sample}});
  if (rest_wants(kMaskImu)) rest_.enqueue(imu_json(address, stamp, realtime, sample));
  if (mqtt_wants(kMaskImu)) mqtt_.enqueue(imu_json(address, stamp, realtime, sample));
}

void output_hub::output_raw_distances(int slot, raw_distances_sample sample) {
  // The UDP record takes the sample whole, while the JSON builder drops entries with beacon
  // address 0.
  if (tudp_stream_thread* s = own_stream(slot)) s->queue(udp_stream_item{sample.rovik, sample});
  if (rest_wants(kMaskRawDistances)) rest_.enqueue(raw_distances_json(sample));
  if (mqtt_wants(kMaskRawDistances)) mqtt_.enqueue(raw_distances_json(sample));
}

void output_hub::output_telemetry(int slot, telemetry_sample sample) {
  if (tudp_stream_thread* s = own_stream(slot)) s->queue(udp_stream_item{sample.address, sample});
  if (rest_wants(kMaskTelemetry)) rest_.enqueue(telemetry_json(sample));
  if (mqtt_wants(kMaskTelemetry)) mqtt_.enqueue(telemetry_json(sample));
}

void output_hub::output_quality(int slot, uint16_t word) {
  const int address = word & 0xFF;
  if (tudp_stream_thread* s = own_stream(slot); s && !s->quality_sent(address)) {
    s->set_quality_sent(address, true);
    s->queue(udp_stream_item{address, word});
  }
  if (rest_wants(kMaskQuality)) rest_.enqueue(quality_json(word));
  if (mqtt_wants(kMaskQuality)) mqtt_.enqueue(quality_json(word));
}

void output_hub::output_user_payload(int slot, uint8_t address, const uint8_t* data, size_t offset, size_t length,
                                     uint8_t forwarded) {
  // The length includes the stamp, so a shorter one would wrap around in the subtraction below. A
  // length of just the stamp passes and gives an empty payload.
  if (!data || length < kUserPayloadStamp) return;
  // In this mode the forwarded payload also arrives as a modem packet and would go out twice.
  if (forwarded && settings_.udp_stream_same_as_modem) return;
  // The sender is asked for directly, since own_stream would also hold back payloads that are not
  // forwarded in same-as-modem mode.
  tudp_stream_thread* s = udp_.sender(slot);
  if (!s) return;
  user_payload_item u;
  // With length 20 and an 8-byte stamp, n is 12. A payload too long for the record is cut to fit,
  // but the stamp is still read from the end of the source and so survives.
  const size_t n = std::min(length - kUserPayloadStamp, u.data.size());
  std::memcpy(u.data.data(), data + offset, n);
  std::memcpy(u.stamp.data(), data + offset + length - kUserPayloadStamp, kUserPayloadStamp);
  u.length = uint16_t(n);
  s->queue(udp_stream_item{address, u});
}

void output_hub::output_stream_packet(int slot, const uint8_t* head, size_t head_length, const uint8_t* tail,
                                      size_t tail_length) {
  if (!settings_.udp_stream_same_as_modem) return;
  tudp_stream_thread* s = udp_.sender(slot);
  verbatim_item v;
  // A packet that does not fit is dropped whole, never cut. A null part is accepted only with
  // length 0, and the copies below then skip it.
  if (!s || head_length + tail_length > v.bytes.size() || (head_length && !head) || (tail_length && !tail)) return;
  if (head_length) std::memcpy(v.bytes.data(), head, head_length);
  if (tail_length) std::memcpy(v.bytes.data() + head_length, tail, tail_length);
  v.length = uint16_t(head_length + tail_length);
  // No address is passed in with a whole packet, so the record carries 0.
  s->queue(udp_stream_item{0, v});
}

}  // namespace vz
