// Device 0's rows that the main window's status bar fills: the location update mode that
// decides whether the rate texts show, the system update rate and the mobile beacons'
// update rate with its no-data state and whether the row shows a value at all. The list is
// looked up at every call.
#pragma once

#include <cstdint>
#include <optional>

namespace vz {

class trobots_list;
class tvodudoduz_parameter_float;

class device0_rate_rows {
 public:
  explicit device0_rate_rows(trobots_list* (*list)()) : list_(list) {}
  // None without device 0; a device 0 without the row (not a modem) updates automatically.
  std::optional<int32_t> location_update_mode();
  void set_system_rate_row(double rate);
  void set_rovik_rate_row(double rate, bool no_data);
  // Without a result the row shows no value at all.
  void show_rovik_fix_rate_row(bool has, double rate);

 private:
  tvodudoduz_parameter_float* system_row();
  tvodudoduz_parameter_float* rovik_row();
  trobots_list* (*list_)();
};

}  // namespace vz
