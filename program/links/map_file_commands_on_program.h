// The map window's save and load buttons and its zones items: the map saver saves, the
// loading window takes the operator through loading a file onto the devices, and the
// limiting zones' windows open.
#pragma once

#include <cstdint>

#include "map/window/map_file_commands.h"

namespace vz {

class map_file_commands_on_program final : public map_file_commands {
 public:
  void save_map() override;
  void load_map(int32_t load_option) override;
  void open_zones_editor() override;
  void open_zones_upload(int32_t address) override;
};

}  // namespace vz
