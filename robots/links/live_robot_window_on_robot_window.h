// What the live data hands the robot control window: a robot's telemetry from its unit's own
// stream counts as fresh telemetry and joins the window's graph; the window counts as shown
// only while it is made and visible. The window is looked up at every call: the live data
// runs before it is made.
#pragma once

#include "live/live_links.h"

namespace vz {

class Trobot_odo_form;

class live_robot_window_on_robot_window final : public live_robot_window {
 public:
  explicit live_robot_window_on_robot_window(Trobot_odo_form* (*window)()) : window_(window) {}
  bool robot_window_visible() override;
  int32_t controlled_robot() override;
  void robot_telemetry(const robot_telemetry_sample& sample) override;

 private:
  Trobot_odo_form* (*window_)();
};

}  // namespace vz
