/*
 * Makes the modem's state register report the signal level of the frequency last tuned to.
 * Observed scan commands are appended to a list, and a later state read takes the newest entry,
 * looks up its level and patches three bytes of a copy of the stored state. One lock guards the
 * list, the levels, the floor and the chip choice, so settings may change between reads.
 */
#include "tools/devsim/radio_spectrum.h"

#include <algorithm>

#include "tools/devsim/command_registers.h"
#include "tools/devsim/sim_device.h"
#include "tools/devsim/sim_network.h"
#include "wire/protocol_constants.h"
#include "wire/registers.h"

namespace devsim {

namespace {
namespace proto = tessaro::protocol;
constexpr uint8_t kScanCommand = 7;
constexpr size_t kStateBytes = 36;
// Robot layout of the state data: the RSSI byte, the address the modem heard, and the
// flag byte whose bit 4 says the RSSI is stale.
constexpr size_t kRssiByte = 12;
constexpr size_t kHeardAddressByte = 5;
constexpr size_t kFlagsByte = 34;
constexpr uint8_t kStaleBit = 0x10;
}  // namespace

void radio_spectrum::set_level(uint16_t tenths_mhz, int8_t dbm) {
  std::lock_guard<std::mutex> g(lock_);
  levels_[tenths_mhz] = dbm;
}

void radio_spectrum::set_floor(int8_t dbm) {
  std::lock_guard<std::mutex> g(lock_);
  floor_ = dbm;
}

void radio_spectrum::set_chip(int chip) {
  std::lock_guard<std::mutex> g(lock_);
  chip_ = chip;
}

// Each chip has its own offset and scale: -100 dBm gives -52 (0xCC) for chip 0, 2 for chip 2 and
// -19 (0xED) otherwise. Clamping comes before the narrowing cast, so extreme levels saturate
// instead of wrapping.
uint8_t radio_spectrum::raw_rssi(int chip, int dbm) {
  switch (chip) {
    case 0: return uint8_t(int8_t(std::clamp((dbm + 74) * 2, -128, 127)));
    case 2: return uint8_t(int8_t(std::clamp(dbm + 102, -128, 127)));
    default: return uint8_t(int8_t(std::clamp(dbm + 81, -128, 127)));
  }
}

std::vector<radio_spectrum::tuning> radio_spectrum::tunings() const {
  std::lock_guard<std::mutex> g(lock_);
  return tunings_;
}

void radio_spectrum::observe(const request_info& rq) {
  if (rq.reg != proto::kRegMisc || rq.function == 0x03 || rq.function == 0x23) return;
  const auto c = command_registers::parse(rq);
  if (!c || c->code != kScanCommand || c->args.size() < 2) return;
  std::lock_guard<std::mutex> g(lock_);
  // The frequency comes low byte first: 0xEA, 0x10 is 4330, or 433.0 MHz. A zero is recorded too,
  // since read() takes it as the stop.
  tunings_.push_back({rq.address, uint16_t(c->args[0] | c->args[1] << 8)});
}

std::optional<std::vector<uint8_t>> radio_spectrum::read(sim_device& dev, const request_info& rq) {
  if (rq.reg != proto::kRegState || &dev != &net_.modem()) return std::nullopt;
  std::lock_guard<std::mutex> g(lock_);
  // Only the newest command counts, so a stop told to one unit also ends the scan of another.
  if (tunings_.empty() || tunings_.back().tenths_mhz == 0) return std::nullopt;
  const tuning& now = tunings_.back();
  std::vector<uint8_t> data = dev.get_register(proto::kRegState);
  // Guarantees that the indexes patched below exist, however short the stored state is.
  data.resize(kStateBytes);
  const auto level = levels_.find(now.tenths_mhz);
  data[kRssiByte] = raw_rssi(chip_, level == levels_.end() ? floor_ : level->second);
  data[kHeardAddressByte] = now.address == proto::kAddressOnPort ? 1 : now.address;
  data[kFlagsByte] &= uint8_t(~kStaleBit);
  return data;
}

}  // namespace devsim
