/*
 * Keeps one link set for the program, built at the first call.
 */
#include "diagnostics/listener/listener_links.h"

namespace vz {

listener_link_set& listener_links() {
  static listener_link_set links;
  return links;
}

// Assigns into the same object, so references from listener_links() stay valid.
void reset_listener_links() { listener_links() = listener_link_set{}; }

}  // namespace vz
