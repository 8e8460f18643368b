/*
 * Checks writes to the reset, sleep and numbered command registers and keeps a record of the
 * outcome. A write is parsed first; a command that fails is counted and answered with an
 * exception, one that passes is stored under the device's address in order of arrival. Parsing
 * uses no shared state, so other behaviours can call it, while the record and the count share one
 * lock.
 */
#include "tools/devsim/command_registers.h"

#include "tools/devsim/sim_device.h"
#include "tools/devsim/sim_network.h"
#include "wire/bytes.h"
#include "wire/protocol_constants.h"
#include "wire/registers.h"

namespace devsim {

namespace {
namespace proto = tessaro::protocol;
constexpr size_t kGuardBytes = 4;
}  // namespace

std::vector<command_registers::command> command_registers::accepted(uint8_t address) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = accepted_.find(address);
  return it == accepted_.end() ? std::vector<command>{} : it->second;
}

size_t command_registers::refused() const {
  std::lock_guard<std::mutex> g(lock_);
  return refused_;
}

bool command_registers::is_command_register(uint16_t reg) {
  return reg == proto::kRegReset || reg == proto::kRegSleep || reg == proto::kRegMisc;
}

std::optional<command_registers::command> command_registers::parse(const request_info& rq) {
  uint32_t guard = 0;
  size_t args_from = kGuardBytes;
  switch (rq.reg) {
    case proto::kRegReset: guard = proto::kResetGuard; break;
    case proto::kRegSleep: guard = proto::kSleepGuard; break;
    case proto::kRegMisc: guard = proto::kMiscGuard; args_from = kGuardBytes + 2; break;
    default: return std::nullopt;
  }
  const auto& d = rq.data;
  bool good = d.size() >= args_from && tessaro::load_le<uint32_t>(d.data()) == guard;
  // The size check above covers both bytes here. The code and its complement must differ in every
  // bit: code 51 (0x33) needs 0xCC.
  if (good && rq.reg == proto::kRegMisc) good = uint8_t(d[4] ^ d[5]) == 0xFF;
  if (!good) return std::nullopt;
  command c;
  c.reg = rq.reg;
  c.code = rq.reg == proto::kRegReset ? 0 : d[kGuardBytes];
  c.args.assign(d.begin() + long(rq.reg == proto::kRegSleep ? kGuardBytes + 1 : args_from), d.end());
  return c;
}

std::optional<write_outcome> command_registers::write(sim_device& dev, const request_info& rq) {
  // Returning nothing leaves other registers unclaimed, which differs from refusing them.
  if (!is_command_register(rq.reg)) return std::nullopt;
  auto c = parse(rq);
  std::lock_guard<std::mutex> g(lock_);
  if (!c) {
    ++refused_;
    return write_outcome{kRefused, std::nullopt};
  }
  // The device restarts on its reset: its time since reset starts again.
  if (c->reg == proto::kRegReset) dev.restart();
  accepted_[dev.address()].push_back(std::move(*c));
  return write_outcome{};
}

}  // namespace devsim
