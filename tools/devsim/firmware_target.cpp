/*
 * Plays the receiving end of firmware updates for simulated units, keeping images, dump memory and
 * file items per address for a test to inspect. A direct update arrives in write(): the flash
 * address write clears the running XOR, block writes fill an image through store_block, and the
 * start register counts a commit. A distributed update arrives at the unit on the port through
 * broadcast_command, which fills the images of the units in the run, and read() reports its
 * progress. Faults set beforehand (silence, refusals, busy answers, missed blocks, wrong echoes)
 * are applied on those same paths. One mutex guards all of this state, and store_block,
 * number_answer and the broadcast and hubrex helpers expect their caller to hold it.
 */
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
// Set in the offset of a block write, this bit sends the block to the file image. It is stripped
// before storing, so offset 0x80000020 lands at 0x20 of that image.
constexpr uint32_t kFileImageBit = 0x80000000u;
// Block data starts after these four bytes. In an image block they hold the offset; in a dump
// write only the first is used, as the byte count.
constexpr size_t kBlockHeader = 4;
constexpr size_t kDumpBlock = 128;
constexpr size_t kFileAnswer = 128;
constexpr size_t kFileHeader = 8;  // item count, data length and five header bytes

// Broadcast update registers, kept as written.
constexpr std::pair<uint16_t, size_t> kFixedLengths[] = {{0xFA08, 128}};

constexpr uint16_t kRegMultiStatus = 0xFA08;
constexpr uint16_t kRegMultiCommand = 0xFA20;
constexpr size_t kLongCommand = 128;
constexpr size_t kShortCommand = 48;
constexpr size_t kStatusAnswer = 128;
constexpr uint8_t kSleepKindWake = 2;
// One bit of the hubrex status bitmap stands for this many consecutive blocks, and is set only
// when the unit holds all of them.
constexpr uint32_t kBlocksPerBitmapBit = 256;
constexpr uint8_t kRunDistributing = 2, kRunDone = 3, kRunRoundOver = 1;
constexpr uint8_t kBusy = 6;

// Little-endian read of up to four bytes; bytes beyond the end count as zero, so a short payload
// gives a smaller number instead of an out-of-range access. The bytes 34 12 read as 0x1234.
uint32_t le(const std::vector<uint8_t>& d, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes && at + size_t(i) < d.size(); ++i) v |= uint32_t(d[at + size_t(i)]) << (8 * i);
  return v;
}
bool is_write(uint8_t fn) { return fn == 0x10 || fn == 0x11 || fn == 0x30 || fn == 0x31; }

bool is_file_register(uint16_t reg) { return reg >= kFileRegisterFirst && reg <= kFileRegisterLast; }
// The request's mode is the low byte and its sub the high byte, so mode 0x05 with sub 0x01 is
// 0x0105 = 261. The same number serves as file item index and as dump offset.
uint16_t part_of(const request_info& rq) { return uint16_t(rq.mode | rq.sub << 8); }
}  // namespace

firmware_target::firmware_target(sim_network& net) : net_(net) {
  net.set_read_lengths(kFixedLengths);
}

// Bytes no block has written read as 0xFF, as erased flash does, so gaps in a transfer show up in
// a comparison. Lookups use find, so asking about an unknown unit creates no state for it.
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

// Offsets wrap at kDumpSpan here, in set_dump_bytes and in the dump register, so all three address
// the same ring of bytes.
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

// The bytes are the whole stored item, header included, in the same form a write to the file
// register leaves, and they replace an earlier item of that part.
void firmware_target::set_file_part(uint8_t address, uint16_t reg, uint16_t part, std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> g(lock_);
  states_[address].file_parts[{reg, part}] = std::move(bytes);
}

// Takes the lock itself and the mutex is not recursive, so code already holding lock_ must not
// call this. A part never stored gives an empty vector.
std::vector<uint8_t> firmware_target::file_part(uint8_t address, uint16_t reg, uint16_t part) const {
  std::lock_guard<std::mutex> g(lock_);
  auto st = states_.find(address);
  if (st == states_.end()) return {};
  auto p = st->second.file_parts.find({reg, part});
  return p == st->second.file_parts.end() ? std::vector<uint8_t>{} : p->second;
}

