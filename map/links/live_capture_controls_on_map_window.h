// The controls that follow the main port's stream: the map window's stream capture button,
// the main window's 3D IMU view menu item and the 3D IMU window. The map window and the
// menu item are looked up at every call: the live data runs before either is made, and
// until then a call reaches nothing and the capture counts as off.
#pragma once

#include "live/live_links.h"

class QAction;

namespace vz {

class Tvodudoduz_graph_form;

class live_capture_controls_on_map_window final : public live_capture_controls {
 public:
  live_capture_controls_on_map_window(Tvodudoduz_graph_form* (*form)(), QAction* (*imu_3d_item)())
      : form_(form), imu_3d_item_(imu_3d_item) {}
  void set_capture_button(bool down) override;
  bool capture_on() override;
  void start_capture() override;
  void mark_started_automatically() override;
  void enable_imu_3d_item() override;
  void uncheck_imu_3d_item() override;
  bool imu_3d_window_shown() override;
  void show_imu_3d_window(bool shown) override;

 private:
  Tvodudoduz_graph_form* (*form_)();
  QAction* (*imu_3d_item_)();
};

}  // namespace vz
