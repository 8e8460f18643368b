// What device 0's submap parameter exchange asks of the map's own state: whether the
// operator has changes not applied yet (a read would overwrite them), whether the map
// builds its submaps automatically (the modem's blocks are not read then), and the state
// snapshot and map-file autosave taken before a write. Until the map's state history is
// plugged, the stand-in answers "no changes, no automatic build" and keeps no snapshots.
#pragma once

#include "base/state/stand_ins.h"

namespace vz {

class submap_map_state {
 public:
  virtual ~submap_map_state() = default;
  virtual bool unsaved_changes() = 0;
  virtual bool automatic_build_mode() = 0;
  virtual void save_state_snapshot() = 0;
  virtual void autosave_map() = 0;
};

class submap_map_state_stand_in : public submap_map_state, public stand_in {
 public:
  submap_map_state_stand_in() : stand_in("devices -> map state history (unsaved changes, snapshots, autosave)") {}
  bool unsaved_changes() override { return false; }
  bool automatic_build_mode() override { return false; }
  void save_state_snapshot() override {}
  void autosave_map() override {}
};

submap_map_state*& submap_map_state_link();

}  // namespace vz
