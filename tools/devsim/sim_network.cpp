/*
 * Answers request frames as a unit on a port and the devices behind it would, with faults on
 * demand. A frame passes through handle, which checks its CRC, splits it into fields, logs it,
 * draws a queued fault and finds the device. answer_from then builds the body from behaviours,
 * register map or storage, and handle shapes it into timed chunks. serving_ is held for nearly all
 * of that, so requests are answered one at a time; lock_ is taken briefly for the shared tables,
 * queue and logs, after serving_ when both are needed. Silence has a lock of its own.
 */
#include "tools/devsim/sim_network.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "wire/bytes.h"
#include "wire/crc16.h"
#include "wire/protocol_constants.h"
#include "wire/registers.h"

namespace devsim {

namespace proto = tessaro::protocol;

namespace {
struct fault_entry {
  fault f;
  const char* name;
};
// Both name lookups walk this table, so a fault left out of it cannot be chosen by name and prints
// as "?".
constexpr fault_entry kFaultNames[] = {
    {fault::none, "none"},
    {fault::silence, "silence"},
    {fault::late_answer, "late"},
    {fault::bad_crc, "bad_crc"},
    {fault::exception, "exception"},
    {fault::wrong_byte_count, "wrong_count"},
    {fault::stray_bytes, "stray"},
    {fault::partial_frame, "partial"},
    {fault::no_second_frame, "no_second"},
    {fault::second_from_other, "other_address"},
    {fault::relayed_write_refused, "write_refused"},
    {fault::refused_answer, "refused"},
    {fault::stale_index, "stale_index"},
    {fault::oversize, "oversize"},
    {fault::foreign_burst, "foreign"},
};

// Sent when nothing knows the register or function, and also when the register map refuses a read;
// a write refused by the map gets code 3 instead.
constexpr uint8_t kExceptionIllegalAddress = 2;
constexpr uint8_t kExceptionIllegalValue = 3;

// State, beacon telemetry, extended state pages and the interfaces self-test.
constexpr std::pair<uint16_t, size_t> kStatusReadLengths[] = {
    {0x0001, 36}, {0x0002, 32}, {0x0003, 32}, {0x4320, 16}};
constexpr uint16_t kRegBootloaderBase = 0xFD00;  // + selector

// The functions whose answers carry a byte count in byte 2 and data from byte 3; the count fault
// and the zeroed confirmation rely on that layout.
bool is_read(uint8_t fn) { return fn == 0x03 || fn == 0x23 || fn == 0x13; }
bool is_write(uint8_t fn) {
  // Clearing bit 0x20 folds the alternative codes onto the plain ones: 0x30 becomes 0x10 and 0x31
  // becomes 0x11. The raw write 0x20 becomes 0 and so does not count as a write here.
  const uint8_t plain = uint8_t(fn & ~0x20);
  return plain == 0x10 || plain == 0x11;
}
}  // namespace

std::optional<fault> fault_from_name(const std::string& name) {
  for (const auto& e : kFaultNames)
    if (name == e.name) return e.f;
  return std::nullopt;
}

const char* fault_name(fault f) {
  for (const auto& e : kFaultNames)
    if (e.f == f) return e.name;
  return "?";
}

// Takes the body by value and grows it by the two CRC bytes, so a body of 6 bytes gives a frame of
// 8. Any change to a body has to come before this call, or the CRC no longer matches.
std::vector<uint8_t> with_crc(std::vector<uint8_t> body) {
  size_t n = body.size();
  body.resize(n + 2);
  tessaro::crc16_append(body.data(), n);
  return body;
}

sim_network::sim_network() : modem_(std::make_unique<sim_device>(255)) {
  read_lengths_[proto::kRegShortVersion] = 8;
  read_lengths_[proto::kRegVersion] = 32;
  read_lengths_[proto::kRegVersionPrefix] = 32;
  for (const auto& [reg, length] : kStatusReadLengths) read_lengths_[reg] = length;
  // The selector is wider than a byte so that the loop can pass 0xFF and end. It fills 0xFD00 to
  // 0xFDFF, 256 registers of 16 bytes.
  for (uint16_t selector = 0; selector <= 0xFF; ++selector)
    read_lengths_[uint16_t(kRegBootloaderBase + selector)] = 16;
  install_request_behaviours(*this);
}

// Waits for the request in progress, so it must not be called from a behaviour that is answering
// one: handle already holds serving_, which is not recursive. Replacing a device destroys the old
// one, and pointers to it taken from device() end with it.
sim_device& sim_network::add_device(uint8_t address, identity id) {
  std::lock_guard<std::mutex> serving(serving_);  // a replaced device may be answering
  std::lock_guard<std::mutex> g(lock_);
  auto& slot = devices_[address];
  slot = std::make_unique<sim_device>(address, id);
  return *slot;
}

// The port's own address leads to the modem, which is not in devices_ and therefore not in
// addresses() either. This takes lock_, so callers must not hold it.
sim_device* sim_network::device(uint8_t address) {
  std::lock_guard<std::mutex> g(lock_);
  if (address == proto::kAddressOnPort) return modem_.get();
  auto it = devices_.find(address);
  return it == devices_.end() ? nullptr : it->second.get();
}

void sim_network::set_read_length(uint16_t reg, size_t length) {
  std::lock_guard<std::mutex> g(lock_);
  read_lengths_[reg] = length;
}

void sim_network::set_read_lengths(std::span<const std::pair<uint16_t, size_t>> lengths) {
  std::lock_guard<std::mutex> g(lock_);
  for (const auto& [reg, length] : lengths) read_lengths_[reg] = length;
}

void sim_network::add_behaviour(std::shared_ptr<register_behaviour> b) {
  std::lock_guard<std::mutex> g(lock_);
  behaviours_.push_back(std::move(b));
}

std::vector<uint8_t> sim_network::addresses() const {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<uint8_t> out;
  for (const auto& [address, dev] : devices_) out.push_back(address);
  return out;
}

// Faults queue up in order: bad_crc with count 2 followed by silence with count 1 spoils two
// answers and leaves the third request unanswered.
void sim_network::inject(fault f, int count, uint32_t param) {
  std::lock_guard<std::mutex> g(lock_);
  faults_.push_back({f, count, param});
}

void sim_network::clear_faults() {
  std::lock_guard<std::mutex> g(lock_);
  faults_.clear();
}

// Leaves param untouched when the queue is empty, so the caller sets it to 0 first. The count
// drops after use, which means an entry injected with count 0 still strikes once.
fault sim_network::take_fault(uint32_t& param) {
  std::lock_guard<std::mutex> g(lock_);
  if (faults_.empty()) return fault::none;
  auto& f = faults_.front();
  fault out = f.f;
  param = f.param;
  if (--f.count <= 0) faults_.pop_front();
  return out;
}

size_t sim_network::frame_length(const uint8_t* d, size_t n) {
  if (n < 2) return 0;
  switch (d[1]) {
    case 0x03: case 0x23: case 0x13:
      // Address, function, register (2), mode, sub and CRC (2).
      return 8;
    case 0x10: case 0x11: case 0x30: case 0x31:
      // Byte 6 holds the data length, unknown until 7 bytes are in. Seven header bytes and two of
      // CRC surround the data, so a length of 4 makes a frame of 13.
      return n < 7 ? 0 : size_t(d[6]) + 9;
    case 0x47:
      // This header has no mode or sub, so the length sits in byte 4 and the overhead is 5 + 2
      // bytes.
      return n < 5 ? 0 : size_t(d[4]) + 7;
    case 0x20:  // raw write of holding registers: start, count, byte count, data
      return n < 7 ? 0 : size_t(d[6]) + 9;
    default:
      return SIZE_MAX;
  }
}

// An empty stored value means nothing was stored, and the length table decides. The device is
// asked before lock_ is taken, and no length at all makes the read an exception.
std::optional<size_t> sim_network::read_length(sim_device& dev, uint16_t reg) const {
  std::vector<uint8_t> stored = dev.get_register(reg);
  if (!stored.empty()) return stored.size();
  std::lock_guard<std::mutex> g(lock_);
  auto it = read_lengths_.find(reg);
  if (it == read_lengths_.end()) return std::nullopt;
  return it->second;
}

std::vector<uint8_t> sim_network::answer_from(sim_device& dev, const request_info& rq, bool& known,
                                              uint8_t& exception_code) {
  known = true;
  const uint8_t fn = rq.function;
  std::vector<std::shared_ptr<register_behaviour>> behaviours;
  {
    std::lock_guard<std::mutex> g(lock_);
    // A copy, so that behaviours run without lock_ and may call methods of the network that take
    // it, such as device().
    behaviours = behaviours_;
  }
  switch (fn) {
    case 0x03: case 0x23: {
      for (const auto& b : behaviours)
        if (auto data = b->read(dev, rq)) {
          std::vector<uint8_t> body{dev.address(), fn, uint8_t(data->size())};
          body.insert(body.end(), data->begin(), data->end());
          return body;
        }
      register_reply mine = dev.registers().read(rq.reg, rq.mode, rq.sub);
      // A refusal ends the search: it goes to the shared exception at the bottom without trying
      // plain storage.
      if (mine.what == register_reply::outcome::refuse) break;
      std::vector<uint8_t> data;
      if (mine.what == register_reply::outcome::answer) {
        data = std::move(mine.data);
      } else {
        auto len = read_length(dev, rq.reg);
        if (!len) break;
        data = dev.read(rq.reg, rq.mode, rq.sub, *len);
      }
      std::vector<uint8_t> body{dev.address(), fn, uint8_t(data.size())};
      body.insert(body.end(), data.begin(), data.end());
      return body;
    }
    case 0x10: case 0x11: case 0x30: case 0x31: {
      // Network-level behaviours (routers, commands, firmware) first, then the unit
      // kind's own registers, then plain storage.
      std::optional<write_outcome> handled;
      // The first behaviour that returns an outcome ends the loop, even if that outcome is an
      // exception; later ones are not asked.
      for (const auto& b : behaviours)
        if ((handled = b->write(dev, rq))) break;
      if (handled && handled->exception) {
        exception_code = handled->exception;
        known = false;
        return {};
      }
      if (!handled) {
        const register_reply mine =
            dev.registers().write(rq.reg, rq.mode, rq.sub, rq.data.data(), rq.data.size());
        if (mine.what == register_reply::outcome::refuse) {
          known = false;
          exception_code = kExceptionIllegalValue;
          return {};
        }
        // With keep, plain storage is left alone; any other outcome that was not refused also
        // stores the bytes in the device.
        if (mine.what != register_reply::outcome::keep)
          dev.write(rq.reg, rq.mode, rq.sub, rq.data.data(), rq.data.size());
      }
      const uint16_t reserved = handled && handled->reserved ? *handled->reserved : dev.write_reserved.load();
      // A write answer echoes the register and carries a reserved word, both low byte first:
      // register 0x5001 goes out as 01 50.
      return {dev.address(), fn, uint8_t(rq.reg & 0xFF), uint8_t(rq.reg >> 8), uint8_t(reserved & 0xFF),
              uint8_t(reserved >> 8)};
    }
    case 0x13: {  // holding registers: start and count high byte first
      if (rq.data.size() < 4) break;
      const uint16_t start = tessaro::load_be16(rq.data.data());
      const uint16_t count = tessaro::load_be16(rq.data.data() + 2);
      std::vector<uint8_t> body{dev.address(), fn, uint8_t(2 * count)};
      for (uint16_t i = 0; i < count; ++i) {
        // Holding registers live in the device's register space from 0x8000, so start 0x0010 reads
        // register 0x8010, two bytes each.
        auto w = dev.read(uint16_t(0x8000 + start + i), 0, 0, 2);
        body.push_back(w[0]);
        body.push_back(w[1]);
      }
      return body;
    }
    case 0x20: {
      if (rq.data.size() < 5) break;
      const uint16_t start = tessaro::load_be16(rq.data.data());
      const uint16_t count = tessaro::load_be16(rq.data.data() + 2);
      // Data begins at byte 5, after start, count and byte count. The second condition stops at
      // the bytes present: count 3 with 4 data bytes (size 9) writes two registers, since the
      // third would need byte 10.
      for (uint16_t i = 0; i < count && size_t(5 + 2 * i + 1) < rq.data.size(); ++i)
        dev.write(uint16_t(0x8000 + start + i), 0, 0, &rq.data[5 + 2 * i], 2);
      return {dev.address(), fn, rq.data[0], rq.data[1], rq.data[2], rq.data[3]};
    }
    default:
      break;
  }
  // Every break above ends here: unknown function, unknown register, refused read or too little
  // data.
  known = false;
  exception_code = kExceptionIllegalAddress;
  return {};
}

bool sim_network::leaves_bootloader(sim_device& dev, const request_info& rq) {
  identity& id = dev.id();
  const bool version_read = (rq.function == 0x03 || rq.function == 0x23) && rq.reg == proto::kRegVersion;
  // Applies only to the unit on the port, and only when the bootloader bit is set and the stay bit
  // is not. The caller holds serving_, which also guards identity changes made through change().
  if (&dev != modem_.get() || !version_read || !(id.hw_code & kBootloaderBit) || (rq.mode & 1)) return false;
  // Without the stay bit the bootloader does not answer: it starts the application.
  id.hw_code = uint8_t(id.hw_code & ~kBootloaderBit);
  ++bootloader_releases_;
  return true;
}

std::vector<output_chunk> sim_network::handle(const uint8_t* frame, size_t length,
                                              fault_taken* taken) {
  // The CRC run over a frame including its own CRC comes to 0, so one call checks it. A frame
  // dropped here is neither logged nor counted and uses up no fault.
  if (length < 4 || tessaro::crc16(frame, length) != 0) return {};
  std::lock_guard<std::mutex> serving(serving_);
  request_info rq;
  rq.frame.assign(frame, frame + length);
  rq.address = frame[0];
  rq.function = frame[1];
  const uint8_t fn = frame[1];
  if (fn == 0x03 || fn == 0x23 || fn == 0x10 || fn == 0x11 || fn == 0x30 || fn == 0x31) {
    rq.reg = tessaro::load_le<uint16_t>(frame + 2);
    rq.mode = frame[4];
    rq.sub = frame[5];
    // Reads have no data part; for writes, the count byte at 6 is skipped and the CRC cut off.
    if (fn != 0x03 && fn != 0x23) rq.data.assign(frame + 7, frame + length - 2);
  } else if (fn == 0x47) {
    rq.reg = tessaro::load_le<uint16_t>(frame + 2);
    rq.data.assign(frame + 5, frame + length - 2);
  } else {
    // Other functions keep all bytes between function and CRC, and reg stays 0, so asked_ counts
    // them under register 0.
    rq.data.assign(frame + 2, frame + length - 2);
  }
  std::vector<std::shared_ptr<register_behaviour>> watchers;
  {
    std::lock_guard<std::mutex> g(lock_);
    seen_.add(rq);
    ++asked_[{rq.address, rq.reg}];
    watchers = behaviours_;
  }
  // Behaviours see each request with a good CRC, including those that get no answer below. lock_
  // is already released, so they may call back into the network.
  for (const auto& b : watchers) b->observe(rq);

  uint32_t param = 0;
  // Drawn before the device is looked up, so a request to an absent or silent address uses up a
  // fault too.
  const fault f = take_fault(param);
  if (taken) *taken = {f, param};
  if (f == fault::silence) return {};

  sim_device* dev = device(rq.address);
  if (!dev) return {};  // nobody at that radio address: the modem says nothing
  // This call also starts the device's silence clock, so it comes before the radio check: a device
  // that cannot be reached still runs out its time.
  if (silent_after_request(rq.address)) return {};  // nor for a device that stopped answering
  if (unreachable(rq.address)) return {};           // nor for one on other radio settings
  if (leaves_bootloader(*dev, rq)) return {};

  bool known = true;
  uint8_t exc = 0;
  // The request takes effect here, before the fault touches the answer: a write whose answer is
  // then spoiled has still changed the device.
  std::vector<uint8_t> body = answer_from(*dev, rq, known, exc);
  // The shape of a good answer, kept for the modem's confirmation of a relayed request.
  const std::vector<uint8_t> good_shape = known ? body : std::vector<uint8_t>{};
  if (f == fault::exception) {
    known = false;
    exc = uint8_t(param ? param : 1);
  }
  if (!known) body = {dev->address(), uint8_t(fn | 0x80), exc};
  const bool acknowledged = known && (f == fault::none || f == fault::late_answer || f == fault::stray_bytes);
  if (acknowledged && is_write(fn)) {
    std::lock_guard<std::mutex> g(lock_);
    accepted_writes_.push_back(rq);
  }
  if (f == fault::wrong_byte_count && known && is_read(fn)) {
    // Done before the CRC is added, so the frame passes its CRC check and only the count is off: 4
    // data bytes are announced as 5. good_shape was copied earlier and keeps the true count.
    body[2] = uint8_t(body[2] + 1);  // the frame's length stays, its count lies
  }
  std::vector<uint8_t> answer = with_crc(body);
  // XOR with a non-zero value is certain to change the byte.
  if (f == fault::bad_crc) answer.back() ^= 0x5A;
  if (f == fault::refused_answer) {
    std::vector<output_chunk> out{{0, with_crc({dev->address(), 0x7F, 0, 0, 0, 0})}};
    if (param) out.push_back({param, answer});
    // Returns before the relay part, so a refused request gets no confirmation from the modem.
    return out;
  }
  // A read answer of 4 data bytes is 9 bytes long and is cut to 4. For a relayed request this hits
  // the device's frame, while the confirmation goes out whole.
  if (f == fault::partial_frame) answer.resize(answer.size() / 2);

  std::vector<output_chunk> out;
  const uint32_t delay = f == fault::late_answer ? param : 0;
  if (f == fault::stray_bytes) {
    uint32_t n = param ? param : 3;
    // The delay belongs to the first chunk sent; whatever follows goes out with 0.
    out.push_back({delay, std::vector<uint8_t>(n, 0xA5)});
  }

  // A relayed request that the library expects to be answered twice: mode 1, the
  // alternative write code, and the raw holding-register requests. The modem confirms
  // first with a frame of the answer's shape (data zeroed), then the device's frame
  // follows. A register whose shape the modem cannot know gets only the exception.
  const bool relayed = rq.address != proto::kAddressOnPort;
  bool confirmed = false;
  {
    std::lock_guard<std::mutex> g(lock_);
    // Called with lock_ held, unlike the other behaviour calls, so confirmed_when_relayed must not
    // use network methods that take lock_.
    for (const auto& b : behaviours_) confirmed = confirmed || b->confirmed_when_relayed(rq.reg);
  }
  const bool doubles =
      relayed && (rq.mode == 1 || confirmed || fn == 0x11 || fn == 0x31 || fn == 0x13 || fn == 0x20);
  // good_shape is empty when the device itself answered with an exception, but stays filled when
  // the exception was injected; then the confirmation still precedes the exception frame.
  if (doubles && !good_shape.empty()) {
    std::vector<uint8_t> confirm_body = good_shape;
    confirm_body[0] = rq.address;
    // Address, function and byte count stay, the data becomes zeros. A write's confirmation keeps
    // the echoed register and reserved word.
    if (is_read(fn))
      for (size_t i = 3; i < confirm_body.size(); ++i) confirm_body[i] = 0;
    out.push_back({delay, with_crc(confirm_body), true});
    if (f == fault::no_second_frame) return out;
    if (f == fault::second_from_other) {
      body[0] = uint8_t(rq.address + 1);
      // The CRC is computed anew over the changed address, so the frame is valid and only its
      // sender differs.
      answer = with_crc(body);
    }
    if (f == fault::relayed_write_refused) answer = with_crc({rq.address, 0x7F, 0, 0, 0, 0});
    out.push_back({0, answer});
    return out;
  }
  out.push_back({out.empty() ? delay : 0, answer});
  return out;
}

void sim_network::go_silent(uint8_t address, uint32_t after_ms) {
  if (address == proto::kAddressOnPort) return;
  std::lock_guard<std::mutex> g(silence_lock_);
  // Calling this again for the same address starts over: the clock waits for the next request and
  // the loss can be announced once more.
  silences_[address] = {after_ms, std::nullopt, false};
}

// Only looks: it does not start the clock, so a device never asked since go_silent is not yet
// silent.
bool sim_network::silent(uint8_t address) const {
  std::lock_guard<std::mutex> g(silence_lock_);
  const auto it = silences_.find(address);
  return it != silences_.end() && it->second.from && std::chrono::steady_clock::now() >= *it->second.from;
}

bool sim_network::silent_after_request(uint8_t address) {
  std::lock_guard<std::mutex> g(silence_lock_);
  const auto it = silences_.find(address);
  if (it == silences_.end()) return false;
  const auto now = std::chrono::steady_clock::now();
  // The first request fixes the moment of silence. With after_ms 500 that request and those in the
  // next half second are answered; with 0 even the first one is not.
  if (!it->second.from) it->second.from = now + std::chrono::milliseconds(it->second.after_ms);
  return now >= *it->second.from;
}

bool sim_network::unreachable(uint8_t address) const {
  if (address == proto::kAddressOnPort) return false;
  std::vector<std::shared_ptr<register_behaviour>> all;
  {
    std::lock_guard<std::mutex> g(lock_);
    // Copied for the same reason as in answer_from: the behaviours are asked without lock_ held.
    all = behaviours_;
  }
  for (const auto& b : all)
    if (b->unreachable(address)) return true;
  return false;
}

std::vector<uint8_t> sim_network::take_newly_silent() {
  std::lock_guard<std::mutex> g(silence_lock_);
  std::vector<uint8_t> out;
  const auto now = std::chrono::steady_clock::now();
  for (auto& [address, s] : silences_)
    if (!s.announced && s.from && now >= *s.from) {
      s.announced = true;
      out.push_back(address);
    }
  return out;
}

void sim_network::reregister(uint8_t address) {
  std::lock_guard<std::mutex> g(silence_lock_);
  reregistered_.push_back(address);
}

std::vector<uint8_t> sim_network::take_reregistered() {
  std::lock_guard<std::mutex> g(silence_lock_);
  // Hands over the list and leaves an empty one in a single step under the lock, so no entry is
  // lost or returned twice.
  return std::exchange(reregistered_, {});
}

std::vector<request_info> sim_network::requests() const {
  std::lock_guard<std::mutex> g(lock_);
  return seen_.kept();
}

size_t sim_network::request_count() const {
  std::lock_guard<std::mutex> g(lock_);
  return seen_.total();
}

std::vector<request_info> sim_network::requests_since(size_t count) const {
  std::lock_guard<std::mutex> g(lock_);
  return seen_.since(count);
}

size_t sim_network::asked(uint8_t address, std::optional<uint16_t> reg) const {
  std::lock_guard<std::mutex> g(lock_);
  if (reg) {
    const auto it = asked_.find({address, *reg});
    return it == asked_.end() ? 0 : it->second;
  }
  size_t n = 0;
  // Keys sort by address and then register, so an address's entries lie together from {address, 0}
  // on, and the sum stops at the next address.
  for (auto it = asked_.lower_bound({address, 0}); it != asked_.end() && it->first.first == address; ++it)
    n += it->second;
  return n;
}

std::vector<request_info> sim_network::accepted_writes(size_t from) const {
  std::lock_guard<std::mutex> g(lock_);
  // A start at or past the end gives an empty list; it also keeps the iterator below within the
  // vector.
  if (from >= accepted_writes_.size()) return {};
  return {accepted_writes_.begin() + std::ptrdiff_t(from), accepted_writes_.end()};
}

size_t sim_network::accepted_write_count() const {
  std::lock_guard<std::mutex> g(lock_);
  return accepted_writes_.size();
}

}  // namespace devsim
