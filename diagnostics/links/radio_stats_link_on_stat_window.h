// The device code's radio statistics go to the radio statistics window, once start-up made
// it (it is looked up at every call).
#pragma once

#include <cstdint>

#include "devices/links/radio_stats_link.h"

namespace vz {

class Tradio_stat_form;

class radio_stats_link_on_stat_window final : public radio_stats_link {
 public:
  explicit radio_stats_link_on_stat_window(Tradio_stat_form* (*window)()) : window_(window) {}
  bool window_shown() override;
  void device_rows_changed() override;
  void device_counters(uint8_t address, uint32_t requests, uint32_t fails, int32_t rssi, int32_t rssi_to) override;

 private:
  Tradio_stat_form* (*window_)();
};

}  // namespace vz
