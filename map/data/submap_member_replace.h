// A beacon swapped for another in a submap: the new beacon takes the old one's member entry
// (its local position and height) and every role of the old address in the submap (further
// and starting beacons, the helper); the freeze is left alone. The submap becomes the
// current one, so the modem's write of the current submap carries it; that write is the
// caller's.
#pragma once

#include <cstdint>

namespace vz {

class tsubmaps_list;

// What a beacon's replacement in a submap found and did.
struct submap_replace_result {
  enum kind_t { done, no_submap, old_not_member, new_is_member } kind = no_submap;
  double x = 0, y = 0, h = 0;  // the member's local position, metres
  bool frozen = false;
};

submap_replace_result replace_submap_member(tsubmaps_list& submaps, int32_t submap, uint8_t old_address,
                                            uint8_t new_address);

}  // namespace vz
