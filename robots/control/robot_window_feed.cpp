/*
 * Keeps the one replaceable pointer to the window's telemetry receiver.
 */
#include "robots/control/robot_window_feed.h"

namespace vz {

robot_window_feed*& robot_window_feed_link() {
  static robot_window_feed* link = &shared_stand_in<robot_window_feed_stand_in>();
  return link;
}

}  // namespace vz
