/*
 * Holds the run's one link set, built on first call.
 */
#include "robots/program/robot_program_links.h"

namespace vz {

robot_program_links& program_links() {
  static robot_program_links links;
  return links;
}

}  // namespace vz
