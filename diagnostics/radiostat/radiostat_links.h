// What the radio statistics window and the device search over radio profiles need of the
// rest of the program: the device list, the library's traffic log with the map window's
// box that also holds it, and the modem on the main port. The wiring plugs the program's
// implementations; the stand-ins answer as a program without a device list would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"

namespace vz {

// The device list as the statistics count it.
class radio_stat_devices {
 public:
  virtual ~radio_stat_devices() = default;
  virtual bool list_exists() = 0;
  // The radio addresses (the radio address rows) of the devices after device 0 that are
  // active, awake and no extension units, in list order.
  virtual std::vector<uint8_t> present_addresses() = 0;
};

// The library's traffic log, which the map window's own box holds on as well.
class traffic_log_control {
 public:
  virtual ~traffic_log_control() = default;
  virtual bool map_box_checked() = 0;
  virtual void set_library_log(bool on) = 0;
};

// Device 0 as the search sees it.
struct search_modem {
  bool exists = false;
  int32_t type_code = 0;
  bool is_modem = false;            // a modem for the library
  int32_t firmware_version = 0;     // (major x 100 + minor) x 10 + (build AND 15)
};

// The network the search moves through.
class rf_search_network {
 public:
  virtual ~rf_search_network() = default;
  virtual bool list_exists() = 0;
  virtual search_modem device0() = 0;
  // The first non-extension record with this request address is active.
  virtual bool device_found(int32_t address) = 0;
  // Loads the scan file into the radio profiles' scan slot and sends that profile to device
  // 0 as a temporary one; answers the slot's name.
  virtual std::string apply_scan_profile(const std::string& path) = 0;
  virtual void send_rf_scan(uint8_t searched_address, int32_t offset, uint8_t flag, uint32_t dwell_ms) = 0;
  // The folder of the radio profiles, with its trailing '/'.
  virtual std::string profiles_folder() = 0;
};

class radio_stat_devices_stand_in : public radio_stat_devices, public stand_in {
 public:
  radio_stat_devices_stand_in() : stand_in("radio statistics -> device list") {}
  bool list_exists() override { return false; }
  std::vector<uint8_t> present_addresses() override { return {}; }
};

// Neither the library log nor the map window's box.
class traffic_log_stand_in : public traffic_log_control, public stand_in {
 public:
  traffic_log_stand_in() : stand_in("radio statistics -> traffic log and the map window's box") {}
  bool map_box_checked() override { return false; }
  void set_library_log(bool) override {}
};

class rf_search_network_stand_in : public rf_search_network, public stand_in {
 public:
  rf_search_network_stand_in() : stand_in("device search -> device list and modem") {}
  bool list_exists() override { return false; }
  search_modem device0() override { return {}; }
  bool device_found(int32_t) override { return false; }
  std::string apply_scan_profile(const std::string&) override { return {}; }
  void send_rf_scan(uint8_t, int32_t, uint8_t, uint32_t) override {}
  std::string profiles_folder() override { return {}; }
};

struct radiostat_link_set {
  radio_stat_devices* devices = &shared_stand_in<radio_stat_devices_stand_in>();
  traffic_log_control* traffic = &shared_stand_in<traffic_log_stand_in>();
  rf_search_network* network = &shared_stand_in<rf_search_network_stand_in>();
};
radiostat_link_set& radiostat_links();

}  // namespace vz
