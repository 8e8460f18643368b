// The map window's save and load buttons: the whole map saved to a file the operator
// picks, or a map file read back (stream capture is switched off first) either in place of
// the map or added to it; and the map menu's zones window.
#pragma once

#include <cstdint>

#include "base/state/stand_ins.h"

namespace vz {

class map_file_commands {
 public:
  virtual ~map_file_commands() = default;
  virtual void save_map() = 0;
  // load_option 0 replaces the map (the chosen beacons' map is erased in the modem first),
  // 1 adds the file's submaps and beacons to it.
  virtual void load_map(int32_t load_option) = 0;
  // The limiting zones' window opens for editing them on the map.
  virtual void open_zones_editor() {}
  // The window that sends the ticked zones to the device at this address.
  virtual void open_zones_upload(int32_t) {}
};

class map_file_commands_stand_in : public map_file_commands, public stand_in {
 public:
  map_file_commands_stand_in() : stand_in("map window -> map project file: save and load") {}
  void save_map() override {}
  void load_map(int32_t) override {}
};

}  // namespace vz
