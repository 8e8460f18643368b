#include "live/live_links.h"

namespace vz {

live_link_set& live_links() {
  static live_link_set links;
  return links;
}

void reset_live_links() { live_links() = live_link_set{}; }

}  // namespace vz
