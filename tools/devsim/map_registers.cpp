#include "tools/devsim/map_registers.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "tools/devsim/device_registers.h"
#include "tools/devsim/sim_network.h"
#include "tools/devsim/stream_source.h"
#include "wire/bytes.h"

namespace devsim {

namespace {
constexpr uint16_t kRegUserPayload = 0x0004;
constexpr uint16_t kRegZonesFirst = 0x1210;
constexpr uint16_t kRegZonesNext = 0x1212;
constexpr uint16_t kRegSubmapBase = 0x6000;
constexpr uint16_t kRegStreamLog = 0x4120;
constexpr size_t kStreamLogBlock = 128;
constexpr size_t kSubmaps = 0x100;
constexpr size_t kPayloadAnswer = 132;
constexpr size_t kZoneAnswer = 42;
constexpr size_t kZonePart = 37;
constexpr uint8_t kPayloadQueued = 0x04;  // bit 2 of a position pack's status byte
constexpr uint8_t kStreamLogQueued = 0x40;  // bit 6: stream-log blocks wait
constexpr uint8_t kBeaconLost = 1;          // beacon event code: no answer on the radio
constexpr uint8_t kBeaconFound = 2;         // beacon event code: registered again
constexpr uint16_t kRegLastRanges = 0x4000;
constexpr uint16_t kRegLastRangesChannels = 0x4010;
constexpr size_t kRangesAnswer = 40, kRangesChannelsAnswer = 56;
constexpr size_t kRangeEntries = 8;
constexpr uint8_t kNewDistances = 0x08;     // bit 3 of a position pack's status byte
constexpr double kLongestRange = 65.535;    // metres a 16-bit millimetre count holds

struct pack_shape {
  uint16_t reg;
  size_t length;
  size_t status;
  size_t entry;  // the size of one of the six position records
};
constexpr pack_shape kPacks[] = {{0x4110, 100, 96, 16}, {0x4111, 112, 108, 18}, {0x4112, 136, 132, 22}};
constexpr size_t kPackRecords = 6;
constexpr uint8_t kPackQuality = 90;          // byte 15: quality 0..100, bit 7 clear (current)
constexpr uint32_t kWalkStepMs = 125;         // the position stream's period: one step of the walk

// Map registers of one length, answered from what was written.
constexpr std::pair<uint16_t, size_t> kFixedLengths[] = {
    {0x5020, 168}, {0x4000, 40}, {0x4001, 40}, {0x4010, 56}, {0x4011, 56},
    {0x4200, 64},  {0x4120, 128}, {0x4301, 48}, {0x4302, 48},
};
}  // namespace

map_registers::map_registers(sim_network& net) : net_(net) {
  net.set_read_lengths(kFixedLengths);
}

std::vector<uint8_t> map_registers::payload_answer(uint8_t source, const std::vector<uint8_t>& data, int64_t stamp,
                                                   bool wide_stamp) {
  const size_t width = wide_stamp ? 8 : 4;
  std::vector<uint8_t> a(kPayloadAnswer, 0);
  const size_t count = std::min(data.size() + width, size_t(126));
  a[0] = uint8_t(2 + count);
  a[3] = wide_stamp ? 1 : 0;
  a[4] = source;
  a[5] = uint8_t(count);
  std::copy_n(data.begin(), count - width, a.begin() + 6);
  uint8_t* at = a.data() + 6 + count - width;
  if (wide_stamp) tessaro::store_le<int64_t>(at, stamp);
  else tessaro::store_le<int32_t>(at, int32_t(stamp));
  return a;
}

void map_registers::queue_user_payload(uint8_t address, std::vector<uint8_t> answer) {
  answer.resize(kPayloadAnswer, 0);
  std::lock_guard<std::mutex> g(lock_);
  states_[address].queued.push_back(std::move(answer));
}

size_t map_registers::queued_user_payloads(uint8_t address) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = states_.find(address);
  return it == states_.end() ? 0 : it->second.queued.size();
}

std::vector<std::vector<uint8_t>> map_registers::sent_user_payloads(uint8_t address) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = states_.find(address);
  return it == states_.end() ? std::vector<std::vector<uint8_t>>{} : it->second.sent;
}

void map_registers::queue_stream_log(uint8_t address, std::vector<uint8_t> block) {
  if (!block.empty()) block.resize(kStreamLogBlock, 0);
  std::lock_guard<std::mutex> g(lock_);
  states_[address].stream_log.push_back(std::move(block));
}

