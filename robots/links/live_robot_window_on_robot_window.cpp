/*
 * Passes live telemetry to the robot window when there is one, and tells whether that window shows
 * and which robot is controlled.
 */
#include "robots/links/live_robot_window_on_robot_window.h"

#include "robots/control/robot_control_links.h"
#include "robots/control/window/robot_odo_form.h"

namespace vz {

bool live_robot_window_on_robot_window::robot_window_visible() {
  Trobot_odo_form* w = window_();
  return w && w->isVisible();
}

int32_t live_robot_window_on_robot_window::controlled_robot() {
  // Asked of the control links' map, so the answer does not depend on the window being made.
  return robot_control_links().map->controlled_robot();
}

void live_robot_window_on_robot_window::robot_telemetry(const robot_telemetry_sample& sample) {
  if (Trobot_odo_form* w = window_()) {
    w->note_telemetry();
    w->add_telemetry_sample(sample);
  }
}

}  // namespace vz
