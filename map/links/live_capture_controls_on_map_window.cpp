/*
 * Lets the live stream work the capture button, the 3D IMU menu item and the 3D IMU window. The
 * first two go through getters that may return null; the window is reached through the main
 * window's links.
 */
#include "map/links/live_capture_controls_on_map_window.h"

#include <QAction>
#include <QPushButton>

#include "app/shell/main_window_links.h"
#include "map/window/map_window.h"

namespace vz {

// setChecked emits toggled but not clicked, so a handler bound to the click does not run from
// here.
void live_capture_controls_on_map_window::set_capture_button(bool down) {
  if (Tvodudoduz_graph_form* f = form_()) f->stream_capture_button()->setChecked(down);
}

bool live_capture_controls_on_map_window::capture_on() {
  Tvodudoduz_graph_form* f = form_();
  return f && f->stream_capture_on();
}

void live_capture_controls_on_map_window::start_capture() {
  if (Tvodudoduz_graph_form* f = form_()) f->start_stream_capture();
}

// Starting a capture does not set this mark here; a caller that starts one by itself has to make
// both calls.
void live_capture_controls_on_map_window::mark_started_automatically() {
  if (Tvodudoduz_graph_form* f = form_()) f->stream_auto_started = true;
}

void live_capture_controls_on_map_window::enable_imu_3d_item() {
  if (QAction* item = imu_3d_item_()) item->setEnabled(true);
}

void live_capture_controls_on_map_window::uncheck_imu_3d_item() {
  if (QAction* item = imu_3d_item_()) item->setChecked(false);
}

// Unlike the getters above, the imu_windows link must already be set when this is called.
bool live_capture_controls_on_map_window::imu_3d_window_shown() {
  return window_links().imu_windows->imu_3d_window_shown();
}

void live_capture_controls_on_map_window::show_imu_3d_window(bool shown) {
  window_links().imu_windows->show_imu_3d_window(shown);
}

}  // namespace vz
