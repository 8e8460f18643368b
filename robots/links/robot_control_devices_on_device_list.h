// The device list and the map view as the robot window reads them: robot records and their
// payload handlers, whether a mobile beacon is tracked, how long ago a device last
// answered, and the Kubrel-2 handler's boot check. The list and the view are looked up at
// every call: the window is made before them.
#pragma once

#include "robots/control/robot_control_links.h"

namespace vz {

class trobots_list;
class trobot_map_view;
class trobot_vodudoduz_parameters;
class tkubrel2_payload;

class robot_control_devices_on_device_list final : public robot_control_devices {
 public:
  robot_control_devices_on_device_list(trobots_list* (*list)(), trobot_map_view* (*view)())
      : list_(list), view_(view) {}

  bool device_list_exists() override { return list_() != nullptr; }
  bool robot_record_exists(int32_t address) override;
  tuser_payload_robot* robot_payload(int32_t address) override;
  bool beacon_tracked(int32_t address) override;
  bool device_awake(int32_t address) override;
  double good_exchange_age(int32_t address) override;
  // Only the Kubrel-2 handler keeps a boot check; any other robot passes it.
  bool take_boot_check(int32_t address) override;
  void mark_boot_check(int32_t address) override;
  void clear_motors_log(int32_t address) override;
  bool firmware_write_running() override;

  // A position older than this no longer counts as tracking.
  static constexpr double kTrackedSeconds = 5;
  // The age of an exchange that never happened.
  static constexpr double kNever = 1e9;

 private:
  trobot_vodudoduz_parameters* device_at(int32_t address) const;
  tkubrel2_payload* kubrel2_at(int32_t address) const;

  trobots_list* (*list_)();
  trobot_map_view* (*view_)();
};

}  // namespace vz
