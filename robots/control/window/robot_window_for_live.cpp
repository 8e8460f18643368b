/*
 * Answers whether the robot window is visible and which robot the map controls, and passes
 * telemetry on; with no window it reports not visible and drops the sample.
 */
#include "robots/control/window/robot_window_for_live.h"

#include "robots/control/robot_control_links.h"
#include "robots/control/window/robot_odo_form.h"

namespace vz {

bool robot_window_for_live::robot_window_visible() {
  Trobot_odo_form* w = window_();
  return w && w->isVisible();
}

int32_t robot_window_for_live::controlled_robot() { return robot_control_links().map->controlled_robot(); }

void robot_window_for_live::robot_telemetry(const robot_telemetry_sample& sample) {
  if (Trobot_odo_form* w = window_()) {
    w->note_telemetry();
    w->add_telemetry_sample(sample);
  }
}

}  // namespace vz
