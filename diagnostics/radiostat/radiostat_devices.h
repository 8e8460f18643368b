// The device list, the library's traffic log and the modem on the main port as the radio
// statistics window and the device search read them. Each reads the program's device list
// unless it was given one (tests).
#pragma once

#include "diagnostics/radiostat/radiostat_links.h"

namespace vz {

class trobots_list;

class devices_for_radio_stats final : public radio_stat_devices {
 public:
  explicit devices_for_radio_stats(trobots_list* list = nullptr) : list_(list) {}
  bool list_exists() override;
  std::vector<uint8_t> present_addresses() override;

 private:
  trobots_list* list_;
};

// The map window's traffic log box is looked up at every call (the window comes later).
class traffic_log_for_radio_stats final : public traffic_log_control {
 public:
  explicit traffic_log_for_radio_stats(bool (*map_box)()) : map_box_(map_box) {}
  bool map_box_checked() override { return map_box_(); }
  void set_library_log(bool on) override;

 private:
  bool (*map_box_)();
};

class network_for_search final : public rf_search_network {
 public:
  explicit network_for_search(trobots_list* list = nullptr) : list_(list) {}
  bool list_exists() override;
  search_modem device0() override;
  bool device_found(int32_t address) override;
  std::string apply_scan_profile(const std::string& path) override;
  void send_rf_scan(uint8_t searched_address, int32_t offset, uint8_t flag, uint32_t dwell_ms) override;
  std::string profiles_folder() override;

 private:
  trobots_list* list() const;
  trobots_list* list_;
};

}  // namespace vz
