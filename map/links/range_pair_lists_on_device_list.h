// Where the distance table's changes go on the device list: a device whose pairs changed
// is sent its pair list; a pair closer than the beacons' heights differ is told; the ranges
// file's problems go to the events log. The list is looked up at every call: it is made
// after the table.
#pragma once

#include <cstdint>
#include <string>

#include "map/data/range_matrix.h"

namespace vz {

class trobots_list;

class range_pair_lists_on_device_list final : public range_pair_lists, public range_matrix_listener {
 public:
  explicit range_pair_lists_on_device_list(trobots_list* (*list)()) : list_(list) {}
  // Nothing goes while the port is closed.
  void send_pair_list(uint8_t address, const range_adjust_table& list) override;
  void ranges_file_problem(const std::string& text) override;
  // Two beacons closer than their heights differ: one of the heights is wrong.
  void pair_distance(const range_pair_distance& p) override;

 private:
  trobots_list* (*list_)();
};

}  // namespace vz
