// The live data's view of the map file: the one saved or loaded last, and a save for a new
// log's header (which writes no link lines of its own).
#pragma once

#include <string>

#include "live/live_links.h"

namespace vz {

class live_map_files_on_map_saver final : public live_map_files {
 public:
  std::string current_map_file() override;
  std::string save_map_for_log() override;
};

}  // namespace vz
