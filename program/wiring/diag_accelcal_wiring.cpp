// The accelerometer calibration window: made at start-up and shown from the main menu.
// While it shows, the polling reads the extended state of kind 2 and the selected
// device's readings come here; every IMU block write carries its averaging count, and the
// selected device's IMU answer shows the count it holds.
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "diagnostics/accelcal/accelcal_links.h"
#include "diagnostics/accelcal/window/accel_cal_form.h"
#include "diagnostics/accelcal/window/accel_calibration_follows_devices.h"
#include "diagnostics/links/accel_cal_devices_on_device_list.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

QPointer<Taccel_cal_form> g_window;

}  // namespace

void toggle_accel_calibration_pause() {
  if (g_window) g_window->toggle_pause_key();
}

void wire_diag_accelcal() {
  static accel_cal_devices_on_device_list devices;
  static accel_calibration_follows_devices window_link([] { return g_window.data(); });
  window_link.listen(device_events());
  register_window("Taccel_cal_form", [](QWidget* main) -> QWidget* {
    g_window = new Taccel_cal_form(devices, main);
    return g_window;
  });
  window_links().open_window["menu_accel_cal_item"] = [] {
    if (g_window) g_window->open();
  };
}

}  // namespace vz