std::vector<uint8_t> map_registers::beacon_event_block(uint8_t address, uint8_t event, uint32_t time_ms) {
  return log_entry_block('3', {address, event}, time_ms);
}

std::vector<uint8_t> map_registers::log_entry_block(uint8_t kind, const std::vector<uint8_t>& payload,
                                                    uint32_t time_ms) {
  // Header: the modem's clock, the last-block bit, the entry count; each entry: length,
  // kind, time, payload and a checksum over all of them.
  constexpr size_t kHeader = 8, kEntryFrame = 7;
  if (payload.size() > kStreamLogBlock - kHeader - kEntryFrame) return {};
  std::vector<uint8_t> b(kStreamLogBlock, 0);
  tessaro::store_le<uint32_t>(b.data(), time_ms);
  b[4] = 0x01;
  b[7] = 1;
  uint8_t* e = b.data() + kHeader;
  e[0] = uint8_t(payload.size());
  e[1] = kind;
  tessaro::store_le<uint32_t>(e + 2, time_ms);
  std::copy(payload.begin(), payload.end(), e + 6);
  uint8_t sum = 0;
  for (size_t k = 0; k < payload.size() + 6; ++k) sum = uint8_t(sum + e[k]);
  e[6 + payload.size()] = sum;
  return b;
}

bool map_registers::queue_modem_log_entry(uint8_t kind, const std::vector<uint8_t>& payload) {
  const auto up = std::chrono::steady_clock::now() - start_;
  const uint32_t ms = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(up).count());
  std::vector<uint8_t> block = log_entry_block(kind, payload, ms);
  if (block.empty()) return false;
  queue_stream_log(255, std::move(block));
  return true;
}

std::vector<std::vector<uint8_t>> map_registers::zone_parts(uint8_t address) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = states_.find(address);
  return it == states_.end() ? std::vector<std::vector<uint8_t>>{} : it->second.zones;
}

std::vector<uint8_t> map_registers::zone_answer(device_state& s, bool first) {
  s.zone_cursor = first ? 0 : s.zone_cursor + 1;
  std::vector<uint8_t> a(kZoneAnswer, 0);
  if (s.zone_cursor < s.zones.size()) {
    std::copy_n(s.zones[s.zone_cursor].begin(), kZonePart, a.begin());
    a[kZonePart] = s.zone_cursor + 1 < s.zones.size() ? 1 : 0;
  }
  return a;
}

void map_registers::place_beacon(uint8_t address, place at) {
  std::lock_guard<std::mutex> g(lock_);
  placed_beacons_[address] = at;
}

void map_registers::place_mobile(uint8_t address, place at) {
  std::lock_guard<std::mutex> g(lock_);
  mobile_ = std::pair{address, at};
}

void map_registers::set_ranging_reach(double metres) {
  std::lock_guard<std::mutex> g(lock_);
  reach_ = metres;
}

void map_registers::set_pack_positions(bool on) {
  std::lock_guard<std::mutex> g(lock_);
  pack_positions_ = on;
}

// A record: the address, x, y, z in millimetres, the status byte 0 (a current position of
// its own), the flag number 0 and the quality; the wide form adds the heading.
void map_registers::fill_pack_positions(std::vector<uint8_t>& pack, size_t entry_size) const {
  const auto up = std::chrono::steady_clock::now() - start_;
  const uint32_t step = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(up).count() / kWalkStepMs);
  std::vector<uint8_t> mobiles;
  for (uint8_t address : net_.addresses())
    if (sim_device* d = net_.device(address); d && kind_of_type(d->id().type_code) == kRovik) mobiles.push_back(address);
  for (size_t k = 0; k < mobiles.size() && k < kPackRecords; ++k) {
    const circle_point at = on_circle(step + uint32_t(k) * 25);
    uint8_t* e = pack.data() + k * entry_size;
    e[0] = mobiles[k];
    tessaro::store_le<int32_t>(e + 1, at.x_mm);
    tessaro::store_le<int32_t>(e + 5, at.y_mm);
    tessaro::store_le<int32_t>(e + 9, at.z_mm);
    e[13] = 0;
    e[14] = 0;
    e[15] = kPackQuality;
    if (entry_size == 22) tessaro::store_le<uint16_t>(e + 16, at.heading_tenths);
  }
}

void map_registers::clear_ranging() {
  std::lock_guard<std::mutex> g(lock_);
  placed_beacons_.clear();
  mobile_.reset();
}

