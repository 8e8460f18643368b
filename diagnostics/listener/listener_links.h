// What the ultrasound listener window needs of the rest of the program: the device list
// (whether it exists, its selection, device 0). The wiring plugs the program's own; the
// stand-in knows no devices.
#pragma once

#include "base/state/stand_ins.h"

namespace vz {

class trobot_vodudoduz_parameters;

class listener_devices {
 public:
  virtual ~listener_devices() = default;
  virtual bool list_exists() = 0;
  // The selected unit (for a robot, the unit it carries), or none.
  virtual trobot_vodudoduz_parameters* selected_device() = 0;
  // The selection is a robot: its pictures are not the listener's.
  virtual bool selected_is_robot() = 0;
  virtual trobot_vodudoduz_parameters* device0() = 0;
};

class listener_devices_stand_in : public listener_devices, public stand_in {
 public:
  listener_devices_stand_in() : stand_in("ultrasound listener -> device list") {}
  bool list_exists() override { return false; }
  trobot_vodudoduz_parameters* selected_device() override { return nullptr; }
  bool selected_is_robot() override { return false; }
  trobot_vodudoduz_parameters* device0() override { return nullptr; }
};

struct listener_link_set {
  listener_devices* devices = &shared_stand_in<listener_devices_stand_in>();
};
listener_link_set& listener_links();
// Every link back to its stand-in (tests).
void reset_listener_links();

}  // namespace vz
