#include "tools/devsim/stream_source.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "tools/devsim/device_registers.h"
#include "tools/devsim/pty_link.h"
#include "tools/devsim/router_registers.h"
#include "tools/devsim/sim_network.h"
#include "wire/bytes.h"
#include "wire/crc16.h"
#include "wire/stream_types.h"

namespace devsim {

namespace {

namespace st = tessaro::protocol::stream_type;

struct fixture_shape {
  uint16_t code;
  char kind;
  int length;       // payload bytes
  int length_byte;  // -1: the length itself
};

// Lengths as the devices send them; the beacon lists carry three beacons.
constexpr fixture_shape kFixtures[] = {
    {st::kRovikCoordinates, 'G', 16, -1},
    {st::kRovikCoordinates32, 'G', 22, -1},
    {st::kRovikCoordinatesRealtime, 'G', 26, -1},
    {st::kBeaconsCoordinates, 'G', 25, -1},
    {st::kBeaconsCoordinates32, 'G', 43, -1},
    {st::kRawImu, 'G', 32, -1},
    {st::kRawImuRealtime, 'G', 36, -1},
    {st::kRawDistances, 'G', 32, -1},
    {st::kRawDistancesRealtime, 'G', 36, -1},
    {st::kRawDistancesCandidates, 'G', 80, -1},
    {st::kFusionNiaDebug, 'G', 197, -1},
    {st::kFusionIaDebug, 'G', 31, -1},
    {st::kFusionHighRate, 'G', 40, -1},
    {st::kProcessedImu, 'G', 42, -1},
    {st::kProcessedImuRealtime, 'G', 46, -1},
    {st::kTelemetry, 'G', 16, -1},
    {st::kQuality, 'G', 16, -1},
    {st::kRhrTelemetry, 'G', 21, -1},
    {st::kRadioSniffer, 'G', 255, -1},
    {st::kOscilloscope1, 'G', 298, 0},
    {st::kOscilloscope2, 'G', 589, 0},
    {st::kTimingsTrIa, 'J', 44, -1},
    {st::kTimingsV2, 'J', 65, -1},
    {st::kKubrelTelemetry, 'G', 61, -1},
    {st::kRadio4Modem, 'G', 20, -1},
    {st::kRhuTelemetry, 'G', 20, -1},
    {st::kRovikLog1, 'G', 24, -1},
    {st::kRovikLog2, 'G', 24, -1},
    {st::kRovikLog3, 'G', 24, -1},
};

constexpr double kPi = 3.14159265358979323846;

// Where the standing beacons are, in the order they are placed: the room's corners, then
// the middles of its walls; a larger network's further beacons stand in the middles of a
// lattice of 16 x 16 cells over the room.
struct spot {
  int32_t x_mm, y_mm, z_mm;
};
constexpr spot kSpots[] = {{0, 0, 2500},    {8000, 0, 2500},    {8000, 6000, 2500}, {0, 6000, 2500},
                           {4000, 0, 2500}, {8000, 3000, 2500}, {4000, 6000, 2500}, {0, 3000, 2500}};
constexpr size_t kLatticeSide = 16;
spot spot_of(size_t i) {
  if (i < std::size(kSpots)) return kSpots[i];
  const size_t k = (i - std::size(kSpots)) % (kLatticeSide * kLatticeSide);
  // The middles of the lattice's cells, so that none falls on a corner or a wall's middle.
  const auto middle = [](size_t cell, int32_t across) { return int32_t(across * (2 * cell + 1) / (2 * kLatticeSide)); };
  return {middle(k % kLatticeSide, 8000), middle(k / kLatticeSide, 6000), 2500};
}
// A beacon list packet names 16 beacons at most (its payload's length is one byte, and the
// program takes no more from one packet): a larger network's list goes as several packets
// in turn, spread over the list's period.
constexpr size_t kBeaconsPerPacket = 16;
// The raw distances name the first beacons only: their payload's length is one byte too.
constexpr size_t kDistanceBeacons = std::size(kSpots);

template <class Beacon>
int32_t distance_mm(const circle_point& p, const Beacon& b) {
  const double dx = p.x_mm - b.x_mm, dy = p.y_mm - b.y_mm, dz = p.z_mm - b.z_mm;
  return int32_t(std::lround(std::sqrt(dx * dx + dy * dy + dz * dz)));
}

}  // namespace

// The mobile beacon walks a circle of 2 m around (4 m, 3 m), a hundredth of it per step.
circle_point on_circle(uint32_t step) {
  const double a = 2 * kPi * double(step % 100) / 100.0;
  return {int32_t(std::lround(4000 + 2000 * std::cos(a))), int32_t(std::lround(3000 + 2000 * std::sin(a))),
          1500, uint16_t((step % 100) * 36)};
}

std::vector<uint8_t> stream_packet(uint16_t type_code, const std::vector<uint8_t>& body, char kind,
                                   int length_byte) {
  std::vector<uint8_t> p(body.size() + 7);
  p[0] = 0xFF;
  p[1] = uint8_t(kind);
  tessaro::store_le<uint16_t>(p.data() + 2, type_code);
  p[4] = uint8_t(length_byte >= 0 ? length_byte : int(body.size()));
  std::copy(body.begin(), body.end(), p.begin() + 5);
  tessaro::crc16_append(p.data(), body.size() + 5);
  return p;
}

std::vector<uint8_t> fixture_packet(uint16_t type_code) {
  for (const auto& f : kFixtures) {
    if (f.code != type_code) continue;
    std::vector<uint8_t> body(size_t(f.length));
    for (size_t i = 0; i < body.size(); ++i) body[i] = uint8_t(i * 7 + 3 + type_code);
    if (type_code == st::kBeaconsCoordinates || type_code == st::kBeaconsCoordinates32)
      body[0] = 3;  // the beacon count
    return stream_packet(type_code, body, f.kind, f.length_byte);
  }
  return {};
}

std::optional<stream_kind> stream_kind_from_name(const std::string& name) {
  static const std::pair<const char*, stream_kind> names[] = {
      {"positions", stream_kind::positions},   {"positions_ext", stream_kind::positions_ext},
      {"beacons", stream_kind::beacons},       {"telemetry", stream_kind::telemetry},
      {"quality", stream_kind::quality},       {"imu", stream_kind::raw_imu},
      {"pimu", stream_kind::processed_imu},    {"distances", stream_kind::distances},
  };
  for (const auto& [n, k] : names)
    if (name == n) return k;
  return std::nullopt;
}

std::vector<stream_kind> all_stream_kinds() {
  return {stream_kind::positions, stream_kind::positions_ext, stream_kind::beacons,
          stream_kind::telemetry, stream_kind::quality,       stream_kind::raw_imu,
          stream_kind::processed_imu, stream_kind::distances};
}

stream_cast cast_of(sim_network& net) {
  stream_cast cast;
  const std::vector<uint8_t> listed = net.addresses();
  if (listed.empty()) return cast;
  cast.mobiles.clear();
  cast.beacons.clear();
  for (uint8_t address : listed) {
    sim_device* d = net.device(address);
    const uint8_t kind = d ? kind_of_type(d->id().type_code) : uint8_t(kAnyKind);
    if (kind == kRovik) cast.mobiles.push_back(address);
    if (kind == kBeacon) cast.beacons.push_back(address);
  }
  if (cast.mobiles.empty()) cast.mobiles.push_back(listed.front());
  return cast;
}

void lay_beacon_submaps(sim_network& net, const stream_cast& cast) {
  // The masks block: the existence bit of submap n is bit n of the 256 bits from byte 32.
  constexpr uint16_t kRegMasks = 0x5001, kRegSubmapBase = 0x6000;
  constexpr size_t kMasksLength = 128, kExistenceFrom = 32, kMembers = 4, kSubmapLength = 100;
  constexpr size_t kFirstMember = 3, kPlaneW = 68;  // data bytes of a submap's block
  auto* router = net.behaviour<router_registers>();
  std::vector<uint8_t> masks = net.modem().get_register(kRegMasks);
  masks.resize(kMasksLength, 0);
  for (size_t first = 0; first < cast.beacons.size(); first += kMembers) {
    const size_t number = 1 + first / kMembers;
    if (number > 254) break;
    masks[kExistenceFrom + number / 8] |= uint8_t(1u << (number % 8));
    std::vector<uint8_t> block(kSubmapLength, 0);
    tessaro::store_le<int16_t>(block.data() + kPlaneW, 10000);  // the plane's quaternion: level
    for (size_t k = 0; k < kMembers && first + k < cast.beacons.size(); ++k) {
      const uint8_t address = cast.beacons[first + k];
      block[kFirstMember + k] = address;
      sim_device* beacon = net.device(address);
      if (!router || !beacon) continue;
      // The location block: the device's place and its place as a member, millimetres.
      const spot at = spot_of(first + k);
      std::vector<uint8_t> location(32, 0);
      for (size_t axis = 0; axis < 3; ++axis) {
        const int32_t mm = axis == 0 ? at.x_mm : axis == 1 ? at.y_mm : at.z_mm;
        tessaro::store_le<int32_t>(location.data() + 4 * axis, mm);
        tessaro::store_le<int32_t>(location.data() + 13 + 4 * axis, mm);
      }
      router->locate(*beacon, uint8_t(number), std::move(location));
    }
    net.modem().set_register(uint16_t(kRegSubmapBase + number), std::move(block));
  }
  net.modem().set_register(kRegMasks, std::move(masks));
}

stream_source::stream_source(std::vector<stream_kind> kinds, stream_cast cast) : kinds_(std::move(kinds)) {
  if (cast.mobiles.empty()) cast.mobiles = stream_cast{}.mobiles;
  mobile_ = cast.mobiles[0];
  pair_ = cast.mobiles.size() > 1 ? cast.mobiles[1] : cast.mobiles[0];
  for (size_t i = 0; i < cast.beacons.size(); ++i) {
    const spot at = spot_of(i);
    beacons_.push_back({cast.beacons[i], at.x_mm, at.y_mm, at.z_mm});
  }
}

uint32_t stream_source::period_ms(stream_kind kind) {
  switch (kind) {
    case stream_kind::beacons: return 5000;
    case stream_kind::telemetry:
    case stream_kind::quality: return 1000;
    case stream_kind::raw_imu: return 20;
    case stream_kind::processed_imu: return 50;
    default: return 125;
  }
}

size_t stream_source::beacon_packets() const {
  return std::max<size_t>(1, (beacons_.size() + kBeaconsPerPacket - 1) / kBeaconsPerPacket);
}

uint32_t stream_source::gap_ms(stream_kind kind) const {
  return period_ms(kind) / uint32_t(kind == stream_kind::beacons ? beacon_packets() : 1);
}

std::vector<uint8_t> stream_source::next(stream_kind kind, std::optional<uint32_t> stamp_ms) {
  const uint32_t n = counts_[int(kind)]++;
  // Device time: unless told, every kind's packets are one period apart.
  const uint32_t stamp = stamp_ms ? *stamp_ms : 1000000 + n * period_ms(kind);
  circle_point at = on_circle(n);
  if (pose_) {
    double h = std::fmod(pose_->heading_deg, 360.0);
    if (h < 0) h += 360;
    at = {pose_->x_mm, pose_->y_mm, 1500, uint16_t(std::lround(h * 10) % 3600)};
  }
  payload_writer b;
  switch (kind) {
    case stream_kind::positions:
      b.u32(stamp).i16(at.x_mm / 10).i16(at.y_mm / 10).i16(at.z_mm / 10);
      b.u8(0).u8(mobile_).u16(at.heading_tenths).u16(35);
      return stream_packet(st::kRovikCoordinates, b.bytes);
    case stream_kind::positions_ext:
      b.u32(stamp).i32(at.x_mm).i32(at.y_mm).i32(at.z_mm);
      b.u8(0).u8(pair_).u16(at.heading_tenths | 0x1000).u16(35);
      b.u8(1).i16(150).i16(-150).i16(0);  // the pair's second beacon, relative
      b.u8(2).u8(n % 8 == 7 ? 4 : 0);     // now and then Z unavailable
      return stream_packet(st::kRovikCoordinates32, b.bytes);
    case stream_kind::beacons: {
      const size_t first = (n % beacon_packets()) * kBeaconsPerPacket;
      const size_t last = std::min(beacons_.size(), first + kBeaconsPerPacket);
      b.u8(uint32_t(last - first));
      for (size_t i = first; i < last; ++i) {
        const beacon_spot& s = beacons_[i];
        b.u8(s.address).i16(s.x_mm / 10).i16(s.y_mm / 10).i16(s.z_mm / 10).u8(0);
      }
      return stream_packet(st::kBeaconsCoordinates, b.bytes);
    }
    case stream_kind::telemetry:
      // The system period (10 µs units) is that of the position packets: the program shows
      // the system rate as 100000 / period.
      b.u16(3700 - n % 50).u8(uint8_t(int8_t(-60 - int(n % 10)))).u8(mobile_);
      b.u16(uint16_t(100 * period_ms(stream_kind::positions)));
      for (int i = 0; i < 10; ++i) b.u8(n + i);
      return stream_packet(st::kTelemetry, b.bytes);
    case stream_kind::quality:
      b.u8(mobile_).u8(80 + n % 20).u8(n % 3).u8(0).u8(0);
      for (int i = 0; i < 11; ++i) b.u8(n * 3 + i);
      return stream_packet(st::kQuality, b.bytes);
    case stream_kind::raw_imu:
      b.i16(int32_t(n % 21) - 10).i16(5).i16(1000).i16(0).i16(0).i16(int32_t(n % 7) - 3);
      b.i16(210).i16(-35).i16(410).u8(mobile_).u32(n).u8(0);
      b.u32(stamp).u8(0).u8(0).u8(0).u8(0);
      return stream_packet(st::kRawImu, b.bytes);
    case stream_kind::processed_imu:
      b.i32(at.x_mm).i32(at.y_mm).i32(at.z_mm);
      if (pose_) {
        // The orientation of a walker turned to its heading about the vertical.
        const double half = pose_->heading_deg * kPi / 360;
        b.i16(int32_t(std::lround(10000 * std::cos(half)))).i16(0).i16(0).i16(int32_t(std::lround(10000 * std::sin(half))));
      } else {
        b.i16(10000).i16(0).i16(0).i16(int32_t(n % 200) - 100);
      }
      b.i16(int32_t(-1256 * std::sin(2 * kPi * (n % 100) / 100.0)))
          .i16(int32_t(1256 * std::cos(2 * kPi * (n % 100) / 100.0)))
          .i16(0);
      b.i16(0).i16(0).i16(0).u8(mobile_).u8(n);
      b.u32(stamp).u8(0).u8(0xF8).u16(at.heading_tenths);
      return stream_packet(st::kProcessedImu, b.bytes);
    case stream_kind::distances:
      b.u8(mobile_);
      for (size_t i = 0; i < beacons_.size() && i < kDistanceBeacons; ++i)
        b.u8(beacons_[i].address).i32(distance_mm(at, beacons_[i])).u8(0);
      b.u32(stamp).u16(35).u8(0);
      return stream_packet(st::kRawDistances, b.bytes);
  }
  return {};
}

std::vector<uint8_t> stream_source::next_in_mix() {
  if (kinds_.empty()) return {};
  const stream_kind k = kinds_[turn_++ % kinds_.size()];
  return next(k);
}

// ---- stream_sender ---------------------------------------------------------------------

void stream_sender::start(bool burst, uint32_t baud) {
  stop();
  running_ = true;
  thread_ = std::thread([this, burst, baud] { burst ? run_burst(baud) : run_periodic(); });
}

void stream_sender::stop() {
  running_ = false;
  if (thread_.joinable()) thread_.join();
}

std::vector<std::vector<uint8_t>> stream_sender::sent() const {
  std::lock_guard<std::mutex> g(sent_lock_);
  return sent_;
}

void stream_sender::send(const std::vector<uint8_t>& packet) {
  const auto handed = std::chrono::steady_clock::now();
  link_.send_raw(packet);
  bytes_ += packet.size();
  if (times_ && packet.size() >= 4) {
    const auto ns = [](std::chrono::steady_clock::time_point t) {
      return static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
    };
    std::fprintf(times_, "%lld %lld %04X %zu\n", ns(handed), ns(std::chrono::steady_clock::now()),
                 unsigned(tessaro::load_le<uint16_t>(packet.data() + 2)), packet.size());
    std::fflush(times_);
  }
  if (keep_) {
    std::lock_guard<std::mutex> g(sent_lock_);
    sent_.push_back(packet);
  }
}

void stream_sender::run_burst(uint32_t baud) {
  using clock = std::chrono::steady_clock;
  const double bytes_per_s = baud / 10.0;
  const auto t0 = clock::now();
  size_t total = 0;
  while (running_) {
    auto packet = source_.next_in_mix();
    if (packet.empty()) return;
    send(packet);
    total += packet.size();
    // A pseudo-terminal has no baud rate: wait until the line would have carried it.
    std::this_thread::sleep_until(t0 + std::chrono::microseconds(int64_t(total * 1e6 / bytes_per_s)));
  }
}

void stream_sender::run_periodic() {
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  std::vector<clock::time_point> due(source_.kinds().size(), start);
  if (due.empty()) return;
  while (running_) {
    // The packet due first goes first, stamped with the device's clock as it is made, so
    // the stamps on the line only ever go forward, whatever kinds share it. A kind the line
    // held back (a full line, nobody reading) takes up at its period from now: the device
    // measures afresh rather than sending what it missed, which would arrive stamped in the
    // past behind the other kinds' newer packets.
    const size_t i = size_t(std::min_element(due.begin(), due.end()) - due.begin());
    const auto now = clock::now();
    if (due[i] > now) {
      std::this_thread::sleep_until(std::min(due[i], now + std::chrono::milliseconds(100)));
      continue;
    }
    const stream_kind k = source_.kinds()[i];
    const auto period = std::chrono::milliseconds(source_.gap_ms(k));
    const auto device_ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
    send(source_.next(k, uint32_t(1000000 + device_ms)));
    due[i] += period;
    if (const auto after = clock::now(); due[i] + period < after) due[i] = after;
  }
}

}  // namespace devsim
