// The map view's track dots read the live tracks.
#include "live/trackers/fix_buffers.h"
#include "map/links/map_track_facts_on_live_tracks.h"
#include "map/view/map_view.h"
#include "program/wiring/wiring.h"

namespace vz {

void plug_map_track_facts(map_view_links& links) {
  static map_track_facts_on_live_tracks facts(fix_buffers());
  links.track_facts = &facts;
}

}  // namespace vz
