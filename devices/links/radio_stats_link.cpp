/*
 * Holds the one replaceable link pointer; assigning through the returned reference swaps it.
 */
#include "devices/links/radio_stats_link.h"

namespace vz {

radio_stats_link*& radio_stats() {
  static radio_stats_link* link = &shared_stand_in<radio_stats_stand_in>();
  return link;
}

}  // namespace vz
