#include "tools/devsim/firmware_target.h"

#include <algorithm>

#include "tools/devsim/sim_device.h"
#include "tools/devsim/sim_network.h"
#include "wire/bytes.h"
#include "wire/crc16.h"
#include "wire/protocol_constants.h"
#include "wire/registers.h"

namespace devsim {

namespace {
namespace proto = tessaro::protocol;

constexpr uint16_t kRegBlock = 0xFA00;
constexpr uint16_t kRegFlashAddress = 0xFA01;
constexpr uint16_t kRegBlockSbc = 0xFA02;
constexpr uint16_t kRegFlashDump = 0xFA10;
constexpr uint16_t kFileRegisterFirst = 0xF000;
constexpr uint16_t kFileRegisterLast = 0xF0FF;
constexpr uint32_t kFileImageBit = 0x80000000u;
constexpr size_t kBlockHeader = 4;
constexpr size_t kDumpBlock = 128;
constexpr size_t kFileAnswer = 128;
constexpr size_t kFileHeader = 8;  // item count, data length and five header bytes

// Broadcast update registers, kept as written.
constexpr std::pair<uint16_t, size_t> kFixedLengths[] = {{0xFA08, 128}};

bool is_file_register(uint16_t reg) { return reg >= kFileRegisterFirst && reg <= kFileRegisterLast; }
uint16_t part_of(const request_info& rq) { return uint16_t(rq.mode | rq.sub << 8); }
}  // namespace

firmware_target::firmware_target(sim_network& net) {
  net.set_read_lengths(kFixedLengths);
}

std::vector<uint8_t> firmware_target::image_bytes(uint8_t address, image which, uint32_t offset,
                                                  size_t length) const {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<uint8_t> out(length, 0xFF);
  auto st = states_.find(address);
  if (st == states_.end()) return out;
  auto im = st->second.images.find(which);
  if (im == st->second.images.end()) return out;
  for (size_t i = 0; i < length; ++i) {
    auto b = im->second.find(uint32_t(offset + i));
    if (b != im->second.end()) out[i] = b->second;
  }
  return out;
}

int firmware_target::commits(uint8_t address, image which) const {
  std::lock_guard<std::mutex> g(lock_);
  auto st = states_.find(address);
  if (st == states_.end()) return 0;
  auto c = st->second.commits.find(which);
  return c == st->second.commits.end() ? 0 : c->second;
}

uint32_t firmware_target::flash_address(uint8_t address) const {
  std::lock_guard<std::mutex> g(lock_);
  auto st = states_.find(address);
  return st == states_.end() ? 0 : st->second.flash_address;
}

std::vector<uint8_t> firmware_target::dump_bytes(uint8_t address, uint32_t offset, size_t length) const {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<uint8_t> out(length, 0xFF);
  auto st = states_.find(address);
  if (st == states_.end()) return out;
  for (size_t i = 0; i < length; ++i) out[i] = st->second.dump[(offset + i) % kDumpSpan];
  return out;
}

void firmware_target::set_dump_bytes(uint8_t address, uint32_t offset, const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> g(lock_);
  auto& dump = states_[address].dump;
  for (size_t i = 0; i < bytes.size(); ++i) dump[(offset + i) % kDumpSpan] = bytes[i];
}

void firmware_target::set_file_part(uint8_t address, uint16_t reg, uint16_t part, std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> g(lock_);
  states_[address].file_parts[{reg, part}] = std::move(bytes);
}

std::vector<uint8_t> firmware_target::file_part(uint8_t address, uint16_t reg, uint16_t part) const {
  std::lock_guard<std::mutex> g(lock_);
  auto st = states_.find(address);
  if (st == states_.end()) return {};
  auto p = st->second.file_parts.find({reg, part});
  return p == st->second.file_parts.end() ? std::vector<uint8_t>{} : p->second;
}

void firmware_target::spoil_echo_at(uint32_t offset) {
  std::lock_guard<std::mutex> g(lock_);
  spoiled_offsets_.insert(offset);
}

void firmware_target::set_version_after_commit(uint8_t address, uint8_t major, uint8_t minor, uint8_t build) {
  std::lock_guard<std::mutex> g(lock_);
  states_[address].version_after_commit = std::array<uint8_t, 3>{major, minor, build};
}

write_outcome firmware_target::store_block(device_state& s, image which, uint32_t offset,
                                           const std::vector<uint8_t>& data) {
  auto& im = s.images[which];
  uint32_t sum = 0;
  for (size_t i = kBlockHeader; i < data.size(); ++i) {
    im[uint32_t(offset + i - kBlockHeader)] = data[i];
    sum += data[i];
    s.running_xor ^= data[i];
  }
  // The device answers with the sum of what it stored, so the host can tell a block
  // that arrived spoiled, and with its running XOR over the whole image.
  const bool spoiled = wrong_sum_echo || (which == image::main && spoiled_offsets_.count(offset));
  const uint16_t echo = uint16_t(((sum + (spoiled ? 1 : 0)) & 0xFF) | s.running_xor << 8);
  return write_outcome{0, echo};
}

std::optional<std::vector<uint8_t>> firmware_target::read(sim_device& dev, const request_info& rq) {
  if (rq.reg == kRegFlashDump) {
    std::lock_guard<std::mutex> g(lock_);
    const auto& dump = states_[dev.address()].dump;
    std::vector<uint8_t> out(kDumpBlock);
    const size_t offset = part_of(rq);
    for (size_t i = 0; i < kDumpBlock; ++i) out[i] = dump[(offset + i) % kDumpSpan];
    return out;
  }
  if (is_file_register(rq.reg)) {
    auto out = file_part(dev.address(), rq.reg, part_of(rq));
    out.resize(kFileAnswer, 0);
    std::lock_guard<std::mutex> g(lock_);
    auto st = states_.find(dev.address());
    if (st != states_.end() && st->second.numbered_files) number_answer(st->second, rq.reg, part_of(rq), out);
    return out;
  }
  return std::nullopt;
}

void firmware_target::number_files(uint8_t address) {
  std::lock_guard<std::mutex> g(lock_);
  states_[address].numbered_files = true;
}

void firmware_target::spoil_file_echo(uint8_t address, uint16_t file_id, uint16_t part, uint8_t echo) {
  std::lock_guard<std::mutex> g(lock_);
  states_[address].spoiled_echoes[{file_id, part}] = echo;
}

void firmware_target::spoil_file_sum(uint8_t address, uint16_t file_id) {
  std::lock_guard<std::mutex> g(lock_);
  states_[address].spoiled_sums.insert(file_id);
}

// A stored item is kept as written: item count (bytes 0-1), data length (2), five header
// bytes (3-7), the data (8 on). The answer puts the file id in header byte 3 and, in the
// last item, the file checksum in bytes 4-5.
void firmware_target::number_answer(const device_state& s, uint16_t reg, uint16_t part,
                                    std::vector<uint8_t>& out) const {
  const uint16_t file_id = uint16_t(reg - kFileRegisterFirst);
  auto spoiled = s.spoiled_echoes.find({file_id, part});
  out[3] = spoiled != s.spoiled_echoes.end() ? spoiled->second : uint8_t(file_id);
  auto first = s.file_parts.find({reg, 0});
  const uint16_t parts = first == s.file_parts.end() || first->second.size() < 2
                             ? 0
                             : uint16_t(first->second[0] | first->second[1] << 8);
  if (parts == 0 || part + 1 != parts) return;
  uint16_t sum = 0;
  for (uint16_t k = 0; k < parts; ++k) {
    auto p = s.file_parts.find({reg, k});
    const std::vector<uint8_t> none;
    const std::vector<uint8_t>& item = p == s.file_parts.end() ? none : p->second;
    const size_t length = item.size() > kFileHeader ? std::min<size_t>(item[2], item.size() - kFileHeader) : 0;
    sum = uint16_t(sum + tessaro::crc16(length ? item.data() + kFileHeader : item.data(), length));
  }
  if (s.spoiled_sums.count(file_id)) sum = uint16_t(sum + 1);
  out[4] = uint8_t(sum & 0xFF);
  out[5] = uint8_t(sum >> 8);
}

std::optional<write_outcome> firmware_target::write(sim_device& dev, const request_info& rq) {
  const auto& d = rq.data;
  const uint32_t head = tessaro::byte_view(d.data(), d.size()).u32(0);  // offset, address or guard
  std::lock_guard<std::mutex> g(lock_);
  device_state& s = states_[dev.address()];
  switch (rq.reg) {
    case kRegFlashAddress:
      s.flash_address = head;
      s.running_xor = 0;
      return write_outcome{};
    case kRegBlock: {
      const uint32_t offset = head;
      if (offset & kFileImageBit) return store_block(s, image::file, offset & ~kFileImageBit, d);
      return store_block(s, image::main, offset, d);
    }
    case kRegBlockSbc:
      return store_block(s, image::sbc, head, d);
    case proto::kRegStart: {
      const uint32_t guard = head;
      image which;
      if (guard == proto::kStartGuardMain) which = image::main;
      else if (guard == proto::kStartGuardSbc) which = image::sbc;
      else if (guard == proto::kStartGuardFile) which = image::file;
      else return write_outcome{kRefused, std::nullopt};
      ++s.commits[which];
      if (which == image::main && s.version_after_commit) {
        dev.id().fw_major = (*s.version_after_commit)[0];
        dev.id().fw_minor = (*s.version_after_commit)[1];
        dev.id().fw_build = (*s.version_after_commit)[2];
      }
      return write_outcome{};
    }
    case kRegFlashDump: {
      const size_t n = d.empty() ? 0 : d[0];
      if (n == 0 || n > kDumpBlock || d.size() < kBlockHeader + n) return write_outcome{kRefused, std::nullopt};
      const size_t offset = part_of(rq);
      for (size_t i = 0; i < n; ++i) s.dump[(offset + i) % kDumpSpan] = d[kBlockHeader + i];
      return write_outcome{};
    }
    default:
      break;
  }
  if (is_file_register(rq.reg)) {
    s.file_parts[{rq.reg, part_of(rq)}] = d;
    return write_outcome{};
  }
  return std::nullopt;
}

bool firmware_target::confirmed_when_relayed(uint16_t reg) const { return is_file_register(reg); }

}  // namespace devsim