// Applies to main image blocks at this offset on every unit, and stays in force for repeated
// writes of the block.
void firmware_target::spoil_echo_at(uint32_t offset) {
  std::lock_guard<std::mutex> g(lock_);
  spoiled_offsets_.insert(offset);
}

void firmware_target::set_version_after_commit(uint8_t address, uint8_t major, uint8_t minor, uint8_t build) {
  std::lock_guard<std::mutex> g(lock_);
  states_[address].version_after_commit = std::array<uint8_t, 3>{major, minor, build};
}

// The first four bytes of `data` are skipped because the caller has already decoded the offset
// from them. The running XOR belongs to the unit, not to one image, and follows the writes rather
// than the contents: only a flash address write clears it, and the same block written twice
// cancels itself out.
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
  // Low byte is the sum, high byte the XOR. Data 03 05 after a cleared XOR gives sum 0x08 and XOR
  // 0x06, so 0x0608; spoiled it is 0x0609, though the stored bytes are intact. Masking after the
  // addition keeps a sum of 0xFF from carrying into the XOR byte.
  const uint16_t echo = uint16_t(((sum + (spoiled ? 1 : 0)) & 0xFF) | s.running_xor << 8);
  return write_outcome{0, echo};
}

// An empty result means the register is not answered here. The status register counts only on the
// port unit while a run is active, and a hubrex run also needs a query command first to say whose
// status is wanted.
std::optional<std::vector<uint8_t>> firmware_target::read(sim_device& dev, const request_info& rq) {
  if (rq.reg == kRegMultiStatus && dev.address() == proto::kAddressOnPort) {
    std::lock_guard<std::mutex> g(lock_);
    // Failing reads are used up only during a run, so they can be armed before it starts. The ten
    // zero bytes are far shorter than a real status answer.
    if (run_.active && failing_status_reads_ > 0) {
      --failing_status_reads_;
      return std::vector<uint8_t>(10, 0);
    }
    if (run_.active && run_.hubrex && run_.queried) return hubrex_status(*run_.queried);
    if (run_.active && !run_.hubrex) return broadcast_status();
  }
  if (rq.reg == kRegFlashDump) {
    std::lock_guard<std::mutex> g(lock_);
    const auto& dump = states_[dev.address()].dump;
    std::vector<uint8_t> out(kDumpBlock);
    const size_t offset = part_of(rq);
    for (size_t i = 0; i < kDumpBlock; ++i) out[i] = dump[(offset + i) % kDumpSpan];
    return out;
  }
  if (is_file_register(rq.reg)) {
    // file_part locks for itself, so the lock below may only be taken after it returns; the other
    // order would deadlock.
    auto out = file_part(dev.address(), rq.reg, part_of(rq));
    // Pads or cuts to the fixed answer length. This lets number_answer write bytes 3 to 5 without
    // a check, and makes an item never stored read as zeros instead of failing.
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

// `file_id` is the register's distance from 0xF000. The wrong id appears only in answers of a unit
// that number_files was called for, since number_answer is what puts it in.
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
  // The item count comes from the first two bytes of item 0. If that item is absent or shorter,
  // the count is 0 and no checksum is added.
  const uint16_t parts = first == s.file_parts.end() || first->second.size() < 2
                             ? 0
                             : uint16_t(first->second[0] | first->second[1] << 8);
  // With a count of 3 only part 2 goes on to receive the checksum; the others leave with just the
  // file id.
  if (parts == 0 || part + 1 != parts) return;
  uint16_t sum = 0;
  for (uint16_t k = 0; k < parts; ++k) {
    auto p = s.file_parts.find({reg, k});
    const std::vector<uint8_t> none;
    const std::vector<uint8_t>& item = p == s.file_parts.end() ? none : p->second;
    // The declared length is capped by the bytes really present: a 20-byte item that declares 200
    // contributes 12.
    const size_t length = item.size() > kFileHeader ? std::min<size_t>(item[2], item.size() - kFileHeader) : 0;
    // The file checksum is the sum, modulo 65536, of each item's own CRC over its data without the
    // header. It is not one CRC over the joined data, so the item boundaries matter.
    sum = uint16_t(sum + tessaro::crc16(length ? item.data() + kFileHeader : item.data(), length));
  }
  if (s.spoiled_sums.count(file_id)) sum = uint16_t(sum + 1);
  out[4] = uint8_t(sum & 0xFF);
  out[5] = uint8_t(sum >> 8);
}

// The lock is held for the whole call, so nothing below may use the public methods that lock for
// themselves. An empty result hands the register back as not taken here.
std::optional<write_outcome> firmware_target::write(sim_device& dev, const request_info& rq) {
  const auto& d = rq.data;
  const uint32_t head = tessaro::byte_view(d.data(), d.size()).u32(0);  // offset, address or guard
  std::lock_guard<std::mutex> g(lock_);
  device_state& s = states_[dev.address()];
  switch (rq.reg) {
    case kRegFlashAddress: {
      const uint8_t a = dev.address();
      ++address_tries_[a];
      // The try is counted before the unit's silence is decided, so address_tries includes
      // unanswered ones. A sleeping unit does not use up its silent tries, and neither kind of
      // silence touches the stored address or the XOR.
      if (asleep_.count(a)) return write_outcome{kNoAnswerFromUnit, std::nullopt};
      if (auto t = silent_tries_.find(a); t != silent_tries_.end() && t->second > 0) {
        --t->second;
        return write_outcome{kNoAnswerFromUnit, std::nullopt};
      }
      s.flash_address = head;
      s.running_xor = 0;
      return write_outcome{};
    }
    case kRegBlock: {
      const uint32_t offset = head;
      // File blocks branch off before the refusal check and the record of taken blocks, so
      // refuse_block_writes and blocks_taken concern the main image only.
      if (offset & kFileImageBit) return store_block(s, image::file, offset & ~kFileImageBit, d);
      if (auto r = refused_blocks_.find({dev.address(), offset}); r != refused_blocks_.end() && r->second > 0) {
        --r->second;
        return write_outcome{kRefused, std::nullopt};
      }
      blocks_taken_[dev.address()].push_back(offset);
      return store_block(s, image::main, offset, d);
    }
    case kRegMultiCommand:
      if (dev.address() == proto::kAddressOnPort) return broadcast_command(d);
      break;
    case kRegBlockSbc:
      return store_block(s, image::sbc, head, d);
    case proto::kRegStart: {
      // The guard value chooses which image is committed; an unknown guard is refused and counts
      // nothing.
      const uint32_t guard = head;
      image which;
      if (guard == proto::kStartGuardMain) which = image::main;
      else if (guard == proto::kStartGuardSbc) which = image::sbc;
      else if (guard == proto::kStartGuardFile) which = image::file;
      else return write_outcome{kRefused, std::nullopt};
      ++s.commits[which];
      // The new version shows in the unit's identity only once the main image is committed;
      // commits of the other images leave it alone.
      if (which == image::main && s.version_after_commit) {
        dev.id().fw_major = (*s.version_after_commit)[0];
        dev.id().fw_minor = (*s.version_after_commit)[1];
        dev.id().fw_build = (*s.version_after_commit)[2];
      }
      return write_outcome{};
    }
    case kRegFlashDump: {
      const size_t n = d.empty() ? 0 : d[0];
      // The count must be 1 to 128 and the payload must really hold that many bytes after the
      // header: a count of 16 needs at least 20 bytes. Checking first means a refused write
      // changes nothing.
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

// Tracks sleep and wake commands from the requests it is shown. Five bytes are needed because the
// four-byte guard is followed by the kind. Address 0 reaches all units, but only a wake has an
// effect there; a sleep sent to it is ignored.
void firmware_target::observe(const request_info& rq) {
  if (rq.reg != proto::kRegSleep || !is_write(rq.function) || rq.data.size() < 5) return;
  if (le(rq.data, 0, 4) != proto::kSleepGuard) return;
  const uint8_t kind = rq.data[4];
  std::lock_guard<std::mutex> g(lock_);
  if (rq.address == 0) {
    if (kind == kSleepKindWake) {
      asleep_.clear();
      ++wake_broadcasts_;
    }
    return;
  }
  // Only radio units sleep here; the unit on the port stays reachable.
  if (rq.address == proto::kAddressOnPort) return;
  // Any kind other than wake puts the unit to sleep, after which write() leaves its flash address
  // writes unanswered.
  if (kind == kSleepKindWake) asleep_.erase(rq.address);
  else asleep_.insert(rq.address);
}

void firmware_target::put_to_sleep(uint8_t address) {
  std::lock_guard<std::mutex> g(lock_);
  asleep_.insert(address);
}

bool firmware_target::asleep(uint8_t address) const {
  std::lock_guard<std::mutex> g(lock_);
  return asleep_.count(address) > 0;
}

int firmware_target::wake_broadcasts() const {
  std::lock_guard<std::mutex> g(lock_);
  return wake_broadcasts_;
}

void firmware_target::silent_for_address_tries(uint8_t address, int tries) {
  std::lock_guard<std::mutex> g(lock_);
  silent_tries_[address] = tries;
}

int firmware_target::address_tries(uint8_t address) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = address_tries_.find(address);
  return it == address_tries_.end() ? 0 : it->second;
}

void firmware_target::refuse_block_writes(uint8_t address, uint32_t offset, int writes) {
  std::lock_guard<std::mutex> g(lock_);
  refused_blocks_[{address, offset}] = writes;
}

std::vector<uint32_t> firmware_target::blocks_taken(uint8_t address) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = blocks_taken_.find(address);
  return it == blocks_taken_.end() ? std::vector<uint32_t>{} : it->second;
}

// `rounds` counts from the start of a run: with 1, the blocks are missed in the first pass and
// taken when sent again after the first round-end command. The setting survives a new run, so it
// can be made before the start command.
void firmware_target::miss_broadcast_blocks(uint8_t address, std::set<uint32_t> blocks, int rounds) {
  std::lock_guard<std::mutex> g(lock_);
  radio_units_[address].missing = std::move(blocks);
  radio_units_[address].miss_rounds = rounds;
}

void firmware_target::add_hubrex_unit(uint32_t cpu_id) {
  std::lock_guard<std::mutex> g(lock_);
  // The lookup alone creates the unit. Ids are cut to 24 bits because the query command carries
  // only three id bytes; an uncut key would never match.
  hubrex_units_[cpu_id & 0xFFFFFF];
}

void firmware_target::miss_hubrex_blocks(uint32_t cpu_id, std::set<uint32_t> blocks, int rounds) {
  std::lock_guard<std::mutex> g(lock_);
  hubrex_units_[cpu_id & 0xFFFFFF].missing = std::move(blocks);
  hubrex_units_[cpu_id & 0xFFFFFF].miss_rounds = rounds;
}

void firmware_target::fail_hubrex_unit(uint32_t cpu_id) {
  std::lock_guard<std::mutex> g(lock_);
  hubrex_units_[cpu_id & 0xFFFFFF].failed = true;
}

std::vector<uint8_t> firmware_target::hubrex_image(uint32_t cpu_id, size_t length) const {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<uint8_t> out(length, 0xFF);
  auto it = hubrex_units_.find(cpu_id & 0xFFFFFF);
  if (it == hubrex_units_.end()) return out;
  for (size_t i = 0; i < length; ++i)
    if (auto b = it->second.image.find(uint32_t(i)); b != it->second.image.end()) out[i] = b->second;
  return out;
}

// Once set, this state replaces the computed one at the end of every round, whether or not the
// units hold all blocks.
void firmware_target::set_run_state_after_round(uint8_t state) {
  std::lock_guard<std::mutex> g(lock_);
  run_state_after_round_ = state;
}

void firmware_target::busy_block_commands(int answers) {
  std::lock_guard<std::mutex> g(lock_);
  busy_block_commands_ = answers;
}

void firmware_target::fail_status_reads(int reads) {
  std::lock_guard<std::mutex> g(lock_);
  failing_status_reads_ = reads;
}

std::vector<uint8_t> firmware_target::broadcast_commands() const {
  std::lock_guard<std::mutex> g(lock_);
  return commands_;
}

std::vector<uint32_t> firmware_target::broadcast_blocks() const {
  std::lock_guard<std::mutex> g(lock_);
  return command_blocks_;
}

std::vector<uint8_t> firmware_target::broadcast_start() const {
  std::lock_guard<std::mutex> g(lock_);
  return run_.start;
}

int firmware_target::hubrex_queries(uint32_t cpu_id) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = hubrex_units_.find(cpu_id & 0xFFFFFF);
  return it == hubrex_units_.end() ? 0 : it->second.queries;
}

// Codes 1 to 3 drive a radio run and need 128 bytes; 0x0B to 0x0E drive a hubrex run and need 48.
// The length check comes first because the cases index into the payload directly.
std::optional<write_outcome> firmware_target::broadcast_command(const std::vector<uint8_t>& d) {
  if (d.empty()) return std::nullopt;
  const uint8_t cmd = d[0];
  const bool long_form = d.size() >= kLongCommand && cmd >= 1 && cmd <= 3;
  const bool short_form = d.size() >= kShortCommand && cmd >= 0x0B && cmd <= 0x0E;
  if (!long_form && !short_form) return std::nullopt;  // stored as written
  // A busy answer leaves before anything is recorded, so the refused block appears in neither
  // command list and reaches no unit until the host sends it again.
  if ((cmd == 2 || cmd == 0x0C) && busy_block_commands_ > 0) {
    --busy_block_commands_;
    return write_outcome{kBusy, std::nullopt};
  }
  commands_.push_back(cmd);
  // Every unit of the run that is not set to miss the block in this round takes it.
  auto deliver = [this](unit_broadcast& u, uint32_t index) {
    if (run_.round < u.miss_rounds && u.missing.count(index)) return false;
    u.held.insert(index);
    return true;
  };
  auto holds_all = [this](const unit_broadcast& u) {
    for (uint32_t b = 0; b < run_.block_count; ++b)
      if (!u.held.count(b)) return false;
    return true;
  };
  // The key filter picks the units that belong to the run. If none does, the result is true and
  // the round ends as done.
  auto units_done = [&](auto& units, auto&& in_run) {
    for (auto& [key, u] : units)
      if (in_run(key) && !holds_all(u)) return false;
    return true;
  };
  switch (cmd) {
    case 1: {
      // A fresh run also resets the round number and the queried id, which puts the miss settings
      // back at their first round.
      run_ = broadcast_run{};
      run_.active = true;
      run_.kind = d[1];
      run_.block_count = le(d, 2, 2);
      run_.run_state = kRunDistributing;
      run_.start.assign(d.begin(), d.begin() + 7);
      // Indexing radio_units_ enters every unit of the wanted kind, even one that will take no
      // block, so the status can list it as incomplete. Only the held blocks are cleared.
      for (uint8_t a : net_.addresses())
        if (sim_device* dev = net_.device(a); dev && dev->id().type_code == run_.kind) radio_units_[a].held.clear();
      break;
    }
    case 2: {
      // The block's 32 data bytes sit at 2 to 33, with the index after them. Block 3 fills bytes
      // 96 to 127 of the main image, where image_bytes finds it just like a directly written one.
      const uint32_t index = le(d, 34, 2);
      command_blocks_.push_back(index);
      for (uint8_t a : net_.addresses()) {
        sim_device* dev = net_.device(a);
        if (!dev || dev->id().type_code != run_.kind || !deliver(radio_units_[a], index)) continue;
        auto& im = states_[a].images[image::main];
        for (uint32_t i = 0; i < 32; ++i) im[index * 32 + i] = d[2 + i];
      }
      break;
    }
    case 3:
    case 0x0D: {
      // Counted at the end of a round, so blocks sent after this command are judged against the
      // next round number in `deliver`.
      ++run_.round;
      bool done = false;
      if (run_.hubrex) {
        done = units_done(hubrex_units_, [](uint32_t) { return true; });
      } else {
        done = units_done(radio_units_, [this](uint8_t a) {
          sim_device* dev = net_.device(a);
          return dev && dev->id().type_code == run_.kind;
        });
      }
      run_.run_state = run_state_after_round_ ? *run_state_after_round_ : done ? kRunDone : kRunRoundOver;
      break;
    }
    case 0x0B:
      run_ = broadcast_run{};
      run_.active = true;
      run_.hubrex = true;
      run_.kind = d[4];
      run_.block_count = le(d, 5, 3);
      run_.start.assign(d.begin(), d.begin() + 12);
      // Every hubrex unit takes part, whatever kind the command names. Images are dropped along
      // with the held blocks, so hubrex_image shows only this run.
      for (auto& [cpu, u] : hubrex_units_) {
        u.held.clear();
        u.image.clear();
      }
      break;
    case 0x0C: {
      const uint32_t index = le(d, 37, 3);
      command_blocks_.push_back(index);
      for (auto& [cpu, u] : hubrex_units_)
        if (deliver(u, index))
          for (uint32_t i = 0; i < 32; ++i) u.image[index * 32 + i] = d[5 + i];
      break;
    }
    case 0x0E: {
      const uint32_t cpu = le(d, 1, 3);
      // Kept even when no such unit exists; the next status read then answers all zeros, which a
      // host sees as nobody answering.
      run_.queried = cpu;
      if (auto it = hubrex_units_.find(cpu); it != hubrex_units_.end()) ++it->second.queries;
      break;
    }
    default:
      break;
  }
  return write_outcome{};
}

std::vector<uint8_t> firmware_target::broadcast_status() const {
  std::vector<uint8_t> out(kStatusAnswer, 0);
  const uint32_t n = run_.block_count;
  // Rounds up so that the groups fit the 32-bit mask: 100 blocks make groups of 4 and 25 groups,
  // 33 blocks make groups of 2 and 17 groups. The minimum of 1 avoids dividing by zero when the
  // run has no blocks.
  const uint32_t per_group = std::max<uint32_t>(1, (n + 31) / 32);
  const uint32_t groups = (n + per_group - 1) / per_group;
  std::vector<const unit_broadcast*> units;
  for (const auto& [a, u] : radio_units_) {
    sim_device* dev = net_.device(a);
    if (!dev || dev->id().type_code != run_.kind) continue;
    units.push_back(&u);
    bool all = true;
    for (uint32_t b = 0; b < n && all; ++b) all = u.held.count(b) > 0;
    // Two bits per address, 2 for complete and 1 for still missing blocks; 0 is left for addresses
    // outside the run. Address 5 uses bits 2 and 3 of byte 13, and address 255 ends in byte 75,
    // just before the run state.
    out[12 + a / 4] |= uint8_t((all ? 2 : 1) << (2 * (a % 4)));
  }
  uint32_t mask = 0;
  for (uint32_t g = 0; g < groups; ++g) {
    size_t holding = 0;
    for (const unit_broadcast* u : units) {
      bool all = true;
      // The last group is cut at the block count, otherwise blocks that do not exist would keep it
      // from ever being complete.
      for (uint32_t b = g * per_group; b < std::min(n, (g + 1) * per_group) && all; ++b) all = u->held.count(b) > 0;
      if (all) ++holding;
    }
    if (holding == units.size()) mask |= 1u << g;
    // Percentage of units holding the whole group, rounded down: 2 of 3 gives 66. Without units
    // the division is skipped.
    out[78 + g] = uint8_t(units.empty() ? 0 : holding * 100 / units.size());
  }
  for (int i = 0; i < 4; ++i) out[size_t(i)] = uint8_t(mask >> (8 * i));
  out[8] = uint8_t(groups);
  out[9] = uint8_t(groups >> 8);
  out[10] = uint8_t(per_group);
  out[11] = uint8_t(per_group >> 8);
  out[76] = run_.run_state;
  out[77] = 1;  // percentages reported
  return out;
}

std::vector<uint8_t> firmware_target::hubrex_status(uint32_t cpu_id) const {
  std::vector<uint8_t> out(kStatusAnswer, 0);
  auto it = hubrex_units_.find(cpu_id);
  if (it == hubrex_units_.end()) return out;  // nobody answers for that id: id 0
  for (int i = 0; i < 4; ++i) out[size_t(i)] = uint8_t(cpu_id >> (8 * i));
  out[8] = it->second.failed ? 1 : 0;
  // The bitmap has room for 256 bits, in bytes 9 to 40. For 600 blocks bits 0 to 2 are used, the
  // last covering only blocks 512 to 599.
  for (uint32_t k = 0; k < 256 && k * kBlocksPerBitmapBit < run_.block_count; ++k) {
    bool all = true;
    for (uint32_t b = k * kBlocksPerBitmapBit; b < std::min(run_.block_count, (k + 1) * kBlocksPerBitmapBit) && all; ++b)
      all = it->second.held.count(b) > 0;
    if (all) out[9 + k / 8] |= uint8_t(1u << (k % 8));
  }
  return out;
}

}  // namespace devsim
