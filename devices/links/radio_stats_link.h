// What the device code tells the radio statistics window: that the set of present devices
// changed, and the radio request and failure counters the modem keeps for a device. The
// short telemetry asks the modem for those counters only while the window is shown.
#pragma once

#include <cstdint>

#include "base/state/stand_ins.h"

namespace vz {

class radio_stats_link {
 public:
  virtual ~radio_stats_link() = default;
  virtual bool window_shown() = 0;
  // A device became present or absent, fell asleep or woke, or changed its identity.
  virtual void device_rows_changed() = 0;
  // The modem's counters of radio requests to the device and of those that failed, with
  // the device's RSSI (dBm; below -200 when none is known) and the strength the far end
  // heard.
  virtual void device_counters(uint8_t address, uint32_t requests, uint32_t fails, int32_t rssi,
                               int32_t rssi_to) = 0;
};

class radio_stats_stand_in : public radio_stats_link, public stand_in {
 public:
  radio_stats_stand_in() : stand_in("devices -> radio statistics window") {}
  bool window_shown() override { return false; }
  void device_rows_changed() override {}
  void device_counters(uint8_t, uint32_t, uint32_t, int32_t, int32_t) override {}
};

// The window's link; its stand-in until the wiring plugs the window in.
radio_stats_link*& radio_stats();

}  // namespace vz
