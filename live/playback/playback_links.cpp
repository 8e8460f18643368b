#include "live/playback/playback_links.h"

namespace vz {

playback_link_set& playback_links() {
  static playback_link_set links;
  return links;
}

void reset_playback_links() { playback_links() = playback_link_set{}; }

}  // namespace vz
