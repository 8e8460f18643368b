#include "tools/devsim/device_registers.h"

#include <algorithm>
#include <initializer_list>

#include "tools/devsim/sim_device.h"
#include "wire/bytes.h"

namespace devsim {

namespace {

using outcome = register_reply::outcome;

bool in(uint8_t code, std::initializer_list<uint8_t> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

constexpr uint8_t kSensing = kBeacon | kRovik;
constexpr uint8_t kInertial = kBeacon | kRovik | kRobot;
constexpr uint8_t kMoving = kRovik | kRobot;
constexpr uint8_t kEvery = kAnyKind;

// Registers kept as plain storage, with the lengths a read answers and a write must
// have (0: not read, or not written, that way). The debug registers (0x0801) are a
// scratch block that takes any length and stay with plain storage.
struct register_row {
  uint16_t reg;
  uint8_t read;
  uint8_t write;
  uint8_t kinds;
};
constexpr register_row kPlainRegisters[] = {
    {0x0102, 48, 0, kEvery},      // radio chip block, one per block number (byte 5)
    {0x1200, 0, 8, kEvery},       // radio chip address
    {0x500A, 0, 16, kModem},      // frequency scan
    {0x1120, 48, 48, kModem},     // post-processing settings of a radio-to-USB receiver
    {0x1122, 48, 48, kModem},     // and their second block
    {0x0302, 16, 0, kSensing},    // last ultrasound results
    {0x0201, 4, 0, kSensing},     // infrared state
    {0x0202, 16, 16, kSensing},   // infrared parameters
    {0x4310, 240, 0, kRovik},     // oscilloscope of a mobile beacon on USB
    {0x1320, 40, 40, kInertial},  // inertial unit: main block
    {0x1321, 40, 0, kModem},      // inertial data relayed by a modem
    {0x1322, 48, 48, kInertial},  // second, extra and table blocks
    {0x1323, 48, 48, kInertial}, {0x1324, 48, 48, kInertial}, {0x1325, 48, 48, kInertial},
    {0x1326, 48, 48, kInertial}, {0x1327, 48, 48, kInertial}, {0x1328, 48, 48, kInertial},
    {0x1329, 48, 48, kInertial}, {0x132A, 48, 48, kInertial}, {0x132B, 48, 48, kInertial},
    {0x132C, 48, 48, kInertial}, {0x132D, 48, 48, kInertial},
    {0x0610, 83, 83, kInertial},  // position filter
    {0x0806, 32, 0, kInertial},   // gyroscope data
    {0x0501, 0, 4, kInertial},    // compass and gyroscope calibration starts
    {0x0502, 0, 8, kInertial}, {0x0503, 0, 8, kInertial}, {0x0510, 0, 4, kInertial},
    {0x0601, 16, 16, kMoving},    // movement parameters
    {0x1202, 16, 16, kInertial},  // self-control parameters
    {0x1002, 0, 8, kMoving},      // motor directions
    {0x1003, 0, 32, kMoving},     // direct motor control
    {0x0403, 0, 4, kMoving},      // stop of a movement program
    {0x0A00, 0, 16, kRobot},      // q58 robot model block
    {0x0A01, 32, 0, kRobot}, {0x0A02, 32, 0, kRobot}, {0x0A03, 64, 0, kRobot},
    {0x0A04, 32, 0, kRobot}, {0x0A05, 32, 0, kRobot}, {0x0A0F, 64, 0, kRobot},
    {0x0A10, 0, 32, kRobot}, {0x0A11, 128, 128, kRobot},
};

const register_row* plain_row(uint16_t reg) {
  for (const auto& r : kPlainRegisters)
    if (r.reg == reg) return &r;
  return nullptr;
}

constexpr uint16_t kRegUltrasound = 0x0301;
constexpr uint16_t kRegRadioItems = 0x0101;
constexpr uint16_t kRegSelfcal = 0x1203;
// Receive dumps without and with the information pages (page number in bits 4 to 7).
constexpr uint16_t kRegReceiveDump = 0x0303;
constexpr uint16_t kRegInfoDump = 0x0304;
constexpr uint16_t kRegTxDump = 0x0320;
constexpr uint16_t kRegAutoGainStart = 0x2400;
constexpr uint16_t kRegControl = 0x1201;
constexpr uint16_t kRegMoveControl = 0x1000;
constexpr size_t kUwbLength = 32;
constexpr size_t kSelfcalStateLength = 34;
constexpr size_t kSelfcalCommandLength = 10;
constexpr size_t kSelfcalCombinations = 31;
constexpr uint8_t kSelfcalDefaultLimit = 80;  // 4000 in units of 50
constexpr size_t kAutoGainStartLength = 8;
constexpr size_t kControlLong = 16, kControlShort = 8;
constexpr size_t kMoveCommandLength = 16;
constexpr uint8_t kRobotParametersCommand = 10;
constexpr size_t kRobotBlockLength = 32;
constexpr size_t kTxBlockLength = 40, kTxBlockSamples = 16;
constexpr size_t kShortPage = 34, kLongPage = 130;
constexpr uint16_t kStartNibble = 0xF0;

// Byte counts of the values of the radio items, by id.
constexpr uint8_t kRadioItemBytes[] = {1, 2, 1, 1, 1, 1, 1, 3, 2, 1, 1, 1, 1, 1, 1, 1, 3};

// The page length of a signal dump register, 0 when the register is no dump page.
// Page registers carry their page number in bits 4 to 7.
size_t dump_page_length(uint16_t reg) {
  switch (reg >> 8) {
    case 0x03: return (reg & 0x0F) >= 3 ? kShortPage : 0;  // receive, information, receivers
    case 0x04: return kShortPage;                          // register dumps
    case 0x23: return kLongPage;                           // self-receive tests
    case 0x24: return kShortPage;                          // auto-gain tests
    case 0x25: return kLongPage;                           // listener
    default: return 0;
  }
}

register_reply answer(std::vector<uint8_t> data) { return {outcome::answer, std::move(data)}; }
register_reply reply(outcome o) { return {o, {}}; }

}  // namespace

uint8_t kind_of_type(uint8_t c) {
  if (in(c, {24, 46, 48, 51})) return kModem;
  if (in(c, {10, 12, 38, 39, 49, 50, 100, 101, 102, 103})) return kRobot;
  if (in(c, {23, 31, 36, 37, 40, 43, 45, 47, 53, 57, 59})) return kRovik;
  if (in(c, {22, 30, 32, 41, 42, 44, 52, 56, 58})) return kBeacon;
  return kAnyKind;
}

std::vector<uint8_t> radio_chip_block(uint8_t address) {
  std::vector<uint8_t> regs(48, 0);
  regs[0x08] = 0x45;  // PKTCTRL0: whitening, CRC, variable length
  regs[0x09] = address;
  regs[0x0A] = 0;     // CHANNR
  regs[0x0B] = 0x06;  // FSCTRL1: intermediate frequency 152 kHz
  // FREQ2..FREQ0: 433.4 MHz as 433.4e6 * 2^16 / 26 MHz = 0x10AB4A.
  regs[0x0D] = 0x10;
  regs[0x0E] = 0xAB;
  regs[0x0F] = 0x4A;
  regs[0x10] = 0xCA;  // MDMCFG4: bandwidth 101.6 kHz, data rate exponent 10
  regs[0x11] = 0x83;  // MDMCFG3: 38.4 kBaud
  regs[0x12] = 0x13;  // MDMCFG2: GFSK, DC blocking on, no Manchester
  regs[0x13] = 0x22;  // MDMCFG1: no FEC, channel spacing exponent 2
  regs[0x14] = 0xF8;  // MDMCFG0: spacing (256 + 248) * 4 * 26 MHz / 2^18 = 199.95 kHz
  regs[0x15] = 0x35;  // DEVIATN: 20.6 kHz
  regs[0x17] = 0x30;  // MCSM1: clear channel when no packet is being received
  regs[0x2F] = 0xC0;  // PA table: the highest power
  return regs;
}

size_t ultrasound_settings_length(uint8_t version) {
  if (version == 0) return 32;
  if (version == 1) return 46;
  return 56;
}

uint8_t device_registers::kind() const { return kind_of_type(owner_.id().type_code); }

register_reply device_registers::read(uint16_t reg, uint8_t mode, uint8_t sub) {
  if (is_absent(reg)) return reply(outcome::refuse);
  const uint8_t k = kind();
  if (const register_row* row = plain_row(reg)) {
    if (!row->read || !(row->kinds & k)) return reply(outcome::refuse);
    return answer(owner_.read(reg, mode, sub, row->read));
  }
  if (reg == kRegUltrasound) {
    // A UWB unit on the port answers the short form; sensing units the length of
    // their own settings version, whatever version the request names.
    if (!(k & (kSensing | kModem))) return reply(outcome::refuse);
    std::unique_lock<std::mutex> g(lock_);
    const size_t n = k == kModem ? kUwbLength : ultrasound_settings_length(ultrasound_version_);
    g.unlock();
    return answer(owner_.read(reg, mode, sub, n));
  }
  if (reg == kRegSelfcal) {
    if (!(k & kSensing)) return reply(outcome::refuse);
    selfcal_step();
    return answer(owner_.read(reg, mode, sub, kSelfcalStateLength));
  }
  if (reg == kRegControl) {
    // Every unit keeps its general settings in the control block.
    if (!(k & (kMoving | kBeacon | kModem))) return reply(outcome::refuse);
    std::lock_guard<std::mutex> g(lock_);
    if (sub == 1 && short_control_form_) return reply(outcome::refuse);
    return answer(owner_.read(reg, mode, 0, sub == 1 ? kControlLong : kControlShort));
  }
  if (reg == kRegMoveControl) {  // robot parameter blocks, by selector
    if (!(k & kMoving)) return reply(outcome::refuse);
    std::lock_guard<std::mutex> g(lock_);
    if (auto page = status_pages_.find(sub); page != status_pages_.end()) return answer(page->second);
    auto it = robot_blocks_.find(sub);
    return answer(it == robot_blocks_.end() ? std::vector<uint8_t>(kRobotBlockLength, 0) : it->second);
  }
  if (const size_t n = dump_page_length(reg)) {
    if (!(k & kSensing)) return reply(outcome::refuse);
    return read_dump(reg, n);
  }
  return {};
}

register_reply device_registers::read_dump(uint16_t reg, size_t length) {
  // A start read arms the capture; it answers a page of zeros.
  if ((reg & kStartNibble) == kStartNibble) return answer(std::vector<uint8_t>(length, 0));
  std::lock_guard<std::mutex> g(lock_);
  auto it = dump_pages_.find(reg);
  if (it == dump_pages_.end()) return reply(outcome::refuse);  // not captured
  std::vector<uint8_t> page = it->second;
  page.resize(length, 0);
  return answer(std::move(page));
}

register_reply device_registers::write(uint16_t reg, uint8_t, uint8_t sub, const uint8_t* data, size_t length) {
  if (is_absent(reg)) return reply(outcome::refuse);
  const uint8_t k = kind();
  if (const register_row* row = plain_row(reg)) {
    if (!(row->kinds & k) || row->write == 0 || row->write != length) return reply(outcome::refuse);
    return reply(outcome::store);
  }
  auto command = [&](size_t expected, uint8_t kinds) {
    if (!(k & kinds) || length != expected) return reply(outcome::refuse);
    std::lock_guard<std::mutex> g(lock_);
    commands_[reg].assign(data, data + length);
    return reply(outcome::keep);
  };
  switch (reg) {
    case kRegUltrasound: {
      if (!(k & (kSensing | kModem))) return reply(outcome::refuse);
      std::lock_guard<std::mutex> g(lock_);
      const size_t n = k == kModem ? kUwbLength : ultrasound_settings_length(ultrasound_version_);
      return reply(length == n ? outcome::store : outcome::refuse);
    }
    case kRegRadioItems:
      return write_radio_items(sub, data, length);
    case kRegSelfcal: {
      register_reply r = command(kSelfcalCommandLength, kSensing);
      if (r.what == outcome::keep) selfcal_command(data);
      return r;
    }
    case kRegAutoGainStart:  // the unit on the port starts the test between two devices
      return command(kAutoGainStartLength, kEvery);
    case kRegTxDump:
      if (!(k & kSensing)) return reply(outcome::refuse);
      return write_tx_block(data, length);
    case kRegControl:
      if (!(k & (kMoving | kBeacon | kModem))) return reply(outcome::refuse);
      return write_control(sub, data, length);
    case kRegMoveControl:
      if (!(k & kMoving)) return reply(outcome::refuse);
      return write_move_control(data, length);
    default:
      return {};
  }
}

register_reply device_registers::write_radio_items(uint8_t block, const uint8_t* data, size_t length) {
  std::map<uint8_t, uint32_t> items;
  int previous = -1;
  for (size_t i = 0; i < length;) {
    const uint8_t id = data[i];
    // Items come in increasing id order, each complete.
    if (id >= sizeof(kRadioItemBytes) || int(id) <= previous) return reply(outcome::refuse);
    const size_t n = kRadioItemBytes[id];
    if (i + 1 + n > length) return reply(outcome::refuse);
    uint32_t value = 0;
    for (size_t b = 0; b < n; ++b) value |= uint32_t(data[i + 1 + b]) << (8 * b);
    items[id] = value;
    previous = id;
    i += 1 + n;
  }
  if (items.empty()) return reply(outcome::refuse);
  std::lock_guard<std::mutex> g(lock_);
  for (auto it = radio_items_.begin(); it != radio_items_.end();)
    it = it->first.first == block ? radio_items_.erase(it) : std::next(it);
  for (const auto& [id, value] : items) radio_items_[{block, id}] = value;
  return reply(outcome::keep);
}

register_reply device_registers::write_move_control(const uint8_t* data, size_t length) {
  std::lock_guard<std::mutex> g(lock_);
  if (length >= 2 && data[0] == kRobotParametersCommand) {
    if (length > 2 + kRobotBlockLength) return reply(outcome::refuse);
    std::vector<uint8_t> block(data + 2, data + length);
    block.resize(kRobotBlockLength, 0);
    robot_blocks_[data[1]] = std::move(block);
    return reply(outcome::keep);
  }
  if (length != kMoveCommandLength) return reply(outcome::refuse);
  commands_[kRegMoveControl].assign(data, data + length);
  move_commands_.emplace_back(data, data + length);
  return reply(outcome::keep);
}

register_reply device_registers::write_tx_block(const uint8_t* data, size_t length) {
  if (length != kTxBlockLength) return reply(outcome::refuse);
  const size_t count = tessaro::load_le<uint16_t>(data);
  const size_t index = data[2];
  if (index * kTxBlockSamples >= count) return reply(outcome::refuse);  // past the waveform
  std::lock_guard<std::mutex> g(lock_);
  if (index == 0 || tx_waveform_.size() != count) tx_waveform_.assign(count, 0);
  for (size_t i = 0; i < kTxBlockSamples && index * kTxBlockSamples + i < count; ++i)
    tx_waveform_[index * kTxBlockSamples + i] = tessaro::load_le<int16_t>(data + 8 + 2 * i);
  return reply(outcome::keep);
}

register_reply device_registers::write_control(uint8_t sub, const uint8_t* data, size_t length) {
  std::lock_guard<std::mutex> g(lock_);
  const bool long_write = sub == 1 && length == kControlLong;
  const bool short_write = sub == 0 && length == kControlShort;
  if (long_write) return reply(short_control_form_ ? outcome::refuse : outcome::store);
  if (!short_write) return reply(outcome::refuse);
  // The short form changes the first 8 bytes of whatever the unit holds.
  std::vector<uint8_t> block = owner_.get_register(kRegControl);
  block.resize(std::max(block.size(), kControlShort), 0);
  std::copy(data, data + length, block.begin());
  owner_.set_register(kRegControl, std::move(block));
  return reply(outcome::keep);
}

void device_registers::set_ultrasound_version(uint8_t version) {
  std::lock_guard<std::mutex> g(lock_);
  ultrasound_version_ = version;
}

void device_registers::set_short_control_form(bool on) {
  std::lock_guard<std::mutex> g(lock_);
  short_control_form_ = on;
}

void device_registers::set_absent(uint16_t reg, bool absent) {
  std::lock_guard<std::mutex> g(lock_);
  absent_.erase(std::remove(absent_.begin(), absent_.end(), reg), absent_.end());
  if (absent) absent_.push_back(reg);
}

bool device_registers::is_absent(uint16_t reg) const {
  std::lock_guard<std::mutex> g(lock_);
  return std::find(absent_.begin(), absent_.end(), reg) != absent_.end();
}

bool device_registers::has_dump_page(uint16_t page_register) const {
  std::lock_guard<std::mutex> g(lock_);
  return dump_pages_.count(page_register) != 0;
}

void device_registers::set_dump_page(uint16_t page_register, std::vector<uint8_t> page) {
  std::lock_guard<std::mutex> g(lock_);
  dump_pages_[page_register] = std::move(page);
}

namespace {

constexpr size_t kSamplesPerPage = 32;
constexpr uint16_t kRegReceiverSlots = 0x0305;

std::vector<uint8_t> capture_page(const uint8_t* data, uint8_t extra, uint8_t sequence) {
  std::vector<uint8_t> page(data, data + kSamplesPerPage);
  page.push_back(extra);
  page.push_back(sequence);
  return page;
}

}  // namespace

void device_registers::set_sample_pages(uint16_t base, const receive_capture& c, uint8_t sequence) {
  const uint16_t offset = uint16_t(c.start_offset_mm);
  for (uint16_t p = 0; p < 8; ++p) {
    uint8_t extra = 0;
    if (p == 0) extra = uint8_t(offset & 0xFF);
    if (p == 1) extra = uint8_t(offset >> 8);
    if (p == 2) extra = c.invalid_blocks;
    if (p == 3) extra = c.receive_distance_m;
    if (p == 5) extra = c.fresh ? 1 : 0;
    set_dump_page(uint16_t(base | p << 4), capture_page(c.samples.data() + p * kSamplesPerPage, extra, sequence));
  }
}

void device_registers::set_receive_capture(const receive_capture& c) {
  for (uint16_t base : {kRegReceiveDump, kRegInfoDump}) set_sample_pages(base, c, c.sequence);
  set_dump_page(uint16_t(kRegInfoDump | 8 << 4), capture_page(c.information.data(), 0, c.sequence));
  set_dump_page(uint16_t(kRegInfoDump | 9 << 4), capture_page(c.second_information.data(), 0, c.sequence));
}

void device_registers::set_receiver_capture(uint8_t slot, const receive_capture& c) {
  const uint16_t base = uint16_t(kRegReceiverSlots + slot);
  const uint8_t sequence = uint8_t((c.sequence & 0xF0) | (slot & 0x0F));
  set_sample_pages(base, c, sequence);
  set_dump_page(uint16_t(base | 8 << 4), capture_page(c.information.data(), 0, sequence));
}

void device_registers::clear_dump() {
  std::lock_guard<std::mutex> g(lock_);
  dump_pages_.clear();
}

std::map<uint8_t, uint32_t> device_registers::radio_items(uint8_t block) const {
  std::lock_guard<std::mutex> g(lock_);
  std::map<uint8_t, uint32_t> out;
  for (const auto& [key, value] : radio_items_)
    if (key.first == block) out[key.second] = value;
  return out;
}

std::vector<int16_t> device_registers::tx_waveform() const {
  std::lock_guard<std::mutex> g(lock_);
  return tx_waveform_;
}

void device_registers::set_status_page(uint8_t selector, std::vector<uint8_t> page) {
  page.resize(kRobotBlockLength, 0);
  std::lock_guard<std::mutex> g(lock_);
  status_pages_[selector] = std::move(page);
}

std::vector<uint8_t> device_registers::robot_block(uint8_t selector) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = robot_blocks_.find(selector);
  return it == robot_blocks_.end() ? std::vector<uint8_t>{} : it->second;
}

std::vector<uint8_t> device_registers::last_command(uint16_t reg) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = commands_.find(reg);
  return it == commands_.end() ? std::vector<uint8_t>{} : it->second;
}

