// A radio spectrum as the modem hears it: a unit told to tune to a frequency (numbered
// command 7, the frequency in tenths of a MHz; 0 stops) makes the modem report the level
// of that frequency as the RSSI of its state data (register 0x0001), with the unit's
// address as the one it heard. Levels come from a table of frequencies; others read the
// floor level. Before any tuning, and after a stop, the state register answers as stored.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "tools/devsim/register_behaviour.h"

namespace devsim {

class sim_network;

class radio_spectrum : public register_behaviour {
 public:
  explicit radio_spectrum(sim_network& net) : net_(net) {}

  // The level (dBm) at a frequency in tenths of a MHz, and the level everywhere else.
  void set_level(uint16_t tenths_mhz, int8_t dbm);
  void set_floor(int8_t dbm);
  // The raw RSSI byte of a level for the modem's radio chip (0 CC1101, 1 CC1200, 2 CC1120).
  void set_chip(int chip);
  static uint8_t raw_rssi(int chip, int dbm);

  // Every tuning command seen, in order (tenths of a MHz; 0 a stop), and the unit told.
  struct tuning {
    uint8_t address = 0;
    uint16_t tenths_mhz = 0;
  };
  std::vector<tuning> tunings() const;

  std::optional<std::vector<uint8_t>> read(sim_device& dev, const request_info& rq) override;
  void observe(const request_info& rq) override;

 private:
  sim_network& net_;
  mutable std::mutex lock_;
  std::map<uint16_t, int8_t> levels_;
  int8_t floor_ = -100;
  int chip_ = 1;
  std::vector<tuning> tunings_;
};

}  // namespace devsim
