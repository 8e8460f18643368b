#include "tools/devsim/router_registers.h"

#include <algorithm>
#include <memory>

#include "tools/devsim/sim_network.h"

namespace devsim {

namespace {
constexpr uint16_t kRegMasks = 0x5001;
constexpr uint16_t kRegRoutedDevice = 0x5002;
constexpr uint16_t kRegListPages = 0x3000;
constexpr uint16_t kRegListPagesLong = 0x3100;
constexpr uint16_t kRegLocation = 0x5003;
constexpr size_t kLocationLength = 32, kLocationSubmap = 12;
constexpr size_t kPagesPerList = 0x100;
// The submap commands (register 0x5004: byte 0 the command, byte 1 the submap number).
constexpr uint16_t kRegSubmapsCommand = 0x5004;
constexpr uint8_t kAddSubmap = 0, kDeleteSubmap = 1;
constexpr unsigned kLastSubmap = 254;
constexpr size_t kMasksLength = 128, kExistenceFrom = 32;

// Router registers of one length, answered from what was written.
constexpr std::pair<uint16_t, size_t> kFixedLengths[] = {
    {0x5000, 48}, {0x5007, 56}, {0x5003, 32}, {0x5006, 128}, {0x5010, 32}, {0x5030, 100},
};
}  // namespace

router_registers::router_registers(sim_network& net) : net_(net) {
  net_.set_read_lengths(kFixedLengths);
}

void router_registers::set_routed_devices(std::vector<list_entry> entries) {
  std::lock_guard<std::mutex> g(lock_);
  entries_ = std::move(entries);
}

void router_registers::locate(sim_device& dev, uint8_t submap, std::vector<uint8_t> block) {
  block.resize(kLocationLength, 0);
  block[kLocationSubmap] = submap;
  dev.set_page(kRegLocation, submap, std::move(block));
  std::lock_guard<std::mutex> g(lock_);
  located_.emplace(dev.address(), submap);
}

std::vector<router_registers::list_entry> router_registers::entries() const {
  {
    std::lock_guard<std::mutex> g(lock_);
    if (entries_) return *entries_;
  }
  std::vector<list_entry> out;
  for (uint8_t address : net_.addresses()) {
    if (net_.unreachable(address)) continue;  // the modem does not hear it on its present settings
    const identity& id = net_.device(address)->id();
    // Each entry says what the device's own version answer says (its hardware code, its
    // variant in the flags' bits 3..7); the modem has initialised every device (bit 0).
    // A device that stopped answering is reported lost (bit 1); one put to sleep has bit 7 of
    // its type byte.
    const uint8_t sleeping = net_.device(address)->asleep ? 0x80 : 0;
    out.push_back({address, id.fw_major, id.fw_minor, uint8_t((id.type_code & 0x3F) | sleeping), id.fw_build, id.hw_code,
                   uint8_t(0x01 | (net_.silent(address) ? 0x02 : 0) | (id.hw_variant << 3))});
  }
  return out;
}

std::vector<uint8_t> router_registers::list_page(size_t page, size_t per_page, size_t entry_bytes,
                                                 size_t length) const {
  const auto all = entries();
  std::vector<uint8_t> out(length, 0);
  out[0] = uint8_t(std::min<size_t>(all.size(), 255));
  for (size_t k = 0; k < per_page; ++k) {
    const size_t i = page * per_page + k;
    if (i >= all.size()) break;
    std::copy_n(all[i].begin(), entry_bytes, out.begin() + 1 + entry_bytes * k);
  }
  return out;
}

void router_registers::submap_command(sim_device& dev, uint8_t command, uint8_t number) {
  // The modem's existence mask of submaps: bit n of the 256 bits from byte 32 of the masks
  // block (after the 32 bytes of the devices mask).
  std::vector<uint8_t> masks = dev.get_register(kRegMasks);
  masks.resize(kMasksLength, 0);
  const auto exists = [&](unsigned n) { return (masks[kExistenceFrom + n / 8] >> (n % 8)) & 1; };
  if (command == kAddSubmap) {
    // The number asked for when it is free, else the next free one; none past 254.
    unsigned n = number;
    while (n <= kLastSubmap && exists(n)) ++n;
    if (n > kLastSubmap) return;
    masks[kExistenceFrom + n / 8] |= uint8_t(1u << (n % 8));
  } else if (command == kDeleteSubmap) {
    masks[kExistenceFrom + number / 8] &= uint8_t(~(1u << (number % 8)));
  } else {
    return;
  }
  dev.set_register(kRegMasks, std::move(masks));
}

std::optional<write_outcome> router_registers::write(sim_device& dev, const request_info& rq) {
  if (rq.reg == kRegSubmapsCommand) {
    if (&dev == &net_.modem() && rq.data.size() >= 2) submap_command(dev, rq.data[0], rq.data[1]);
    return std::nullopt;  // the register keeps the last command as well
  }
  if (rq.reg != kRegLocation || rq.data.size() <= kLocationSubmap) return std::nullopt;
  dev.set_page(kRegLocation, rq.data[kLocationSubmap], rq.data);
  std::lock_guard<std::mutex> g(lock_);
  located_.emplace(rq.address, rq.data[kLocationSubmap]);
  return std::nullopt;  // the register keeps the last block as well
}

std::optional<std::vector<uint8_t>> router_registers::read(sim_device& dev, const request_info& rq) {
  if (rq.reg == kRegLocation) {
    // The block of the submap asked for; without one, the register as last written or set.
    bool known = false;
    {
      std::lock_guard<std::mutex> g(lock_);
      known = located_.count({rq.address, rq.sub}) > 0;
    }
    if (known) return dev.read(rq.reg, rq.mode, rq.sub, kLocationLength);
    return std::nullopt;
  }
  if (rq.reg == kRegRoutedDevice) return dev.read(rq.reg, rq.mode, rq.sub, rq.sub ? 45 : 28);
  if (rq.reg == kRegMasks) return dev.read(rq.reg, rq.mode, rq.sub, rq.sub ? 128 : 64);
  if (rq.reg >= kRegListPages && rq.reg < kRegListPages + kPagesPerList)
    return list_page(rq.reg - kRegListPages, 8, 4, 34);
  if (rq.reg >= kRegListPagesLong && rq.reg < kRegListPagesLong + kPagesPerList)
    return list_page(rq.reg - kRegListPagesLong, 16, 7, 114);
  return std::nullopt;
}

}  // namespace devsim
