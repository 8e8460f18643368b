/*
 * Keeps the one set of window links, made on first use and resettable.
 */
#include "diagnostics/selftest/selftest_window_links.h"

namespace vz {

selftest_window_link_set& selftest_window_links() {
  static selftest_window_link_set links;
  return links;
}

void reset_selftest_window_links() { selftest_window_links() = {}; }

}  // namespace vz
