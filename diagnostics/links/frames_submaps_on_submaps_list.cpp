/*
 * Answers range questions from the main submaps list, walking the whole list at each call and
 * keeping its order.
 */
#include "diagnostics/links/frames_submaps_on_submaps_list.h"

#include "map/data/submap_model.h"

namespace vz {

std::vector<submap_range> frames_submaps_on_submaps_list::submaps_with(uint8_t address) {
  std::vector<submap_range> out;
  const tsubmaps_list& list = main_submaps();
  for (int32_t i = 0; i < list.count(); ++i) {
    const tsubmap* s = list.at(i);
    // A unit held by several submaps gets one entry for each; a unit in none gets an empty vector.
    if (s->has_beacon(address))
      out.push_back({s->limitation_distances_mode != 0, float(s->settings.max_range)});
  }
  return out;
}

float frames_submaps_on_submaps_list::distance_range_factor() { return main_submaps().distance_range_factor(); }

}  // namespace vz
