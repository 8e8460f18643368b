/*
 * Holds the one shared link set, created at the first call.
 */
#include "diagnostics/radiostat/radiostat_links.h"

namespace vz {

radiostat_link_set& radiostat_links() {
  static radiostat_link_set links;
  return links;
}

}  // namespace vz
