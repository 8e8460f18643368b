/*
 * Holds the single set of motion links, built at first call.
 */
#include "robots/motion/motion_links.h"

namespace vz {

robot_motion_links& motion_links() {
  static robot_motion_links links;
  return links;
}

}  // namespace vz
