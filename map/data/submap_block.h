// A submap as the modem's submap parameter block carries it: coordinates in centimetres
// (or in units of two when a shift or a zone point lies beyond 270 m, told by the scale
// bit), heights in hundredths of a metre, the plane as a quaternion in ten-thousandths.
// The bytes the map does not interpret go back to the modem as it gave them.
#pragma once

#include <string>

#include "map/data/submap_model.h"
#include "tessaro.h"

namespace vz {

// Makes the submap ready for the write, then fills the record's data (the caller sets
// the number and the form).
void pack_submap_params(tsubmap& submap, submap_params& record);

struct submap_answer {
  bool zone_kept = false;         // a hand-set zone differs from the modem's and stays
  bool tracking_changed = false;  // the modem's "not used for tracking" state changed
};
// Takes a read answer. keep_position leaves the shifts, rotation and plane alone (a move
// of the whole map waits); keep_hand_set_zone keeps a zone the operator or a command set
// when the modem's differs from it by more than 0.011 m or in its point count.
submap_answer apply_submap_params(tsubmap& submap, const submap_params& record, bool keep_position,
                                  bool keep_hand_set_zone);

}  // namespace vz
