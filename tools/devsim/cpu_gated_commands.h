// The modem's CPU-gated commands (numbered command 51 to the unit on the port): only the
// device on the named address whose CPU id (bytes 0, 2 and 4) matches the command's three
// bytes acts on it. The sleep kind puts that device to sleep, which the modem's device list
// then reports; another unit on the address stays awake.
#pragma once

#include "tools/devsim/register_behaviour.h"

namespace devsim {

class sim_network;

class cpu_gated_commands : public register_behaviour {
 public:
  static constexpr uint8_t kCode = 51;
  static constexpr uint8_t kSleepKind = 2;

  explicit cpu_gated_commands(sim_network& net) : net_(net) {}
  void observe(const request_info& rq) override;

 private:
  sim_network& net_;
};

}  // namespace devsim
