/*
 * Keeps one program-wide set of links, built at first use.
 */
#include "diagnostics/rxosc/rxosc_links.h"

namespace vz {

rxosc_link_set& rxosc_links() {
  static rxosc_link_set links;
  return links;
}

void reset_rxosc_links() { rxosc_links() = rxosc_link_set{}; }

}  // namespace vz
