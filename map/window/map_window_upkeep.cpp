// The map window's half-second steps that keep it in step with what lies outside it: the
// config folder's distance gradient file, the device press waiting to be reported to the
// modem (and the double click that follows a press), and the modem port the stream
// capture reads.
#include "base/util/data_folders.h"
#include "base/util/mono_clock.h"
#include "map/data/submap_model.h"
#include "map/window/map_window.h"

namespace vz {

namespace {
// A double click this soon after a press on a device acts on that device.
constexpr double kPressToggleS = 1.0;
}  // namespace

void Tvodudoduz_graph_form::distance_grad_file_check() {
  if (!links_.devices->exists()) return;
  const std::string folder = config_folder();
  if (grad_check_.tick(mono_now(), folder)) links_.devices->load_distance_grad_file(folder + distance_grad_check::kFileName);
}

void Tvodudoduz_graph_form::note_device_press(int32_t address) {
  device_press_address_ = address;
  device_press_time_ = mono_now();
  pending_device_press_ = address;
}

void Tvodudoduz_graph_form::report_device_press() {
  if (pending_device_press_ < 0 || !links_.commands->device_list_exists()) return;
  // The modem answers the report from the map it holds: a move or a submap write on its way
  // would make it answer from the old one.
  if (main_submaps().has_pending_map_move() || links_.commands->submap_write_waiting()) return;
  const int32_t address = pending_device_press_;
  pending_device_press_ = -1;
  links_.commands->report_pressed_beacon(address);
}

bool Tvodudoduz_graph_form::toggle_pressed_device() {
  if (device_press_address_ <= 0 || mono_now() - device_press_time_ >= kPressToggleS) return false;
  links_.commands->toggle_device_sleep(device_press_address_);
  // One double click, one toggle: a later one needs a press of its own.
  device_press_address_ = -1;
  return true;
}

void Tvodudoduz_graph_form::keep_modem_port_open() {
  if (stream_capture_on() && links_.stream->port_lost()) links_.stream->reopen_port();
}

}  // namespace vz
