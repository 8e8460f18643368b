// The automatic-gain receive test as the network plays it: the unit on the port is told
// (a write of 0x2400: peer, gain, device) to have a device listen to a peer's signal at a
// receiver gain; the device then answers the pages of 0x2400 (page number in bits 4 to 7):
// eight pages of 32 samples of a tone whose amplitude follows the gain, and an
// information page that echoes the gain (u16 at 30). The amplitude on the 16x sample
// scale is gain x strength / 1000 in whole steps of 16 (at most 2032), the strength per
// pair 500 unless set. Pages laid on a device (set_dump_page) answer in their place.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "tools/devsim/register_behaviour.h"

namespace devsim {

class sim_network;

class auto_gain : public register_behaviour {
 public:
  static constexpr int32_t kDefaultStrength = 500;

  // The signal strength (per mille of the gain) a device hears from a peer.
  void set_strength(uint8_t device, uint8_t peer, int32_t per_mille);
  // The amplitude (16x sample scale) a device answers at a gain from a peer.
  int32_t amplitude(uint8_t device, uint8_t peer, uint16_t gain) const;
  // The tests started, in order.
  struct start {
    uint8_t device = 0, peer = 0;
    uint16_t gain = 0;
  };
  std::vector<start> starts() const;

  std::optional<std::vector<uint8_t>> read(sim_device& dev, const request_info& rq) override;
  void observe(const request_info& rq) override;

 private:
  mutable std::mutex lock_;
  std::map<std::pair<uint8_t, uint8_t>, int32_t> strengths_;
  std::map<uint8_t, start> current_;  // by device
  std::vector<start> starts_;
};

}  // namespace devsim
