// Around a robot record in the simulated network: the map window the polling tick asks
// for, the device list the robots area looks records up in, and a settings file as the
// simulated robot keeps it (one line, item 0 of 1).
#pragma once

#include <cstdint>
#include <vector>

#include "devices/polling/polling_scheduler.h"
#include "devices/records/robots_list.h"
#include "robots/files/device_files.h"
#include "robots/robot_links.h"
#include "tools/devsim/firmware_target.h"

namespace testsupport {

constexpr uint16_t kRobotFileRegister = 0xF000;
constexpr uint8_t kRobotFileItemHeader = 8;

class map_window_up : public vz::polling_host_stand_in {
 public:
  bool map_window_exists() override { return true; }
};

class list_for_robots : public vz::robot_device_list_stand_in {
 public:
  explicit list_for_robots(vz::trobots_list& l) : list(l) {}
  vz::trobot_vodudoduz_parameters* find_device_by_address(uint8_t address) override { return list.device(address); }
  // The robot record of the same address carries the device.
  vz::trobot_vodudoduz_parameters* robot_of_device(vz::trobot_vodudoduz_parameters& device) override {
    return list.robot(device.radio_address);
  }
  vz::trobots_list& list;
};

inline void robot_keeps_file(devsim::firmware_target& target, uint8_t address, vz::device_file_id id,
                             const std::vector<uint8_t>& line) {
  std::vector<uint8_t> item(kRobotFileItemHeader, 0);
  item[0] = 1;
  item[2] = uint8_t(line.size());
  item.insert(item.end(), line.begin(), line.end());
  target.set_file_part(address, uint16_t(kRobotFileRegister + id), 0, item);
}

inline std::vector<uint8_t> robot_file_line(const devsim::firmware_target& target, uint8_t address,
                                            vz::device_file_id id) {
  const std::vector<uint8_t> item = target.file_part(address, uint16_t(kRobotFileRegister + id), 0);
  if (item.size() < kRobotFileItemHeader) return {};
  return {item.begin() + kRobotFileItemHeader, item.end()};
}

}  // namespace testsupport
