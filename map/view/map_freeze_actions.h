// What the map's freeze block of buttons (freeze, short freeze, zones freeze, measurement
// update, build mode, apply) reads and starts: the map window answers with the submaps and
// device 0; until it is plugged there is no device list and every press does nothing.
#pragma once

#include <string>

#include "base/state/stand_ins.h"

namespace vz {

struct map_freeze_facts {
  bool device_list = false;
  bool modem = false;  // device 0 is a modem
  bool submap_selected = false;
  bool submap_frozen = false;  // of the selected submap
  bool manual_build = false;   // of the selected submap
  bool map_frozen = false;
  bool update_unavailable = true;
  bool build_mode_unavailable = true;
  bool nothing_to_apply = true;
  bool zones_frozen = false;
  std::string freeze_hint;  // "Click to freeze the map" ...
};

class map_freeze_actions {
 public:
  virtual ~map_freeze_actions() = default;
  virtual map_freeze_facts freeze_facts() = 0;
  virtual void freeze_press() = 0;
  // False when the press is refused (no submap selected).
  virtual bool short_freeze_press() = 0;
  // False when refused (a submap is selected); else the zones' freeze is switched.
  virtual bool zones_freeze_press() = 0;
  virtual void update_press() = 0;
  virtual void build_mode_press() = 0;
  virtual void apply_press() = 0;
  // Whether the map-changed state flipped sends the router parameters again.
  virtual void apply_state_changed() = 0;
};

class map_freeze_actions_stand_in : public map_freeze_actions, public stand_in {
 public:
  map_freeze_actions_stand_in() : stand_in("map view -> map window: freeze, update, build mode, apply") {}
  map_freeze_facts freeze_facts() override { return {}; }
  void freeze_press() override {}
  bool short_freeze_press() override { return false; }
  bool zones_freeze_press() override { return false; }
  void update_press() override {}
  void build_mode_press() override {}
  void apply_press() override {}
  void apply_state_changed() override {}
};

}  // namespace vz