std::vector<std::vector<uint8_t>> device_registers::move_commands() const {
  std::lock_guard<std::mutex> g(lock_);
  return move_commands_;
}

// ---- Amplifier self-calibration ----

uint8_t device_registers::selfcal_found_limit(uint16_t threshold, size_t combination) {
  // Any value but the default, so that every calibrated combination reads as found.
  return uint8_t(std::min<size_t>(kSelfcalDefaultLimit - 1, threshold / 10 + combination + 1));
}

// The stored state block; a unit never calibrated holds the default limits and reports
// no calibration running (progress 31).
std::vector<uint8_t> device_registers::selfcal_block() const {
  std::vector<uint8_t> block = owner_.get_register(kRegSelfcal);
  if (block.size() < kSelfcalStateLength) {
    block.assign(kSelfcalStateLength, kSelfcalDefaultLimit);
    block[0] = kSelfcalCombinations;
    block[32] = block[33] = 0;
  }
  return block;
}

void device_registers::selfcal_command(const uint8_t* data) {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<uint8_t> block = selfcal_block();
  switch (data[0]) {
    case 1:
      selfcal_running_ = true;
      selfcal_threshold_ = tessaro::load_le<uint16_t>(data + 1);
      block[0] = 0;
      break;
    case 3:
      selfcal_saved_.assign(block.begin() + 1, block.begin() + 1 + kSelfcalCombinations);
      break;
    case 4:
      selfcal_running_ = false;
      std::fill(block.begin() + 1, block.begin() + 1 + kSelfcalCombinations, kSelfcalDefaultLimit);
      break;
    case 5:
      if (data[1] < kSelfcalCombinations) block[1 + data[1]] = uint8_t(tessaro::load_le<uint16_t>(data + 2) / 50);
      break;
    default:
      return;  // the automatic gain's value and other commands leave the state alone
  }
  owner_.set_register(kRegSelfcal, std::move(block));
}

void device_registers::selfcal_step() {
  std::lock_guard<std::mutex> g(lock_);
  if (!selfcal_running_) return;
  std::vector<uint8_t> block = selfcal_block();
  const size_t done = std::min<size_t>(block[0], kSelfcalCombinations);
  if (done < kSelfcalCombinations) block[1 + done] = selfcal_found_limit(selfcal_threshold_, done);
  block[0] = uint8_t(std::min(done + 1, kSelfcalCombinations));
  selfcal_running_ = block[0] < kSelfcalCombinations;
  owner_.set_register(kRegSelfcal, std::move(block));
}

bool device_registers::selfcal_running() const {
  std::lock_guard<std::mutex> g(lock_);
  return selfcal_running_;
}

std::vector<uint8_t> device_registers::selfcal_saved() const {
  std::lock_guard<std::mutex> g(lock_);
  return selfcal_saved_;
}

}  // namespace devsim
