/*
 * Takes relayed radio packets apart and hands their contents to the map, the device links, the
 * logs and the stream processor. Packets run from drain through dispatch, which has the library
 * decode them and picks position, payload or embedded by kind; fused records found in embedded
 * packets go on to relay_imu_fusion. Positions and sample payloads share a per-address state, by
 * which a missing sample stream is noticed and restarted. The RHU feed is a separate path that
 * turns modem coordinates into frames for a USB port and counts what became of them.
 */
#include "live/stream/radio_relay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/settings/global_params.h"
#include "live/live_links.h"
#include "live/log/loggers.h"
#include "live/stream/fix_rate.h"
#include "live/stream/gap_fill.h"
#include "live/stream/live_clock.h"
#include "live/stream/position_rules.h"
#include "live/stream/stream_processor.h"
#include "live/stream/stream_state.h"
#include "live/stream/stream_supervisors.h"
#include "live/stream/time_sync.h"
#include "live/trackers/comeback.h"
#include "live/trackers/device_health.h"
#include "live/trackers/fix_buffers.h"
#include "wire/bytes.h"
#include "wire/crc16.h"
#include "wire/misc_commands.h"
#include "wire/stream_types.h"

namespace vz {

namespace {

using tessaro::byte_view;

constexpr uint8_t kKindPosition = 1, kKindPayload = 2, kKindEmbedded = 3;
constexpr uint16_t kImuSamplesPayload = 0x3203;
constexpr double kImuSamplePeriodMs = 9.615385;
constexpr int kDistanceEntries = 6;
// Line type 41 codes of the relayed records that are logged as text.
constexpr int32_t kCodeFixBatch2d = 136, kCodeFixBatch3d = 137, kCodeOwnFix = 138;
// Whole stream packets (header, payload, CRC) of the fused and raw inertial records with
// 64-bit stamps; shorter ones are cut off and ignored.
constexpr int32_t kFusedPacketLength = 5 + 46 + 2, kRawPacketLength = 5 + 36 + 2;
// Byte 257 of a relayed record: the packet came from the modem's own radio.
constexpr size_t kOwnRadioFlag = 256;

// A class derived from the main processor counts as main too. Such a processor skips the stamp
// guard and the stream statistics in relay_imu_fusion.
bool is_main(const tstream_process_class& p) { return dynamic_cast<const tstream_process_main*>(&p) != nullptr; }

void log_relay_text(int32_t code, const std::string& text) {
  log_record r;
  r.line_type = kLineStream;
  r.code = code;
  r.time = live_now();
  r.text = text;
  live_links().log->insert(std::move(r));
}

}  // namespace

// Builds the 57-byte frame, little-endian: the stamp at 8 to 15 and the coordinates at 16 to 27,
// negative ones as two's complement. Bytes 28 to 54 keep the zeros of the initialiser, and the CRC
// over the first 55 bytes fills the last two.
std::array<uint8_t, kRhuFeedFrameSize> rhu_feed_frame(uint8_t address, int64_t stamp, int32_t x, int32_t y, int32_t z) {
  std::array<uint8_t, kRhuFeedFrameSize> f{};
  const uint8_t head[] = {0xFF, 0x10, 0x21, 0x11, 0x00, 0x00, 0x30};
  std::copy(std::begin(head), std::end(head), f.begin());
  f[7] = address;
  tessaro::store_le<uint64_t>(&f[8], uint64_t(stamp));
  tessaro::store_le<uint32_t>(&f[16], uint32_t(x));
  tessaro::store_le<uint32_t>(&f[20], uint32_t(y));
  tessaro::store_le<uint32_t>(&f[24], uint32_t(z));
  tessaro::crc16_append(f.data(), 55);
  return f;
}

void radio_relay::drain(tstream_process_class& p, const radio_4modem* packets, int32_t count) {
  for (int32_t i = 0; i < count; ++i) dispatch(p, packets[i]);
}

void radio_relay::dispatch(tstream_process_class& p, const radio_4modem& packet) {
  // Such a packet goes back to the device as its length byte followed by its data, so 20 data
  // bytes make a payload of 21. It is still decoded below like the others.
  if (packet.data[kOwnRadioFlag]) {
    std::vector<uint8_t> payload(size_t(packet.length) + 1);
    payload[0] = packet.length;
    std::memcpy(payload.data() + 1, packet.data, packet.length);
    links->send_misc_command(tessaro::protocol::misc::kRelayRadioPacket, payload);
  }
  kv_radio_packet decoded{};
  kv_parse_radio_packet(&packet.length, &decoded);
  switch (decoded.kind) {
    case kKindPosition: position(decoded.record); break;
    case kKindPayload: payload(decoded.record); break;
    case kKindEmbedded: embedded(p, decoded.record, packet.length); break;
    default: break;
  }
}

// Kind 1: address, x, y, z (int32 mm), quality (bit 7: invalid), device stamp (int64), six
// {beacon address, distance u16}.
void radio_relay::position(const uint8_t* record) {
  const byte_view r(record, sizeof(radio_location));
  const int32_t address = r.u8(0);
  const int32_t x = r.i32(1), y = r.i32(5), z = r.i32(9);
  const uint8_t quality = r.u8(13);
  const int64_t stamp = r.i64(14);
  map_position_update u;
  u.x = x / 1000.0, u.y = y / 1000.0, u.z = z / 1000.0;
  u.style = 8;
  // The top bit is a flag and must not reach the figure: 0xD5 is shown as 85, and its set bit
  // makes mark_heard below report the position as not valid.
  u.quality = quality & 0x7F;
  u.kind = 1;
  live_links().map->update_device_position(address, u);
  if (links->device_exists(address)) {
    links->mark_heard(address, (quality & 0x80) == 0);
    imu_payload_state& s = payload_[size_t(address)];
    // The flag is cleared at each position and set by a sample payload. Two positions with no
    // payload between them therefore ask for the stream again, as does the first position of a
    // device that has sent no samples.
    if (!s.stream_seen) links->send_misc_command(tessaro::protocol::misc::kRestartImuStream, {});
    s.stream_seen = false;
  }
  std::vector<distance_pair> pairs;
  for (int k = 0; k < kDistanceEntries; ++k) {
    const size_t at = 22 + 3 * size_t(k);
    const int32_t beacon = r.u8(at);
    // Beacon address 0 marks an empty slot. It is skipped rather than ending the loop, so used
    // slots may follow it.
    if (beacon != 0) pairs.push_back({beacon, address, float(r.u16(at + 1))});
  }
  if (!pairs.empty()) links->store_distance_pack(pairs);
  links->imu_log_position(address, stamp, x, y, z);
}

// Kind 2: address, length, then the payload: type u16, sequence, sub-type, data.
void radio_relay::payload(const uint8_t* record) {
  const byte_view r(record, sizeof(radio_telemetry));
  const int32_t address = r.u8(0);
  const int32_t length = r.u8(1);
  const byte_view pl(record + 2, size_t(length));
  if (length < 2 || pl.u16(0) != kImuSamplesPayload) return;
  if (!links->device_exists(address)) return;
  imu_payload_state& s = payload_[size_t(address)];
  s.stream_seen = true;
  const int32_t sequence = pl.u8(2);
  // The sequence is one byte, so 0 follows 255, and the initial -1 makes 0 the first number
  // expected. After a gap the new number is taken over and the payload still used, so one gap asks
  // for one restart.
  if (sequence != ((s.last_sequence + 1) & 0xFF))
    links->send_misc_command(tessaro::protocol::misc::kRestartImuStream, {});
  s.last_sequence = sequence;
  // Sub-type 1 carries only a new time base. Samples in later payloads are counted from it until
  // the next one comes.
  if (pl.u8(3) == 1) {
    s.time_base = pl.u32(4);
    s.samples_since_base = 0;
    return;
  }
  // A sample is 12 bytes, three gyro and three accelerometer values of 16 bits, after a 4-byte
  // head: a length of 28 gives 2 samples. An incomplete sample at the end is dropped.
  const int samples = std::max(length - 4, 0) / 12;
  for (int i = 0; i < samples; ++i) {
    // The clock is measured only at the first sample after a new time base, where the device's own
    // time and the sample count refer to the same moment.
    if (s.samples_since_base == 0) {
      if (!s.has_reference) {
        s.has_reference = true;
        s.reference = s.time_base;
        s.samples_since_reference = 0;
      } else if (int64_t(s.time_base) - int64_t(s.reference) > 3000) {
        // The device clock against the PC's sample period, measured over more than 3 s.
        if (s.samples_since_reference > 0) {
          const double elapsed = double(int64_t(s.time_base) - int64_t(s.reference));
          // The old factor cancels out, so the result is the device time over the nominal time:
          // 3100 ms over 320 samples (3076.9 ms) gives about 1.0075. Lost samples push the ratio
          // up; outside the limits below, the former factor stays.
          const double factor = s.clock_factor * elapsed /
                                (double(s.samples_since_reference) * kImuSamplePeriodMs * s.clock_factor);
          if (factor >= 0.8 && factor < 1.2) s.clock_factor = float(factor);
        }
        // The reference moves on even when the ratio was refused, so a bad span does not spoil the
        // next measurement.
        s.reference = s.time_base;
        s.samples_since_reference = 0;
      }
    }
    const double period = kImuSamplePeriodMs * s.clock_factor;
    // Each time is worked out from the base instead of adding rounded periods, which would let the
    // rounding error grow: at factor 1, the sample with index 10 lies 96 ms after the base.
    const int64_t time = int64_t(s.time_base) + std::llround(period * double(s.samples_since_base));
    ++s.samples_since_base;
    ++s.samples_since_reference;
    const size_t at = 4 + 12 * size_t(i);
    std::array<int16_t, 3> gyro{}, accel{};
    for (size_t k = 0; k < 3; ++k) {
      // The gyro value is scaled and rounded, 1000 becoming 122, while the accelerometer value
      // passes unchanged.
      gyro[k] = int16_t(std::lround(pl.i16(at + 2 * k) * 0.122));
      accel[k] = pl.i16(at + 6 + 2 * k);
    }
    links->imu_log_sample(address, time, gyro, accel);
    links->note_stream_activity(address);
  }
}

// Kind 3: the radio packet's length, the embedded packet's length, then the embedded
// stream packet from its 0xFF byte.
void radio_relay::embedded(tstream_process_class& p, const uint8_t* record, int32_t radio_length) {
  // The record holds the radio packet's bytes from its byte 5 on; the embedded packet
  // starts at byte 6 and cannot reach past the radio packet.
  const int32_t available = std::clamp(radio_length - 6, 0, int32_t(sizeof(radio_user_payload)) - 2);
  const int32_t length = record[1];
  const uint8_t* packet = record + 2;
  // The length tests come first, so that the four head bytes are read only when the packet holds
  // them.
  if (length > available || length < 4 || packet[0] != 0xFF || packet[1] != 'G' || packet[3] != 0) return;
  const uint8_t code = packet[2];
  switch (code) {
    case 0x85:
    case 0x86:
    case 0x87: {
      if (length < kFusedPacketLength) return;
      const void* decoded =
          parse_streaming_packet(tessaro::protocol::stream_type::kProcessedImuRealtime, packet, length - 1);
      if (!decoded) return;
      processed_imu r;
      std::memcpy(&r, decoded, sizeof r);
      // Marks the stamp as real time whatever the decoder left there. Without it relay_imu_fusion
      // would skip the stamp guard, the fix rate and the comeback tracking.
      r.realtime_stamp = 1;
      // The code handed on is the packet's own code byte in decimal: 0x85 is 133, 0x86 is 134 and
      // 0x87 is 135. Only 0x85 updates the last fusion address, and only 0x86 counts as the second
      // kind.
      if (code == 0x85) {
        last_fusion_address_ = r.address;
        relay_imu_fusion(p, 133, r, false);
      } else if (code == 0x86) {
        relay_imu_fusion(p, 134, r, true);
      } else {
        relay_imu_fusion(p, 135, r, false);
      }
      return;
    }
    case 0x88:
    case 0x89: {
      std::string text;
      bool three_d = false;
      // A packet may be as short as 4 bytes here, so the address byte is read only if it is there;
      // otherwise address 0 is asked for.
      const int64_t reference = links->newest_fix_ms(length > 5 ? packet[5] : 0);
      if (fix_buffers().decode_packet(text, three_d, packet, length, reference))
        log_relay_text(three_d ? kCodeFixBatch3d : kCodeFixBatch2d, text);
      return;
    }
    case 0x8A: {
      const std::string text = own_fix_text(packet, length);
      if (!text.empty()) log_relay_text(kCodeOwnFix, text);
      // The packet is accounted even when it gave no text to log.
      fix_rates().own_fix_account(packet, length);
      return;
    }
    case 0x83: {
      if (length < kRawPacketLength) return;
      const void* decoded =
          parse_streaming_packet(tessaro::protocol::stream_type::kRawImuRealtime, packet, length - 1);
      if (!decoded) return;
      raw_imu r;
      std::memcpy(&r, decoded, sizeof r);
      p.append_raw_imu(r, 131);
      return;
    }
    default: return;
  }
}

// Takes one fused record through the stamp guard and the statistics and then queues it on the
// processor. For a main processor only the queueing remains.
void radio_relay::relay_imu_fusion(tstream_process_class& p, uint16_t code, const processed_imu& r, bool second_kind) {
  const bool main = is_main(p);
  const int64_t stamp = int64_t(r.timestamp_ms);
  int32_t guard = -1;
  int64_t guarded = stamp;
  int32_t modulus = 0;
  const int32_t counter = gap_fill::frame_counter(r, modulus);
  if (gparams().stream_stamp_guard_ms > 0 && r.realtime_stamp && !main) {
    int64_t corrected = stamp, expected = stamp;
    const int32_t verdict = stream_stamp_guard().check(&p, r.address, counter, modulus, stamp,
                                                       gap_fill::guard_settings(), corrected, expected);
    // The guard value in the entry is 0 for a stamp kept or relocked, 1 for a replaced one, and -1
    // when the guard did not run or gave another verdict.
    if (verdict == kGuardKept || verdict == kGuardRelocked) guard = 0;
    if (verdict == kGuardReplaced) {
      guard = 1;
      guarded = corrected;
    }
  }
  const double now = live_now();
  if (!main && !second_kind) {
    stream_status().note_rhu_hears();
    // The rate is counted on the guarded stamp, so a replaced stamp does not distort it; records
    // with flag bit 0 set are left out.
    if (r.realtime_stamp && !(r.fusion_flags & 1)) fix_rates().fix_rate_add(1, r.address, guarded, live_tick_ms());
  }
  if (!main) {
    if (second_kind)
      stream_gap_fill().note_rhu_frame(&p, p.port_name(), r.address, now);
    else
      stream_gap_fill().note_frame(&p, p.port_name(), r, now);
    if (r.realtime_stamp) {
      comeback().note_stream_frame(datetime_now_ms());
      if (!second_kind) reset_tracking().on_stream_frame(r.address, counter);
    }
  }
  fusion_entry e;
  e.origin = 1;
  e.record = r;
  e.spare = code == 135 ? 1 : 0;
  e.code = code;
  e.restored = second_kind ? 1 : 0;
  // The record time comes from the stamp as received; the guard's correction travels separately in
  // the entry's stamp field.
  e.time = time_sync().record_time(stamp, r.realtime_stamp != 0);
  e.arrival_ms = pc_clock_ms();
  e.stamp = guarded;
  e.guard = guard;
  p.append_fusion(e);
}

void radio_relay::rhu_feed_send(const rovik_coordinates& r) {
  if (!feed_on_) return;
  // The mobile beacon's own fixes go to the RHU by radio; the modem's are held back.
  if (gparams().rovik_only_source) {
    ++held_back;
    return;
  }
  // Records without a real-time stamp or with flag bit 0 set are dropped without being counted.
  // The held-back count above is taken before this test, so it can include such records.
  if (!r.realtime_stamp || (r.flags & 1)) return;
  std::string port;
  if (!links->rhu_port(port)) {
    ++no_rhu;
    return;
  }
  const auto frame = rhu_feed_frame(r.address, int64_t(r.timestamp_ms), r.x_mm, r.y_mm, r.z_mm);
  if (kv_port_write_raw_by_name(port.c_str(), frame.data(), uint32_t(frame.size())))
    ++sent;
  else
    ++failed;
}

std::string radio_relay::rhu_feed_text() const {
  std::string t = std::string("rhufeed=") + (feed_on_ ? "1" : "0") + " sent=" + std::to_string(sent) +
                  " failed=" + std::to_string(failed) + " no_rhu=" + std::to_string(no_rhu);
  bool any_unused = false;
  const double now = live_now();
  // Stops at the first address whose modem fixes may not be used at this moment. With
  // rovik_only_source off there is none, and the notice stays away.
  for (int a = 0; a < 256 && !any_unused; ++a) any_unused = !modem_position_usable(gparams(), own_fixes(), a, now);
  if (any_unused)
    t += " | OFF by rovik_only_source=1: the modem fixes are not carried (held back " + std::to_string(held_back) +
         "); the RHU takes the rovik's own 0x008A by radio";
  return t;
}

void radio_relay::reset() {
  feed_on_ = false;
  sent = failed = no_rhu = held_back = 0;
  last_fusion_address_ = -1;
  // Back to the initial state, each device is expected to start at sequence 0 again and its clock
  // factor is measured anew from 1. The links stay as they were set.
  payload_ = {};
}

radio_relay& relay() {
  static radio_relay r;
  return r;
}

}  // namespace vz
