// Register knowledge beyond storing written bytes and answering them back: paged and
// computed registers, guarded commands, firmware targets. A network asks its behaviours
// in turn before its plain register map.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace devsim {

class sim_device;
struct request_info;

// What a behaviour makes of a write.
struct write_outcome {
  uint8_t exception = 0;             // nonzero: refused with this exception code
  std::optional<uint16_t> reserved;  // the answer's reserved word (else the device's own)
};

class register_behaviour {
 public:
  virtual ~register_behaviour() = default;
  // The data bytes that answer a read, or nothing when the register is not this one's.
  virtual std::optional<std::vector<uint8_t>> read(sim_device& dev, const request_info& rq) { return std::nullopt; }
  // Handles a write, or nothing when the register map is to store it.
  virtual std::optional<write_outcome> write(sim_device& dev, const request_info& rq) { return std::nullopt; }
  // Sees every request the network takes, before any answer, also those nobody answers
  // (a broadcast to address 0).
  virtual void observe(const request_info& rq) {}
  // Registers whose relayed requests the modem confirms before the device answers,
  // whatever their mode byte.
  virtual bool confirmed_when_relayed(uint16_t reg) const { return false; }
  // A device this behaviour keeps off the air for now: it answers nothing and the modem
  // does not list it.
  virtual bool unreachable(uint8_t address) const { return false; }
};

}  // namespace devsim
