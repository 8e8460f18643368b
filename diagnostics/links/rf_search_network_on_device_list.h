// The device list and the modem on the main port as the device search reads and drives
// them. It reads the program's device list unless it was given one (tests).
#pragma once

#include <cstdint>
#include <string>

#include "diagnostics/radiostat/radiostat_links.h"

namespace vz {

class trobots_list;

class rf_search_network_on_device_list final : public rf_search_network {
 public:
  explicit rf_search_network_on_device_list(trobots_list* list = nullptr) : list_(list) {}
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