// The 4-byte entries (receiver, transmitter, millimetres) or the 6-byte ones with a
// channel byte after the addresses; unused entries stay zero.
std::vector<uint8_t> map_registers::ranges_answer(bool with_channels) const {
  std::vector<uint8_t> a(with_channels ? kRangesChannelsAnswer : kRangesAnswer, 0);
  const size_t size = with_channels ? 6 : 4;
  size_t k = 0;
  const auto& [mobile, from] = *mobile_;
  for (const auto& [address, at] : placed_beacons_) {
    if (k == kRangeEntries) break;
    const double d = std::sqrt((at.x - from.x) * (at.x - from.x) + (at.y - from.y) * (at.y - from.y) +
                               (at.z - from.z) * (at.z - from.z));
    if (d > reach_ || d > kLongestRange || address == mobile) continue;
    uint8_t* e = a.data() + size * k++;
    e[0] = mobile;
    e[1] = address;
    tessaro::store_le<uint16_t>(e + (with_channels ? 3 : 2), uint16_t(std::lround(d * 1000)));
  }
  return a;
}

std::optional<std::vector<uint8_t>> map_registers::read(sim_device& dev, const request_info& rq) {
  if (rq.reg >= kRegSubmapBase && rq.reg < kRegSubmapBase + kSubmaps)
    return dev.read(rq.reg, rq.mode, rq.sub, rq.sub ? 100 : 80);
  std::lock_guard<std::mutex> g(lock_);
  const bool ranging = mobile_ && dev.address() == 255;
  if (ranging && (rq.reg == kRegLastRanges || rq.reg == kRegLastRangesChannels))
    return ranges_answer(rq.reg == kRegLastRangesChannels);
  device_state& s = states_[dev.address()];
  if (rq.reg == kRegUserPayload) {
    if (s.queued.empty()) return std::vector<uint8_t>(kPayloadAnswer, 0);
    auto a = std::move(s.queued.front());
    s.queued.pop_front();
    return a;
  }
  if (rq.reg == kRegZonesFirst || rq.reg == kRegZonesNext) return zone_answer(s, rq.reg == kRegZonesFirst);
  if (rq.reg == kRegStreamLog && !s.stream_log.empty()) {
    auto block = std::move(s.stream_log.front());
    s.stream_log.pop_front();
    if (block.empty()) block.assign(1, 0);
    return block;
  }
  for (const auto& p : kPacks) {
    if (rq.reg != p.reg) continue;
    auto a = dev.read(rq.reg, rq.mode, rq.sub, p.length);
    if (pack_positions_ && dev.address() == 255) fill_pack_positions(a, p.entry);
    if (!s.queued.empty()) a[p.status] |= kPayloadQueued;
    // The modem logs each device that stopped answering, and the pack announces its log.
    if (dev.address() == 255) {
      const auto up = std::chrono::steady_clock::now() - start_;
      const uint32_t ms = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(up).count());
      for (uint8_t lost : net_.take_newly_silent()) s.stream_log.push_back(beacon_event_block(lost, kBeaconLost, ms));
      for (uint8_t found : net_.take_reregistered()) s.stream_log.push_back(beacon_event_block(found, kBeaconFound, ms));
    }
    if (!s.stream_log.empty()) a[p.status] |= kStreamLogQueued;
    if (ranging) a[p.status] |= kNewDistances;
    return a;
  }
  return std::nullopt;
}

std::optional<write_outcome> map_registers::write(sim_device& dev, const request_info& rq) {
  if (rq.reg != kRegUserPayload && rq.reg != kRegZonesFirst) return std::nullopt;
  std::lock_guard<std::mutex> g(lock_);
  device_state& s = states_[dev.address()];
  if (rq.reg == kRegUserPayload) {
    s.sent.push_back(rq.data);
    return write_outcome{};
  }
  // A zone part (byte 0 its zone, byte 1 the zone's point count, byte 2 the part, byte 4
  // the number of zones) replaces the part with the same zone and part, else it is added.
  // Parts of zones past the number sent, and of the same zone with another point count,
  // are stale and dropped; a part saying there are no zones clears them all.
  std::vector<uint8_t> part = rq.data;
  part.resize(kZonePart, 0);
  std::erase_if(s.zones, [&](const std::vector<uint8_t>& z) {
    return z[0] >= part[4] || (z[0] == part[0] && z[1] != part[1]);
  });
  if (part[4] == 0) return write_outcome{};
  auto same = std::find_if(s.zones.begin(), s.zones.end(),
                           [&](const std::vector<uint8_t>& z) { return z[0] == part[0] && z[2] == part[2]; });
  if (same != s.zones.end()) *same = part;
  else s.zones.push_back(part);
  return write_outcome{};
}

}  // namespace devsim
