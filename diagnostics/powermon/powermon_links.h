// What the power monitor needs of the rest of the program: the devices a run takes (the
// same choice the radio statistics make: after the unit on the main port, active, awake,
// no extension units), the clock and the data folder. The wiring plugs the program's;
// the stand-ins answer as a program without a device list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"

namespace vz {

class power_monitor_links {
 public:
  virtual ~power_monitor_links() = default;
  virtual bool list_exists() = 0;
  virtual std::vector<uint8_t> present_addresses() = 0;
  // The program's clock and folder unless a test gives its own.
  virtual double now();                  // local day-based date-time
  virtual std::string data_folder();     // with its trailing separator
  virtual std::string today_stamp();     // 2024_03_05
};

class power_monitor_links_stand_in : public power_monitor_links, public stand_in {
 public:
  power_monitor_links_stand_in() : stand_in("power monitor -> device list") {}
  bool list_exists() override { return false; }
  std::vector<uint8_t> present_addresses() override { return {}; }
};

}  // namespace vz
