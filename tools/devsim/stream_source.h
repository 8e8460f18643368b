// The packets a modem streams on its own: moving mobile-beacon positions, beacon
// coordinates, telemetry, quality, inertial data and distances, built deterministically,
// and a sender that puts them on the line at their own rates or back-to-back.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "wire/bytes.h"

namespace devsim {

class pty_link;

// Little-endian payload writer.
class payload_writer {
 public:
  payload_writer& u8(uint32_t v) {
    bytes.push_back(uint8_t(v));
    return *this;
  }
  payload_writer& u16(uint32_t v) { return put(uint16_t(v)); }
  payload_writer& u32(uint32_t v) { return put(v); }
  payload_writer& u64(uint64_t v) { return put(v); }
  payload_writer& i16(int32_t v) { return put(int16_t(v)); }
  payload_writer& i32(int32_t v) { return put(v); }
  payload_writer& fill(size_t count, uint8_t v) {
    bytes.insert(bytes.end(), count, v);
    return *this;
  }
  std::vector<uint8_t> bytes;

 private:
  template <typename T>
  payload_writer& put(T v) {
    bytes.resize(bytes.size() + sizeof(T));
    tessaro::store_le(bytes.data() + bytes.size() - sizeof(T), v);
    return *this;
  }
};

// A whole packet: 0xFF, kind, type code, length byte, payload, CRC. The length byte is
// the payload's size unless given (types whose payload does not fit a byte).
std::vector<uint8_t> stream_packet(uint16_t type_code, const std::vector<uint8_t>& payload,
                                   char kind = 'G', int length_byte = -1);

// A sample packet of any type the library knows (a fixed byte pattern of the type's
// length and kind); empty for an unknown type.
std::vector<uint8_t> fixture_packet(uint16_t type_code);

enum class stream_kind {
  positions,      // 0x0001, centimetres
  positions_ext,  // 0x0011, millimetres with the pair's second position and flags
  beacons,        // 0x0002
  telemetry,      // 0x0006
  quality,        // 0x0007
  raw_imu,        // 0x0003
  processed_imu,  // 0x0005
  distances,      // 0x0004
};
std::optional<stream_kind> stream_kind_from_name(const std::string& name);
std::vector<stream_kind> all_stream_kinds();

class sim_network;

// Where the walking mobile beacon is at a step of its walk: a circle of 2 m around (4 m,
// 3 m), a hundredth of it per step; map millimetres, heading in tenths of a degree.
struct circle_point {
  int32_t x_mm, y_mm, z_mm;
  uint16_t heading_tenths;
};
circle_point on_circle(uint32_t step);

// Whom the packets speak of: the mobile beacons that move (the first walks a circle, the
// second is its pair in the extended positions) and the beacons that stand at the room's
// corners.
struct stream_cast {
  std::vector<uint8_t> mobiles = {10, 11};
  std::vector<uint8_t> beacons = {1, 2, 3, 4};
};
// The cast of a network's own listed devices: its mobile beacons move (failing those, its
// first device), its beacons stand. A network that lists no device keeps the built-in cast.
stream_cast cast_of(sim_network& net);
// Gives the modem a map of the cast's beacons, as a site's modem holds one: submaps 1, 2, ...
// of four beacons each in the cast's order, and every beacon located in its submap where
// the stream places it. Without a map the program draws no stationary beacon.
void lay_beacon_submaps(sim_network& net, const stream_cast& cast);

// Deterministic packets: the same kinds and cast give the same bytes, run after run.
class stream_source {
 public:
  explicit stream_source(std::vector<stream_kind> kinds = all_stream_kinds(), stream_cast cast = {});

  // The next packet of one kind; each kind keeps its own moving state. Its device time is
  // `stamp_ms` where given, else one period after the kind's last packet. The beacon list of
  // a cast of more than 16 beacons comes as several packets of 16 beacons in turn.
  std::vector<uint8_t> next(stream_kind kind, std::optional<uint32_t> stamp_ms = std::nullopt);
  // The next packet of the mix: the kinds in turn.
  std::vector<uint8_t> next_in_mix();
  // How often a kind streams in normal mode.
  static uint32_t period_ms(stream_kind kind);
  // The packets of one whole beacon list, and the time between two packets of a kind: the
  // period, shared by the beacon list's packets.
  size_t beacon_packets() const;
  uint32_t gap_ms(stream_kind kind) const;
  const std::vector<stream_kind>& kinds() const { return kinds_; }

  // A scripted walker: from now on the first mobile beacon stands at the pose given (map
  // millimetres at 1.5 m height, heading in degrees counter-clockwise from +x) instead of
  // walking its circle; its distances and fused orientation follow the pose. None goes
  // back to the circle.
  struct walker_pose {
    int32_t x_mm = 0, y_mm = 0;
    double heading_deg = 0;
  };
  void set_pose(std::optional<walker_pose> pose) { pose_ = pose; }

 private:
  struct beacon_spot {
    uint8_t address;
    int32_t x_mm, y_mm, z_mm;
  };

  std::vector<stream_kind> kinds_;
  uint8_t mobile_;
  uint8_t pair_;
  std::vector<beacon_spot> beacons_;
  size_t turn_ = 0;
  uint32_t counts_[8] = {};
  std::optional<walker_pose> pose_;
};

// Sends a source's packets on a pseudo-terminal from a thread of its own.
class stream_sender {
 public:
  stream_sender(pty_link& link, stream_source& source) : link_(link), source_(source) {}
  ~stream_sender() { stop(); }

  // Normal mode sends each kind at its period; a burst fills the line: packets
  // back-to-back, paced at the byte rate of `baud` (8N1: baud / 10 bytes per second).
  void start(bool burst, uint32_t baud = 115200);
  void stop();

  size_t bytes_sent() const { return bytes_.load(); }
  // Every packet sent, oldest first (kept when asked, for tests).
  void keep_sent(bool keep) { keep_ = keep; }
  // One line a packet on the file from now on: the steady clock in nanoseconds as it was
  // handed to the line and as its last byte was written, its type code (hex) and its size,
  // so that a measure can time the way from the wire to the screen. Null stops it.
  void record_times(std::FILE* file) { times_ = file; }
  std::vector<std::vector<uint8_t>> sent() const;

 private:
  void run_burst(uint32_t baud);
  void run_periodic();
  void send(const std::vector<uint8_t>& packet);

  pty_link& link_;
  stream_source& source_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<size_t> bytes_{0};
  bool keep_ = false;
  std::FILE* times_ = nullptr;
  mutable std::mutex sent_lock_;
  std::vector<std::vector<uint8_t>> sent_;
};

}  // namespace devsim
