// When submap parameters last went to the modem (mono seconds, 0 never): positions the
// modem computed just before still use the old submaps.
#pragma once

namespace vz {

double submap_write_time();

}  // namespace vz
