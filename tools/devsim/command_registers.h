// The guarded command registers: reset, sleep and wake, and the numbered commands. A
// command whose guard (or, for numbered commands, code complement) is wrong is refused
// with an exception and changes nothing.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "tools/devsim/register_behaviour.h"

namespace devsim {

class command_registers : public register_behaviour {
 public:
  // A command a device accepted.
  struct command {
    uint16_t reg = 0;
    uint8_t code = 0;           // numbered commands: the code; sleep: the power kind
    std::vector<uint8_t> args;  // the data after the guard (numbered: after the complement)
  };
  static constexpr uint8_t kRefused = 3;  // exception: illegal data value

  // The command a write request carries, or nothing when it is none of these registers'
  // or its guard is wrong.
  static std::optional<command> parse(const request_info& rq);
  // The register is one of the guarded command registers.
  static bool is_command_register(uint16_t reg);

  std::vector<command> accepted(uint8_t address) const;
  size_t refused() const;

  std::optional<write_outcome> write(sim_device& dev, const request_info& rq) override;

 private:
  mutable std::mutex lock_;
  std::map<uint8_t, std::vector<command>> accepted_;
  size_t refused_ = 0;
};

}  // namespace devsim
