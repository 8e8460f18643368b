/*
 * Keeps a unit's register contents in two maps, one of whole registers and one of pages, with a
 * mutex guarding both, the write counts and the start time. A read builds the version answer from
 * the identity, or else looks for a page and then for the whole register.
 */
#include "tools/devsim/sim_device.h"

#include "wire/protocol_constants.h"
#include "wire/registers.h"

namespace devsim {

namespace proto = tessaro::protocol;

sim_device::sim_device(uint8_t address, identity id) : address_(address), id_(id) {}

// Whole seconds, rounded down; a new unit starts at 100 because started_ is set that far back, and
// restart() brings it to 0.
uint32_t sim_device::uptime_s() const {
  std::lock_guard<std::mutex> g(lock_);
  return uint32_t(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_).count());
}

void sim_device::restart() {
  std::lock_guard<std::mutex> g(lock_);
  started_ = std::chrono::steady_clock::now();
}

std::vector<uint8_t> sim_device::version_answer() const {
  std::vector<uint8_t> a(32, 0);
  a[0] = id_.fw_minor;
  a[1] = id_.fw_major;
  a[2] = id_.fw_build;
  a[3] = id_.hw_code;
  // Without the marker the answer carries its bitwise complement, which can never equal it.
  a[4] = id_.family_marker ? proto::kFamilyMarker : uint8_t(~proto::kFamilyMarker);
  a[5] = id_.type_code;
  a[6] = id_.hw_variant;
  a[7] = id_.hw_code2;
  for (size_t i = 0; i < 12; ++i) a[8 + i] = id_.cpu_id[i];
  a[20] = id_.sbc_major;
  a[21] = id_.sbc_minor;
  a[22] = id_.sbc_build;
  a[23] = id_.byte23;
  a[24] = id_.status;
  return a;
}

std::vector<uint8_t> sim_device::read(uint16_t reg, uint8_t, uint8_t sub, size_t length) {
  std::vector<uint8_t> out;
  if (reg == proto::kRegVersion || reg == proto::kRegShortVersion) {
    out = version_answer();
  } else {
    std::lock_guard<std::mutex> g(lock_);
    auto page = pages_.find({reg, sub});
    auto it = regs_.find(reg);
    // A set page wins over the register, and write() stores only to the register, so a page
    // changes only through set_page.
    if (page != pages_.end()) out = page->second;
    else if (it != regs_.end()) out = it->second;
  }
  // Cuts or zero-pads to the length asked for: the short version is the front of the full answer,
  // and an unknown register reads as zeros.
  out.resize(length, 0);
  return out;
}

bool sim_device::write(uint16_t reg, uint8_t, uint8_t, const uint8_t* data, size_t length) {
  std::lock_guard<std::mutex> g(lock_);
  // Replaces the whole register, so a shorter write leaves no tail of the earlier one.
  regs_[reg].assign(data, data + length);
  ++writes_[reg];
  return true;
}

void sim_device::set_register(uint16_t reg, std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> g(lock_);
  regs_[reg] = std::move(bytes);
}

void sim_device::set_page(uint16_t reg, uint8_t page, std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> g(lock_);
  pages_[{reg, page}] = std::move(bytes);
}

std::vector<uint8_t> sim_device::get_register(uint16_t reg) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = regs_.find(reg);
  return it == regs_.end() ? std::vector<uint8_t>{} : it->second;
}

size_t sim_device::write_count(uint16_t reg) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = writes_.find(reg);
  return it == writes_.end() ? 0 : it->second;
}

}  // namespace devsim
