// The coordinates dialog's map link, its map-build side: while the assistant's window is
// shown, a height set by hand becomes the assistant's own height for that beacon, so the
// build solves with what the operator measured rather than its default.
#pragma once

#include "app/tools/coord_enter_form.h"
#include "map/assistant/abm_assistant.h"

namespace vz {

class coord_enter_map_on_map_build : public coord_enter_map {
 public:
  bool map_build_visible() override { return auto_map_build_visible(); }
  void map_build_set_beacon_height(int32_t address, double z) override { auto_map_build_set_beacon_height(address, z); }

 protected:
  ~coord_enter_map_on_map_build() = default;
};

}  // namespace vz
