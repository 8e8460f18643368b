/*
 * Answers the frame display's submap questions from the map's main submap list, read anew on each
 * call.
 */
#include "diagnostics/frames/frames_submaps_of_map.h"

#include "map/data/submap_model.h"

namespace vz {

std::vector<submap_range> frames_submaps_of_map::submaps_with(uint8_t address) {
  std::vector<submap_range> out;
  const tsubmaps_list& list = main_submaps();
  for (int32_t i = 0; i < list.count(); ++i) {
    const tsubmap* s = list.at(i);
    // Mode 0 becomes "not limited", which makes submap_receive_distance return 60 whatever
    // max_range holds.
    if (s->has_beacon(address))
      out.push_back({s->limitation_distances_mode != 0, float(s->settings.max_range)});
  }
  return out;
}

float frames_submaps_of_map::distance_range_factor() { return main_submaps().distance_range_factor(); }

}  // namespace vz
